/*
 * Plays one input against a fresh session. The log's callback turns the first problem into the
 * outcome, and the loop checks that outcome before each action. Commands collected after the start
 * and after each action feed the decoding of later steps, so the order of take and noteAsked
 * matters.
 */
#include "fuzz_sequence.h"

#include "fuzz_actions.h"
#include "session.h"

namespace {

void noteAsked(const std::vector<std::string>& commands, std::vector<std::string>& asked) {
    for (const std::string& command : commands) {
        if (command.rfind("TG ", 0) == 0 || command.rfind("XI ", 0) == 0) asked.push_back(command);
    }
}

}  // namespace

fuzz_outcome runFuzzSequence(zorv_load_function load, const fuzz_surface& surface, const std::uint8_t* data,
                             std::size_t size, const std::function<void(const scenario_action&)>& onAction) {
    fuzz_outcome outcome;
    trace log(
        [&outcome](const trace_entry& entry) {
            if (entry.kind != trace_kind::problem || outcome.failed) return;
            outcome.failed = true;
            outcome.failure = entry.text;
        },
        false);
    live_session session(log, load, "");
    session.host().describePanels(surface.panels);
    session.host().keepOnlyActionCommands();
    if (!session.start()) return outcome;
    std::vector<std::string> asked;
    noteAsked(session.lastActionCommands(), asked);
    fuzz_input in(data, size);
    // The limit is checked between steps, so a pair begun at 63 actions ends at 65.
    while (!in.done() && !outcome.failed && outcome.actions < kMostFuzzActions) {
        for (const scenario_action& action : nextFuzzActions(in, surface, session.state(), asked)) {
            if (outcome.failed) break;
            if (onAction) onAction(action);
            ++outcome.actions;
            session.take(action);
            noteAsked(session.lastActionCommands(), asked);
        }
    }
    // The unload can log a problem too, which then becomes this sequence's failure.
    if (!outcome.failed) session.finish();
    return outcome;
}
