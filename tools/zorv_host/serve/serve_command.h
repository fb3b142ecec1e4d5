// zorv-host serve: loads the module (in a process of its own) and serves its panel on
// a page until stopped. Prints the URL to open as its first line. SIGINT, SIGTERM or
// SIGHUP (on Windows Ctrl-C, Ctrl-Break or the console's closing) stops it: it prints
// "zorv-host serve: stopped by SIGTERM" (naming the signal) and exits with 0.
// Exit codes: 0 stopped by one of those signals, 2 for bad input (a panel description,
// an address, a module that cannot be loaded). A module that crashes is a problem on
// the page; the server goes on. With --watch a new build of the module file is
// reloaded with the session replayed (serve_session::reload); one that does not load
// leaves the old script serving.
#pragma once

#include <string>
#include <vector>

struct serve_command_options {
    std::string module;
    std::string scriptPath;
    std::string bindAddress;  // empty: 127.0.0.1
    int port = 0;
    std::vector<std::string> panelFiles;
    std::vector<std::string> allowedHosts;
    std::string traceFile;
    std::size_t keptEntries = 50000;
    double callSeconds = 10;
    bool watch = false;          // reload the module when its file holds a new build
    bool moduleProcess = false;  // this process is the module's, driven over stdin and stdout
};

int serve(const serve_command_options& options);

// The lines of serve's help that say how it stops and what it exits with.
const char* serveStopAndExitHelp();
