#include "serve_command.h"

#include <csignal>
#include <cstring>
#include <iostream>

#include <unistd.h>

#include "file_io.h"
#include "panel_server.h"

namespace {

panel_server* running = nullptr;

// The module runs in this process: when it crashes, the server goes down with it.
void onCrash(int signal) {
    static const char message[] = "zorv-host serve: the module crashed (";
    const char* name = signal == SIGSEGV ? "SIGSEGV" : signal == SIGBUS ? "SIGBUS" : signal == SIGILL ? "SIGILL"
                       : signal == SIGFPE ? "SIGFPE" : "SIGABRT";
    ssize_t ignored = write(2, message, sizeof message - 1);
    ignored = write(2, name, std::strlen(name));
    ignored = write(2, "); the server stops\n", 20);
    static_cast<void>(ignored);
    _exit(1);
}

void onStop(int) {
    if (running) running->stop();
}

bool isLoopback(const std::string& address) { return address == "127.0.0.1" || address == "::1" || address == "localhost"; }

}  // namespace

int serve(const serve_command_options& options) {
    serve_options settings;
    settings.module = options.module;
    settings.scriptPath = options.scriptPath;
    settings.port = options.port;
    if (!options.bindAddress.empty()) settings.bindAddress = options.bindAddress;
    if (!isLoopback(settings.bindAddress)) {
        std::cerr << "zorv-host serve: warning: listening on " << settings.bindAddress
                  << ", not only on this machine; anyone who learns the token can drive the module\n";
    }
    settings.descriptions.push_back(builtInPanelDescription());
    for (const std::string& file : options.panelFiles) {
        std::string text;
        if (!readFile(file, text)) {
            std::cerr << "zorv-host: cannot read " << file << "\n";
            return 2;
        }
        try {
            settings.descriptions.push_back(parsePanelDescription(text, file));
        } catch (const description_error& error) {
            std::cerr << "zorv-host: " << error.what() << "\n";
            return 2;
        }
    }

    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) std::signal(signal, onCrash);
    panel_server server(settings);
    if (!server.ready()) {
        std::cerr << "zorv-host: " << server.error() << "\n";
        return 2;
    }
    std::cout << server.url() << std::endl;
    running = &server;
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    server.run();
    running = nullptr;
    return 0;
}
