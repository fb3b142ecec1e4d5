/*
 * Looks a path up in a fixed table by exact comparison and checks the method only after the path
 * has matched, so a known path with a wrong method gives 405, not 404.
 */
#include "routes.h"

namespace {

struct route_entry {
    const char* path;
    const char* method;  // the one it takes (GET also takes HEAD)
    route to;
};

const route_entry kRoutes[] = {
    {"/", "GET", route::page},
    {"/api/events", "POST", route::events},
    {"/api/state", "GET", route::state},
    {"/api/scenario", "GET", route::scenario},
    {"/api/scenario-trace", "GET", route::scenarioTrace},
    {"/api/trace", "GET", route::trace},
    {"/api/stream", "GET", route::stream},
};

}  // namespace

route_choice routeOf(const std::string& method, const std::string& path) {
    for (const route_entry& entry : kRoutes) {
        if (path != entry.path) continue;
        // entry.method is a char pointer, so it is wrapped in a string to compare the text and not
        // two addresses.
        const bool takes = method == entry.method || (method == "HEAD" && std::string(entry.method) == "GET");
        if (!takes) return {route::refused, 405, path + " takes " + entry.method};
        return {entry.to, 0, ""};
    }
    return {route::refused, 404, "nothing is served at " + path.substr(0, 200)};
}
