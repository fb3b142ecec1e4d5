/*
 * Sets up a folder in which the recorder stands in for the module: it finds the recorder, copies
 * it there under the module's name and writes a settings file of the same name that points back at
 * the real module. Each failure returns early with error set, and module and recording are filled
 * in only once everything is in place.
 */
#include "recording_run.h"

#include <filesystem>
#include <system_error>

#include "inputs.h"

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
constexpr const char* kModuleExtension = ".dll";
#else
constexpr const char* kModuleExtension = ".so";
#endif

}  // namespace

recording_run prepareRecordingRun(const std::string& folder, const std::string& modulePath,
                                  const std::string& programPath) {
    recording_run run;
    const fs::path programFolder = fs::path(programPath).parent_path();
    const std::string recorderName = std::string("zorv_record") + kModuleExtension;
    fs::path recorder;
    std::error_code failure;
    for (const fs::path& candidate : {programFolder / recorderName, programFolder / ".." / "lib" / recorderName}) {
        // The first candidate found wins, so one beside the program goes before one in ../lib.
        if (recorder.empty() && fs::is_regular_file(candidate, failure)) recorder = candidate;
    }
    if (recorder.empty()) {
        run.error = "--record needs the recorder module " + recorderName + " beside zorv-host, in " +
                    programFolder.string() + " or " + (programFolder / ".." / "lib").string();
        return run;
    }
    // Made absolute because the settings file that quotes it may lie in another folder.
    const fs::path script = fs::absolute(modulePath, failure);
    const std::string name = fs::path(modulePath).stem().string();
    const fs::path copy = fs::path(folder) / (name + kModuleExtension);
    fs::create_directories(folder, failure);
    // On a first run the copy does not exist yet, so equivalent() yields false and the work goes
    // on; a folder that could not be made shows up as a failed copy below.
    if (fs::equivalent(copy, script, failure)) {
        run.error = "--record " + folder + " is the module's own folder: the recorder's copy would replace " + modulePath;
        return run;
    }
    if (!fs::copy_file(recorder, copy, fs::copy_options::overwrite_existing, failure)) {
        run.error = "cannot copy the recorder to " + copy.string() + ": " + failure.message();
        return run;
    }
    const fs::path settings = fs::path(folder) / (name + ".txt");
    if (!writeFile(settings.string(), "script=" + script.string() + "\nrecord=" + name + ".scenario\n")) {
        run.error = "cannot write " + settings.string();
        return run;
    }
    run.module = copy.string();
    run.recording = (fs::path(folder) / (name + ".scenario")).string();
    return run;
}
