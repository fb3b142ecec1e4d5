/*
 * Makes a module of quiet_script by naming it to ZORV_SCRIPT_MODULE.
 */
#include <zorv/zorv_module.h>

#include "script.h"

ZORV_SCRIPT_MODULE(quiet_script)
