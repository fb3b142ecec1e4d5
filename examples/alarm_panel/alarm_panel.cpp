// The module of the alarm panel script (the class is in alarm_panel.h).
#include <zorv/zorv_module.h>

#include "alarm_panel.h"

ZORV_SCRIPT_MODULE(AlarmPanel)
