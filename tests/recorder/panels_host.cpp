// A host that loads one module for several panels, as a real host does: COUNT scripts
// from the module's one export, side by side in this process.
//
//   zorv_recorder_panels_host MODULE COUNT [--beside | --short]
//
// Each script is made in turn and at once given a status event with a 1 MiB text (so
// that a recording of it outgrows its first mapping before the next script is made);
// then every script gets the same events, one script after the other. With --beside,
// this program is started again (MODULE 1 --short) while its own scripts live, and
// they get their last events after that other process has ended. With --short there is
// no 1 MiB event: a short session, which, written over a longer recording's file, would
// cut it below what that recording maps. Every TG is answered
// "text=Hello" with a buffer of this host's, every reply the script makes is handed
// back to it.
//
// The debugger output goes to standard output as it comes, a line "debug: TEXT" each.
// Exit 0 when every script was made, every buffer came back to its maker and the other
// process ended with 0; else 1, with the reason on standard error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "host_payloads.h"
#include "zorv_debug_capture.h"
#include "zorv_module_loader.h"

namespace {

class panel_host final : public zorv_client_callback {
public:
    void* scalarDeletingDestructor(unsigned) override { return this; }
    char* notify(void* payload, int kind) override {
        if (kind == NOTIFY_RELEASE) {
            if (out_.erase(static_cast<char*>(payload))) {
                delete[] static_cast<char*>(payload);
            } else {
                ++foreignReleases;
            }
            return nullptr;
        }
        if (kind != NOTIFY_COMMAND || std::strncmp(static_cast<const char*>(payload), "TG ", 3) != 0) return nullptr;
        char* reply = new char[sizeof "text=Hello"];
        std::memcpy(reply, "text=Hello", sizeof "text=Hello");
        out_.insert(reply);
        return reply;
    }
    std::size_t outstanding() const { return out_.size(); }

    int foreignReleases = 0;

private:
    std::set<char*> out_;
};

struct panel {
    panel_host host;
    zorv_client_callback* script = nullptr;
};

void event(panel& p, void* payload, int kind) {
    if (char* reply = p.script->notify(payload, kind)) p.script->notify(reply, NOTIFY_RELEASE);
}

// The events every script gets after all are made; `round` tells one call apart from the next.
void playRound(panel& p, int round) {
    control_payload press("1", round == 0 ? "111" : "112", "pressed");
    status_payload status(15, 2, "round " + std::to_string(round));
    char parent[] = "a.b=c";
    event(p, press.record(), NOTIFY_CONTROL);
    event(p, status.record(), NOTIFY_STATUS);
    event(p, parent, NOTIFY_PARENT);
    event(p, integerPayload(round), NOTIFY_INTEGER);
}

// Runs this program again for one script of MODULE, its output copied to ours.
bool runBeside(const std::string& module) {
    child_process other("", {module, "1", "--short"});
    if (!other.started()) {
        std::fprintf(stderr, "%s\n", other.startError().c_str());
        return false;
    }
    other.closeInput();
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           other.read(output, std::chrono::milliseconds(200)) != child_process::read_result::closed) {
    }
    std::fputs(output.c_str(), stdout);
    const std::optional<child_exit> exit = other.waitForExit(std::chrono::seconds(10));
    if (!exit || exit->signalled || exit->code != 0) {
        std::fprintf(stderr, "the other process of %s ended with %s\n", module.c_str(),
                     exit ? describeExit(*exit).c_str() : "nothing within 60 s");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool beside = argc == 4 && std::strcmp(argv[3], "--beside") == 0;
    const bool shortSession = argc == 4 && std::strcmp(argv[3], "--short") == 0;
    const int count = argc >= 3 ? std::atoi(argv[2]) : 0;
    if ((argc != 3 && !beside && !shortSession) || count < 1 || count > 10) {
        std::fprintf(stderr, "usage: zorv_recorder_panels_host MODULE COUNT(1-10) [--beside | --short]\n");
        return 1;
    }
    const std::string moduleFile = argv[1];
    zorv_debug_capture capture([](const std::string& message) {
        std::printf("debug: %s%s", message.c_str(), !message.empty() && message.back() == '\n' ? "" : "\n");
        std::fflush(stdout);
    });
    zorv_module module(moduleFile);
    const zorv_load_function load = module.loadFunction();
    if (!load) {
        std::fprintf(stderr, "%s\n", module.error().c_str());
        return 1;
    }
    const std::string mebibyte(std::size_t{1} << 20, 'x');
    std::vector<std::unique_ptr<panel>> panels;
    for (int k = 0; k < count; ++k) {
        panels.push_back(std::make_unique<panel>());
        panel& p = *panels.back();
        p.script = load(&p.host, "");
        if (!p.script) {
            std::fprintf(stderr, "the load of script %d of %s made no script\n", k + 1, moduleFile.c_str());
            return 1;
        }
        if (shortSession) continue;
        status_payload large(15, 1, mebibyte);
        event(p, large.record(), NOTIFY_STATUS);
    }
    for (auto& p : panels) playRound(*p, 0);
    const bool besideEnded = !beside || runBeside(moduleFile);
    for (auto& p : panels) playRound(*p, 1);
    int failures = besideEnded ? 0 : 1;
    for (std::size_t k = 0; k < panels.size(); ++k) {
        panel& p = *panels[k];
        zorv_destroy(p.script);
        if (p.host.outstanding() != 0 || p.host.foreignReleases != 0) {
            std::fprintf(stderr, "script %zu: %zu buffers of the host never came back, %d handed back were not its own\n",
                         k + 1, p.host.outstanding(), p.host.foreignReleases);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
