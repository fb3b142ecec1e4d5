// zorv-host serve: loads the module and serves its panel on a page until stopped.
// Prints the URL to open as its first line. SIGINT, SIGTERM or SIGHUP stops it: it
// prints "zorv-host serve: stopped by SIGTERM" (naming the signal) and exits with 0.
// Exit codes: 0 stopped by one of those signals, 1 when the module crashes (with a
// message on stderr), 2 for bad input (a panel description, an address, a module that
// cannot be loaded).
#pragma once

#include <string>
#include <vector>

struct serve_command_options {
    std::string module;
    std::string scriptPath;
    std::string bindAddress;  // empty: 127.0.0.1
    int port = 0;
    std::vector<std::string> panelFiles;
};

int serve(const serve_command_options& options);

// The lines of serve's help that say how it stops and what it exits with.
const char* serveStopAndExitHelp();
