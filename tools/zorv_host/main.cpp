// zorv-host: a host simulator and contract validator for panel-script modules.
//
//   zorv-host run MODULE [SCENARIO] [--path P] [--state] [--format text|json]
//                 [--expect-trace FILE] [--update-trace FILE] [--diagram FILE] [--panel FILE ...]
//                 [--call-timeout S] [--record FOLDER]
//   zorv-host check MODULE [--seed N] [--events N] [--format text|json] [--only NAME ...]
//                   [--panel FILE ...] [--scenario FILE ...] [--call-timeout S] [--in-process]
//   zorv-host check --list
//   zorv-host serve MODULE [--port N] [--bind ADDRESS] [--allow-host NAME ...] [--panel FILE ...]
//                   [--path P] [--trace-file FILE] [--keep-entries N] [--call-timeout S] [--watch]
//   zorv-host new NAME [--dir D]
//
// Exit codes (exit_codes.h): 0 ok; 1 a check, an expectation, a golden trace or the
// host contract failed; 2 bad usage, an unreadable or malformed input, or a module that
// cannot be loaded; 3 the module crashed (run, natively: the trace so far is printed,
// then "zorv-host run: the module crashed (SIGSEGV) during event N: EVENT"); 4 a call
// into the module did not return within --call-timeout (run: the trace so far, then
// "zorv-host run: the module did not return within 5 s, during event N: EVENT"; check:
// a check failed so).
//
// On Windows the same sources make two hosts: zorv-host for modules built with GCC
// (MinGW-w64), and, with ZORV_HOST_FOR_MSVC_ABI, the one for modules of the platform
// compiler's ABI (msvc-abi/zorv-host.exe). Each refuses a module of the other ABI
// before loading it, as it could neither catch what that module throws nor share its
// C++ objects.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "check_command.h"
#include "exit_codes.h"
#include "inputs.h"
#include "new_command.h"
#include "run_command.h"
#if ZORV_HOST_SERVE
#  include "serve_command.h"
#endif

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#endif

namespace {

// Why this host does not load the module, or the empty text when it may.
#if defined(_WIN32)
std::string refusalOf(const std::string& module) {
#  if ZORV_HOST_FOR_MSVC_ABI
    const module_abi hostAbi = module_abi::msvc;
#  else
    const module_abi hostAbi = module_abi::gcc;
#  endif
    return refusalOfModule(module, hostAbi);
}
#else
std::string refusalOf(const std::string&) { return ""; }
#endif

// False, with the reason on stderr, for a module this host does not load.
bool hostable(const std::string& module) {
    const std::string refusal = refusalOf(module);
    if (refusal.empty()) return true;
    std::cerr << "zorv-host: " << refusal << "\n";
    return false;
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
    CLI::App* runSubcommand = app.add_subcommand("run", "Load a module, play a scenario and print the exchange");
    runSubcommand->add_option("module", runOptions.module, "The module to load (.dll or .so)")->required();
    runSubcommand->add_option("scenario", runOptions.scenarioFile, "A scenario file; without it the built-in default");
    runSubcommand->add_option("--path", runOptions.scriptPath, "The path handed to load_zorv_client_script");
    runSubcommand->add_flag("--state", runOptions.showState, "Print the host's final panels and devices");
    runSubcommand->add_option("--format", runOptions.format, "text or json (JSON lines)")
        ->check(CLI::IsMember({"text", "json"}));
    runSubcommand->add_option("--expect-trace", runOptions.expectTrace,
                           "Compare the text trace with this golden file; exit 1 with a diff when they differ");
    runSubcommand->add_option("--update-trace", runOptions.updateTrace,
                           "Write the text trace to this golden file (made or refreshed)");
    runSubcommand->add_option("--diagram", runOptions.diagram, "Write the exchange as a Mermaid sequence diagram");
    runSubcommand->add_option("--panel", runOptions.panelFiles,
                              "A panel description (JSON): commands naming a control it lacks are problems; may repeat");
    const auto addCallTimeout = [](CLI::App* command, double& seconds) {
        command
            ->add_option("--call-timeout", seconds,
                         "Seconds a call into the module may take: one that takes longer is named with its "
                         "event and its process ends (default 5; 0: no limit, for a debugger)")
            ->check(CLI::NonNegativeNumber);
    };
    addCallTimeout(runSubcommand, runOptions.callSeconds);
    runSubcommand->add_option("--record", runOptions.recordFolder,
                              "Run the module behind the recorder, which writes the session into this folder "
                              "as NAME.scenario, the form of a real host's recording");

    check_settings checkSettings;
    CLI::App* checkSubcommand = app.add_subcommand("check", "Validate a module against the host contract");
    checkSubcommand->add_option("module", checkSettings.options.modulePath, "The module to check");
    checkSubcommand->add_option("--seed", checkSettings.options.seed, "Seed of the random stream (printed first)")
        ->each([&checkSettings](const std::string&) { checkSettings.seedGiven = true; });
    checkSubcommand->add_option("--events", checkSettings.options.events, "Length of the random stream")
        ->check(CLI::PositiveNumber);
    checkSubcommand->add_option("--format", checkSettings.format, "text or json (JSON lines)")
        ->check(CLI::IsMember({"text", "json"}));
    checkSubcommand->add_option("--panel", checkSettings.options.panelFiles,
                             "A panel description (JSON) of the script's controls; may repeat");
    checkSubcommand->add_option("--scenario", checkSettings.options.scenarioFiles,
                             "A scenario whose presses, parent commands and texts the checks use; may repeat");
    addCallTimeout(checkSubcommand, checkSettings.options.callSeconds);
    checkSubcommand->add_flag("--list", checkSettings.list, "Name the checks, one a line, and stop");
    checkSubcommand->add_option("--only", checkSettings.only, "Run only the check of this name; may repeat");
    checkSubcommand->add_flag("--in-process", checkSettings.inProcess,
                           "Run the checks in this process, not each in a child (for a debugger; a crash ends the run)");

#if ZORV_HOST_SERVE
    serve_command_options serveOptions;
    CLI::App* serveCommand = app.add_subcommand("serve", "Serve the module's panel on a page in the browser");
    serve_options& server = serveOptions.server;
    serveCommand->add_option("module", server.session.module.modulePath, "The module to load (.dll or .so)")
        ->required();
    serveCommand->add_option("--port", server.port, "The port; 0 picks a free one")->check(CLI::Range(0, 65535));
    serveCommand->add_option("--bind", server.bindAddress, "The address to listen on (default 127.0.0.1)");
    serveCommand->add_option("--panel", server.session.module.panelFiles, "A panel description (JSON); may repeat");
    serveCommand->add_option("--path", server.session.module.scriptPath, "The path handed to load_zorv_client_script");
    serveCommand->add_option("--allow-host", server.allowedHosts,
                             "A Host name the server accepts besides the bound address; needed for each name when "
                             "--bind is not a loopback address; may repeat");
    serveCommand->add_option("--trace-file", server.session.traceFile, "Write the whole trace to this file as it comes");
    serveCommand->add_option("--keep-entries", server.session.keptEntries,
                             "Trace entries kept in memory for the page, 1 to 10000000 (default 50000); older "
                             "ones are folded (the scenario and --trace-file keep everything)")
        ->check(CLI::Range(std::size_t(1), std::size_t(10'000'000)));
    serveCommand->add_option("--keep-bytes", server.session.keptBytes,
                             "Bytes of trace entries kept in memory for the page, 65536 to 1073741824 (default "
                             "16777216, 16 MiB); older ones are folded")
        ->check(CLI::Range(std::size_t(65536), std::size_t(1) << 30));
    serveCommand->add_option("--call-timeout", serveOptions.callSeconds,
                             "Seconds a call into the module may take before its process is ended, 0.1 to 86400 "
                             "(default 10)")
        ->check(CLI::Validator(
            [](std::string& given) -> std::string {
                double seconds = 0;
                try {
                    std::size_t used = 0;
                    seconds = std::stod(given, &used);
                    if (used != given.size()) return "a number of seconds from 0.1 to 86400, not " + given;
                } catch (const std::exception&) {
                    return "a number of seconds from 0.1 to 86400, not " + given;
                }
                // NaN fails both comparisons.
                if (!(seconds >= 0.1 && seconds <= 86400)) return "a number of seconds from 0.1 to 86400, not " + given;
                return "";
            },
            "SECONDS"));
    serveCommand->add_flag("--watch", server.watch,
                           "Reload the module when its file holds a new build, replaying the session so far");
    serveCommand->add_flag("--module-process", serveOptions.moduleProcess)->group("");
    serveCommand->footer(serveStopAndExitHelp());
#endif

    new_options newOptions;
    CLI::App* newSubcommand = app.add_subcommand("new", "Write a new script's folder: its project, class, panel, "
                                                        "scenario, unit tests, presets and CI workflow");
    newSubcommand->add_option("name", newOptions.name, "The script's name: its class, module and CMake target")
        ->required();
    newSubcommand->add_option("--dir", newOptions.folder, "The folder to write, new or empty (default ./NAME)");

    std::string oneName;
    check_options oneOptions;
    CLI::App* oneCommand = app.add_subcommand("check-one", "Run one check in this process (used by check)");
    oneCommand->group("");
    oneCommand->add_option("name", oneName)->required();
    oneCommand->add_option("module", oneOptions.modulePath)->required();
    oneCommand->add_option("--seed", oneOptions.seed);
    oneCommand->add_option("--events", oneOptions.events);
    oneCommand->add_option("--panel", oneOptions.panelFiles);
    oneCommand->add_option("--scenario", oneOptions.scenarioFiles);
    oneCommand->add_option("--call-timeout", oneOptions.callSeconds);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? kExitOk : kExitBadInput;
    }
    if (*newSubcommand) return newCommand(newOptions);
    if (*runSubcommand) return hostable(runOptions.module) ? runCommand(runOptions) : kExitBadInput;
    if (*checkSubcommand) {
        const std::string& module = checkSettings.options.modulePath;
        return module.empty() || hostable(module) ? checkCommand(checkSettings) : kExitBadInput;
    }
#if ZORV_HOST_SERVE
    if (*serveCommand) {
        // The module's process tells the server why it does not load a module, as for
        // any load that fails (the server checked the module it started with itself).
        if (serveOptions.moduleProcess) {
            server.session.module.refusal = refusalOf;
            return serve(serveOptions);
        }
        return hostable(server.session.module.modulePath) ? serve(serveOptions) : kExitBadInput;
    }
#endif
    return checkOneCommand(oneName, oneOptions);
}
