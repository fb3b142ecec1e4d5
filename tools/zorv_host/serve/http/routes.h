// routes: what serve answers at each path and with which methods, decided from the
// method and the path alone (after admission), so the table is read in one place:
//   GET /             the page          POST /api/events   one event
//   GET /api/state    the state         GET  /api/stream   the event stream
//   GET /api/scenario the scenario      GET  /api/trace    the text trace
//   GET /api/scenario-trace the scenario's golden trace
// HEAD goes where GET does. Another method gets 405 naming the one the path takes,
// another path 404 naming it (its first 200 characters).
#pragma once

#include <string>

enum class route { page, events, state, scenario, scenarioTrace, trace, stream, refused };

struct route_choice {
    route to = route::refused;
    unsigned status = 0;  // for refused: 405 or 404, with its reason
    std::string reason;
};

route_choice routeOf(const std::string& method, const std::string& path);
