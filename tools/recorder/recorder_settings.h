// What the recorder is told: the settings file beside the recorder module, named as
// the module with .txt for its extension (zorv_record.dll reads zorv_record.txt, and a
// copy renamed my_panel.dll reads my_panel.txt), one setting a line:
//
//   # a comment; blank lines are ignored
//   script=my_panel_real.dll      the script module to load in the recorder's place
//   record=session.scenario       the scenario to write (default: the module's name
//                                 with .scenario, beside it)
//
// The golden trace of the session is written beside the scenario, with .trace in place
// of its extension (session.trace).
//
// Recordings at the same time (several panels of one host, or hosts side by side) each
// write files of their own: the first the files named, the next ones those numbered
// -2, -3, ... (session-2.scenario and session-2.trace).
//
// A relative path is taken from the settings file's folder. The settings are read once,
// at each load of a script.
#pragma once

#include <string>

struct recorder_settings {
    std::string file;    // the settings file
    std::string script;  // the script module's path
    std::string record;  // the scenario file to write
    std::string trace;   // the golden trace to write, beside it
    std::string error;   // why there is no script to load ("cannot read FILE", ...); empty when none
};

// The settings for the recorder module at `modulePath`.
recorder_settings readRecorderSettings(const std::string& modulePath);

// `path` for the recording numbered `number`: the path itself for 1, else with -NUMBER
// before its extension (session.scenario, 3: session-3.scenario).
std::string numberedPath(const std::string& path, int number);
