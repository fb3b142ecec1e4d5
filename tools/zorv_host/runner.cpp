#include "runner.h"

#include "session.h"

run_result runScenario(const std::string& modulePath, const scenario& plan, const std::string& scriptPath) {
    run_result result;
    trace& log = result.log;
    {
        live_session session(log, modulePath, scriptPath);
        if (!session.moduleLoaded()) {
            result.loadError = session.loadError();
            return result;
        }
        result.loaded = true;
        session.start();
        for (const scenario_action& action : plan.actions) session.take(action);
        session.finish();
        result.finalState = session.state();
    }
    const trace_counts& c = log.counts();
    log.add(trace_kind::summary,
            std::to_string(c.events) + " events, " + std::to_string(c.commands) + " commands, " +
                std::to_string(c.buffersOut) + " buffers out, " + std::to_string(c.buffersBack) + " back, " +
                std::to_string(c.scriptBuffers) + " script replies, " + std::to_string(c.problems) + " problems, " +
                std::to_string(c.failedExpectations) + " failed expectations");
    return result;
}
