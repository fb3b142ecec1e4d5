/*
 * Runs one scenario from the command line's options to an exit code. The inputs are read and the
 * output files opened before the module is loaded, so a bad path ends the run early. While
 * runScenario plays the steps, the trace hands each entry to one callback, which renders it for
 * the screen, the golden comparison, the golden file and the diagram as asked. The state, the
 * closing of the files and the verdict come after the run.
 */
#include "run_command.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "call_time_limit.h"
#include "child_process.h"
#include "crash_report.h"
#include "exit_codes.h"
#include "inputs.h"
#include "line_diff.h"
#include "recording_run.h"
#include "runner.h"
#include "scenario.h"
#include "trace.h"

namespace {

// A file the trace is written into as it grows, flushed per entry.
class trace_file {
public:
    // An empty path means the file was not asked for: that counts as success, and write() and
    // close() then do nothing.
    bool open(const std::string& path) {
        path_ = path;
        if (path.empty()) return true;
        out_.open(path, std::ios::binary | std::ios::trunc);
        return static_cast<bool>(out_);
    }
    void write(const std::string& text) {
        if (!out_.is_open()) return;
        out_ << text;
        out_.flush();
    }
    // False when something could not be written.
    bool close() {
        // A failed write leaves the stream's error state set, so the one check after closing
        // covers the earlier writes as well.
        if (!out_.is_open()) return true;
        out_.close();
        return static_cast<bool>(out_);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::ofstream out_;
};

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The rendered text for a golden comparison: kept up to a little beyond the golden
// trace's length, which is enough to show where they part.
class golden_comparison {
public:
    explicit golden_comparison(std::string golden) : golden_(std::move(golden)) {}
    void add(const std::string& text) {
        // The size is checked before adding, so an entry is kept whole or dropped whole. With a
        // golden trace of 1000 bytes, text is taken while at most 66536 bytes are held.
        if (rendered_.size() <= golden_.size() + kSlack) {
            rendered_ += text;
        } else {
            cut_ = true;
        }
    }
    bool same() const { return !cut_ && rendered_ == golden_; }
    std::string diff() const {
        return lineDiff(golden_, rendered_) + (cut_ ? "(the trace goes on beyond what is shown)\n" : "");
    }

private:
    static constexpr std::size_t kSlack = 64 * 1024;
    std::string golden_;
    std::string rendered_;
    bool cut_ = false;
};

}  // namespace

int runCommand(const run_options& options) {
    run_request request{options.module, options.scriptPath, {},
                        [](const std::string& what) { noteModuleCall(readableText(what)); }, false};
    scenario plan;
    try {
        plan = options.scenarioFile.empty() ? parseScenario(defaultScenarioText(), "default scenario")
                                            : readScenarioFile(options.scenarioFile);
        request.panels = readPanelDescriptions(options.panelFiles);
    } catch (const input_error& error) {
        std::cerr << "zorv-host: " << error.what() << "\n";
        return kExitBadInput;
    }
    // Read before the files below are opened, since opening truncates: when expectTrace and
    // updateTrace name the same file, the run is compared with its old content.
    std::string golden;
    if (!options.expectTrace.empty() && !readFile(options.expectTrace, golden)) {
        std::cerr << "zorv-host: cannot read " << options.expectTrace << "\n";
        return kExitBadInput;
    }
    golden_comparison comparison(golden);
    trace_file goldenOut;
    trace_file diagram;
    for (auto [file, path] : {std::pair{&goldenOut, options.updateTrace}, std::pair{&diagram, options.diagram}}) {
        if (!file->open(path)) {
            std::cerr << "zorv-host: cannot write " << path << "\n";
            return kExitBadInput;
        }
    }
    diagram.write(mermaidHeader());

    const bool json = options.format == "json";
    const bool compare = !options.expectTrace.empty();
    // Each form is rendered only where it is asked for: the screen's, the golden
    // trace's (compared or written) and the diagram's.
    const bool textWanted = !json || compare || !options.updateTrace.empty();
    trace log(
        [&](const trace_entry& entry) {
            if (json) print(jsonLine(entry));
            if (textWanted) {
                const std::string line = textLine(entry);
                if (!json) print(line);
                if (compare) comparison.add(line);
                // Does nothing unless updateTrace was given, as goldenOut is not open then.
                goldenOut.write(line);
            }
            if (!options.diagram.empty()) diagram.write(mermaidLines(entry));
        },
        false);
    if (!options.recordFolder.empty()) {
        const recording_run recording = prepareRecordingRun(options.recordFolder, options.module, thisProgram());
        if (!recording.error.empty()) {
            std::cerr << "zorv-host: " << recording.error << "\n";
            return kExitBadInput;
        }
        // Only the module path is swapped; the real module is named in the settings file beside
        // the recorder's copy.
        request.modulePath = recording.module;
    }
    // The crash report and the time limit are both armed before runScenario, so they are in force
    // while the module loads, too.
    armCrashReport(2, "zorv-host run: ", kExitCrashed);
    armCallTimeLimit(callLimit(options.callSeconds),
                     [](const std::string& report) {
                         std::fputs(("zorv-host run: " + report + "\n").c_str(), stderr);
                         std::fflush(stderr);
                     },
                     kExitHung);
    const run_result result = runScenario(log, plan, request);
    if (!result.loaded) {
        std::cerr << "zorv-host: " << result.loadError << "\n";
        return kExitBadInput;
    }
    // Goes to the screen only, after the summary: the state lines reach neither the golden trace
    // nor the comparison.
    if (options.showState) {
        const std::vector<std::string> lines = result.finalState.describe();
        if (json) {
            print(nlohmann::json({{"type", "state"}, {"lines", lines}}).dump() + "\n");
        } else {
            std::string out = "== state\n";
            for (const std::string& line : lines) out += line + "\n";
            print(out);
        }
    }
    // A file that could not be written outranks the verdict: the run ends here, before the
    // comparison is looked at.
    for (trace_file* file : {&goldenOut, &diagram}) {
        if (!file->close()) {
            std::cerr << "zorv-host: cannot write " << file->path() << "\n";
            return kExitBadInput;
        }
    }
    int status = kExitOk;
    if (!options.expectTrace.empty() && !comparison.same()) {
        std::cerr << "zorv-host: the trace differs from " << options.expectTrace << ":\n" << comparison.diff();
        status = kExitFailed;
    }
    const trace_counts& counts = log.counts();
    // Fewer problems than the scenario expects fail the run just as more do: with 2 expected, 1
    // and 3 both give kExitFailed.
    if (counts.problems != result.expectedProblems || counts.failedExpectations != 0) status = kExitFailed;
    return status;
}
