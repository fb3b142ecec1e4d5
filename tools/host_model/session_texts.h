// The texts of the trace entries that a session adds for a scenario's actions, kept in
// one place: live_session writes them as it plays a scenario, and the recorder as it
// watches a real host, so that a recording's golden trace is the trace the desk prints
// when it replays the recorded scenario. Pure functions of their arguments.
#pragma once

#include <string>

#include "scenario.h"

// "load: load_zorv_client_script(host, "PATH")"
std::string loadEntryText(const std::string& scriptPath);
// "unload: destroy the script"
std::string unloadEntryText();
// A parent command's reply handed back by the host at once: the release entry's text.
std::string releaseEntryText();
// "set: panel P control C PROPERTY = "VALUE"" and "answer: COMMAND => "REPLY"" (or null).
std::string setEntryText(const set_action& action);
std::string answerEntryText(const answer_action& action);
// The answer's text appended to `out`: the form for a writer that reuses its strings.
void appendAnswerEntryText(std::string& out, const answer_action& action);

// The kind an event of the scenario reaches the script with (NOTIFY_CONTROL for a
// press, ...), or -1 for an action that is no event.
int eventKind(const scenario_action& action);
// The event entry: "press: panel 1 control 111 "pressed" (NOTIFY_CONTROL)", ...; empty
// for an action that is no event.
std::string eventEntryText(const scenario_action& action);
void appendEventEntryText(std::string& out, const scenario_action& action);
// What the module is called for in the event numbered `number` (from 1), as problems
// name it: "event 3: press 1 111 pressed".
std::string eventCallText(int number, const scenario_action& action);
// The problem of a script that returned a buffer for `kind`, which takes none, in the
// call named `call` (eventCallText).
std::string unexpectedResultProblem(int kind, const std::string& call);

// The expectation entry's text: the command, "no command", "reply "TEXT"" (or null),
// "device D index I = "TEXT"", "debug "LINE"", "problem "START""; empty for an action
// that is no expectation.
std::string expectationEntryText(const scenario_action& action);
void appendExpectationEntryText(std::string& out, const scenario_action& action);
