// A script whose module forgot ZORV_SCRIPT_MODULE: it must not link.
#include "script.h"

zorv_client_callback* makeQuietScript(zorv_client_callback* host) { return new quiet_script(host, ""); }
