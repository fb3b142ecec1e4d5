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

#include "panel_server.h"

// What the command line gives: the server's options whole (the module's among them),
// with the call limit in seconds and the panel descriptions as files.
struct serve_command_options {
    serve_options server;
    double callSeconds = 10;
    bool moduleProcess = false;  // this process is the module's, driven over stdin and stdout
};

int serve(serve_command_options options);

// The lines of serve's help that say how it stops and what it exits with.
const char* serveStopAndExitHelp();
