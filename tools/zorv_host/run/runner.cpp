/*
 * Plays a plan through one live_session, first the leading load answers, then the start, the other
 * steps and the finish, and adds the summary once the session is gone.
 */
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
        // The host's answers to what the script asks while it loads come first.
        std::size_t next = 0;
        while (next < plan.steps.size() && isLoadAnswer(plan.steps[next].action)) session.take(plan.steps[next++].action);
        session.start();
        // A load answer that comes after another kind of step is taken here, in its place: of
        // answer, press, answer only the first goes before start().
        for (; next < plan.steps.size(); ++next) session.take(plan.steps[next].action);
        session.finish();
        result.finalState = session.state();
        result.expectedProblems = session.expectedProblems();
    }
    log.add(trace_kind::summary, log.summary());
    return result;
}
