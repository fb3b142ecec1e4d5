// zorv-host: a host simulator and contract validator for panel-script modules.
//
//   zorv-host run MODULE [SCENARIO] [--path P] [--state] [--format text|json]
//                 [--expect-trace FILE] [--diagram FILE]
//   zorv-host check MODULE [--seed N] [--events N] [--format text|json] [--only NAME ...]
//                   [--in-process]
//   zorv-host check --list
//   zorv-host serve MODULE [--port N] [--bind ADDRESS] [--panel FILE ...] [--path P]
//
// Exit codes: 0 ok; 1 a check, an expectation or the host contract failed; 2 bad
// usage, an unreadable or malformed input, or a module that cannot be loaded.
//
// On Windows the same sources make two hosts: zorv-host for modules built with GCC
// (MinGW-w64), and, with ZORV_HOST_FOR_MSVC_ABI, the one for modules of the platform
// compiler's ABI (msvc-abi/zorv-host.exe). Each refuses a module of the other ABI
// before loading it, as it could neither catch what that module throws nor share its
// C++ objects.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>

#include "checker.h"
#include "file_io.h"
#include "line_diff.h"
#include "runner.h"
#include "scenario.h"
#include "text_escape.h"
#include "trace.h"
#if defined(_WIN32)
#  include "module_abi.h"
#endif
#if ZORV_HOST_SERVE
#  include "serve_command.h"
#endif

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

std::string selfPath() {
#if defined(_WIN32)
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
#else
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "zorv-host";
#endif
}

// False, with the reason on stderr, for a module this host does not load.
#if defined(_WIN32)
bool hostable(const std::string& module) {
#  if ZORV_HOST_FOR_MSVC_ABI
    const module_abi hostAbi = module_abi::msvc;
#  else
    const module_abi hostAbi = module_abi::gcc;
#  endif
    const std::string refusal = refusalOfModule(module, hostAbi);
    if (refusal.empty()) return true;
    std::cerr << "zorv-host: " << refusal << "\n";
    return false;
}
#else
bool hostable(const std::string&) { return true; }
#endif

struct run_options {
    std::string module;
    std::string scenarioFile;
    std::string scriptPath;
    bool showState = false;
    std::string format = "text";
    std::string expectTrace;
    std::string diagram;
};

int run(const run_options& options) {
    std::string text = defaultScenarioText();
    std::string name = "default scenario";
    if (!options.scenarioFile.empty()) {
        name = options.scenarioFile;
        if (!readFile(options.scenarioFile, text)) {
            std::cerr << "zorv-host: cannot read " << options.scenarioFile << "\n";
            return kBadInput;
        }
    }
    scenario plan;
    try {
        plan = parseScenario(text, name);
    } catch (const scenario_error& error) {
        std::cerr << "zorv-host: " << error.what() << "\n";
        return kBadInput;
    }
    std::string golden;
    if (!options.expectTrace.empty() && !readFile(options.expectTrace, golden)) {
        std::cerr << "zorv-host: cannot read " << options.expectTrace << "\n";
        return kBadInput;
    }

    if (!hostable(options.module)) return kBadInput;
    const run_result result = runScenario(options.module, plan, options.scriptPath);
    if (!result.loaded) {
        std::cerr << "zorv-host: " << result.loadError << "\n";
        return kBadInput;
    }
    const std::string rendered = result.log.renderText();
    std::cout << (options.format == "json" ? result.log.renderJson() : rendered);
    if (options.showState) {
        const std::vector<std::string> lines = result.finalState.describe();
        if (options.format == "json") {
            std::cout << nlohmann::json({{"type", "state"}, {"lines", lines}}).dump() << "\n";
        } else {
            std::cout << "== state\n";
            for (const std::string& line : lines) std::cout << line << "\n";
        }
    }
    std::cout.flush();
    if (!options.diagram.empty() && !writeFile(options.diagram, result.log.renderMermaid())) {
        std::cerr << "zorv-host: cannot write " << options.diagram << "\n";
        return kBadInput;
    }
    int status = kOk;
    if (!options.expectTrace.empty() && golden != rendered) {
        std::cerr << "zorv-host: the trace differs from " << options.expectTrace << ":\n"
                  << lineDiff(golden, rendered);
        status = kFailed;
    }
    const trace_counts& counts = result.log.counts();
    if (counts.problems != 0 || counts.failedExpectations != 0) status = kFailed;
    return status;
}

struct check_settings {
    std::string format = "text";
    check_options options;
    bool seedGiven = false;
    bool list = false;
    bool inProcess = false;
    std::vector<std::string> only;
};

int check(check_settings settings) {
    const std::vector<std::string>& names = checkNames();
    if (settings.list) {
        for (const std::string& name : names) std::cout << name << "\n";
        return kOk;
    }
    if (settings.options.modulePath.empty()) {
        std::cerr << "zorv-host check: a module is required (or --list)\n";
        return kBadInput;
    }
    for (const std::string& name : settings.only) {
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        std::string known;
        for (const std::string& each : names) known += (known.empty() ? "" : ", ") + each;
        std::cerr << "zorv-host check: no check is named '" << name << "'; the checks are " << known << "\n";
        return kBadInput;
    }
    if (!hostable(settings.options.modulePath)) return kBadInput;
    if (!settings.seedGiven) settings.options.seed = std::random_device{}();
    const bool json = settings.format == "json";
    if (json) {
        std::cout << nlohmann::json({{"type", "seed"}, {"seed", settings.options.seed}}).dump() << "\n";
    } else {
        std::cout << "seed " << settings.options.seed << " (replay with --seed " << settings.options.seed << ")\n";
    }
    std::cout.flush();
    int passed = 0;
    int failed = 0;
    const std::vector<std::string>& selected = settings.only.empty() ? names : settings.only;
    for (const check_outcome& outcome : runChecks(selfPath(), settings.options, selected, settings.inProcess)) {
        (outcome.passed ? passed : failed) += 1;
        if (json) {
            std::cout << nlohmann::json({{"type", "check"}, {"name", outcome.name}, {"passed", outcome.passed},
                                         {"reason", outcome.reason}})
                             .dump()
                      << "\n";
        } else {
            std::cout << (outcome.passed ? "pass " : "FAIL ") << outcome.name << ": " << outcome.reason << "\n";
        }
        std::cout.flush();
    }
    if (json) {
        std::cout << nlohmann::json({{"type", "summary"}, {"passed", passed}, {"failed", failed}}).dump() << "\n";
    } else {
        std::cout << passed << " passed, " << failed << " failed\n";
    }
    return failed == 0 ? kOk : kFailed;
}

#if defined(_WIN32)
LONG WINAPI exitWithExceptionCode(EXCEPTION_POINTERS* info) { ExitProcess(info->ExceptionRecord->ExceptionCode); }
#endif

int checkOne(const std::string& name, const check_options& options) {
#if defined(_WIN32)
    // A crash ends this process with the exception code, without a debugger dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(exitWithExceptionCode);
#endif
    const check_outcome outcome = runCheckHere(name, options);
    // One line to the parent: a module's text may hold line breaks of its own.
    std::printf("%s %s\n", outcome.passed ? "pass" : "fail", escapeText(outcome.reason).c_str());
    std::fflush(stdout);
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // Traces are compared byte for byte with golden files: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    CLI::App app{"zorv-host: a host simulator and contract validator for panel-script modules"};
    app.require_subcommand(1);
    // Paths such as /work/x are arguments, never Windows-style /options.
    app.allow_windows_style_options(false);
    app.set_help_all_flag("--help-all", "Show help for every subcommand");

    run_options runOptions;
    CLI::App* runCommand = app.add_subcommand("run", "Load a module, play a scenario and print the exchange");
    runCommand->add_option("module", runOptions.module, "The module to load (.dll or .so)")->required();
    runCommand->add_option("scenario", runOptions.scenarioFile, "A scenario file; without it the built-in default");
    runCommand->add_option("--path", runOptions.scriptPath, "The path handed to load_zorv_client_script");
    runCommand->add_flag("--state", runOptions.showState, "Print the host's final panels and devices");
    runCommand->add_option("--format", runOptions.format, "text or json (JSON lines)")
        ->check(CLI::IsMember({"text", "json"}));
    runCommand->add_option("--expect-trace", runOptions.expectTrace,
                           "Compare the text trace with this golden file; exit 1 with a diff when they differ");
    runCommand->add_option("--diagram", runOptions.diagram, "Write the exchange as a Mermaid sequence diagram");

    check_settings checkSettings;
    CLI::App* checkCommand = app.add_subcommand("check", "Validate a module against the host contract");
    checkCommand->add_option("module", checkSettings.options.modulePath, "The module to check");
    checkCommand->add_option("--seed", checkSettings.options.seed, "Seed of the random stream (printed first)")
        ->each([&checkSettings](const std::string&) { checkSettings.seedGiven = true; });
    checkCommand->add_option("--events", checkSettings.options.events, "Length of the random stream")
        ->check(CLI::PositiveNumber);
    checkCommand->add_option("--format", checkSettings.format, "text or json (JSON lines)")
        ->check(CLI::IsMember({"text", "json"}));
    checkCommand->add_flag("--list", checkSettings.list, "Name the checks, one a line, and stop");
    checkCommand->add_option("--only", checkSettings.only, "Run only the check of this name; may repeat");
    checkCommand->add_flag("--in-process", checkSettings.inProcess,
                           "Run the checks in this process, not each in a child (for a debugger; a crash ends the run)");

#if ZORV_HOST_SERVE
    serve_command_options serveOptions;
    CLI::App* serveCommand = app.add_subcommand("serve", "Serve the module's panel on a page in the browser");
    serveCommand->add_option("module", serveOptions.module, "The module to load (.so)")->required();
    serveCommand->add_option("--port", serveOptions.port, "The port; 0 picks a free one")->check(CLI::Range(0, 65535));
    serveCommand->add_option("--bind", serveOptions.bindAddress, "The address to listen on (default 127.0.0.1)");
    serveCommand->add_option("--panel", serveOptions.panelFiles, "A panel description (JSON); may repeat");
    serveCommand->add_option("--path", serveOptions.scriptPath, "The path handed to load_zorv_client_script");
#endif

    std::string oneName;
    check_options oneOptions;
    CLI::App* oneCommand = app.add_subcommand("check-one", "Run one check in this process (used by check)");
    oneCommand->group("");
    oneCommand->add_option("name", oneName)->required();
    oneCommand->add_option("module", oneOptions.modulePath)->required();
    oneCommand->add_option("--seed", oneOptions.seed);
    oneCommand->add_option("--events", oneOptions.events);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? kOk : kBadInput;
    }
    if (*runCommand) return run(runOptions);
    if (*checkCommand) return check(checkSettings);
#if ZORV_HOST_SERVE
    if (*serveCommand) return hostable(serveOptions.module) ? serve(serveOptions) : kBadInput;
#endif
    return checkOne(oneName, oneOptions);
}
