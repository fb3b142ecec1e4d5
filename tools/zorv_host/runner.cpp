/*
 * Plays a plan through one live_session into a trace of its own, and returns that trace with the
 * final state.
 */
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
        for (const scenario_step& step : plan.steps) session.take(step.action);
        session.finish();
        result.finalState = session.state();
    }
    // The session's scope has closed by now, so whatever its destructor adds to the trace comes
    // before the summary.
    log.add(trace_kind::summary, log.summary());
    return result;
}
