// The names of notify's kinds as zorv-host writes them in traces and reports.
#pragma once

#include <string>

// "NOTIFY_CONTROL", ..., or "unknown kind" outside 0 to 7.
const char* kindName(int kind);
// The call into a module: "notify (NOTIFY_CONTROL)", or "notify (kind 8)" outside 0 to 7.
std::string notifyCallName(int kind);
