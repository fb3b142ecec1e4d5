#include "runner.h"

#include "session.h"

run_result runScenario(trace& log, const scenario& plan, const run_request& request) {
    run_result result;
    {
        live_session session(log, request.modulePath, request.scriptPath);
        if (!session.moduleLoaded()) {
            result.loadError = session.loadError();
            return result;
        }
        result.loaded = true;
        if (request.onModuleCall) session.onModuleCall(request.onModuleCall);
        session.host().describePanels(request.panels);
        if (!request.keepAllCommands) session.host().keepOnlyActionCommands();
        session.start();
        for (const scenario_step& step : plan.steps) session.take(step.action);
        session.finish();
        result.finalState = session.state();
        result.expectedProblems = session.expectedProblems();
    }
    log.add(trace_kind::summary, log.summary());
    return result;
}
