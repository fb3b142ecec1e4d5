// zorv-host run --record DIR: the module runs behind a copy of the recorder module in
// DIR, so that the session is written in the very form of a real host's recording
// (tools/recorder), and one replay command serves both: DIR/NAME.scenario and its golden
// trace DIR/NAME.trace, NAME the module's file name without its extension. The recorder
// is looked for beside the program (a build's bin/; an SDK's bin/ or lib/).
#pragma once

#include <string>

struct recording_run {
    std::string module;     // the recorder's copy to load in the module's place
    std::string recording;  // the scenario it writes
    std::string error;      // why there is none ("--record needs ..."); empty when ready
};

// Copies the recorder into `folder` (made when missing) under the module's name, with
// settings naming `modulePath`. `programPath` is zorv-host's own file.
recording_run prepareRecordingRun(const std::string& folder, const std::string& modulePath,
                                  const std::string& programPath);
