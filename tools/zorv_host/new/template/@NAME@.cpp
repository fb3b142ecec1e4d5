// The module of the @NAME@ script (the class is in @NAME@.h).
#include <zorv/zorv_module.h>

#include "@NAME@.h"

ZORV_SCRIPT_MODULE(@NAME@)
