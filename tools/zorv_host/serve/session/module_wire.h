// module_wire: the messages between zorv-host serve and its module's process, written
// and read here alone, so that both sides speak one form. One message is one line of
// ASCII, its fields apart by tabs: every text escaped by text_escape.h (which leaves
// no tab or line end in it), every flag 0 or 1, the host state's changes as JSON:
//   to the module   take WHILE_ALIVE SCENARIO_LINE | finish
//   from it         entry KIND OK REPLY_OUT TEXT DETAIL      a trace entry as it is added
//                   call WHAT                                a call into the module begins
//                   idle                                     the module's calls are over
//                   done LOADED ALIVE CRASHED SKIPPED PARENT HAS_REPLY REPLY LOAD_ERROR
//                        ERROR STATE COMMAND...              the request's answer
//                   crash REPORT                             the crash report (crash_report.h)
// CRASHED is a text: how the module crashed in the request and survived it (as on
// Windows), in the trace's words; empty when it did not.
// The first answer, to no request, is the start's (loaded, loadError, alive). Every
// answer carries the host state's changes since the one before (a JSON Patch; none
// when empty). A take "while alive" is taken only if the script still lives when it
// comes to it; otherwise its answer says skipped and nothing was done. Requests may
// come several at once (the server sends actions ahead); each has its answer, in order.
// Each function that writes returns the whole line, its "\n" included; each that
// reads takes a line without it. Pure functions: no I/O, no state.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "trace.h"

namespace module_wire {

// The answer to a request (or to the start).
struct done_answer {
    bool loaded = true;        // the start's: the module and its export were found
    std::string loadError;     // the start's: why not
    bool alive = false;        // the script lives
    // The module crashed in the request (and survived it, as on Windows): how, in the
    // trace's words (live_session::crashReport); empty: it did not.
    std::string crashed;
    bool skipped = false;      // a take "whileAlive" that found the script gone: not taken
    std::vector<std::string> commands;  // a take's: the commands the script sent for it
    bool parent = false;                // a take of a parent command, whose reply follows
    std::optional<std::string> reply;   // its reply (none: the script gave none)
    std::string error;         // what kept the process from taking the request
    nlohmann::json state;      // the host state's changes, a JSON Patch (null: none)
};

// The crash report's line begins with this.
inline constexpr const char* kCrashPrefix = "crash ";

// ---- to the module ----
// `whileAlive`: taken only if the script still lives then (see above).
std::string takeRequest(const std::string& scenarioLine, bool whileAlive = false);
std::string finishRequest();

struct request {
    enum class op { take, finish, unknown };
    op what = op::unknown;
    std::string line;  // a take's scenario line
    bool whileAlive = false;
};
request readRequest(const std::string& text);

// ---- from the module ----
std::string entryMessage(const trace_entry& entry);
std::string callMessage(const std::string& what);
std::string idleMessage();
std::string doneMessage(const done_answer& done);

struct message {
    enum class kind { entry, call, idle, done, crash, unknown };
    kind what = kind::unknown;
    trace_entry entry;  // an entry's
    std::string text;   // a call's WHAT, a crash's REPORT
    done_answer done;   // a done's
};
message readMessage(const std::string& line);

}  // namespace module_wire
