// The panel script's module as a whole: its only export, its entry point and the
// script's copy of the signature marker.
#include <zorv/zorv_module.h>

#include "panel_script.h"

ZORV_SCRIPT_MODULE(PanelScript)
