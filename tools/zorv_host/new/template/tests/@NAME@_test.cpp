// Unit tests of @NAME@ on zorv::test_host, with plain checks: each test gets a host of
// its own; a failed check says what differs, with the exchange, and the program exits
// with 1 after the last test.
#include <zorv/zorv_test_host.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../@NAME@.h"

namespace {

int failures = 0;
const char* running = "";

// A check of the test that runs: on failure, what was expected and the host's report
// (its problems, the replies still held, the exchange).
void check(bool ok, const std::string& what, const zorv::test_host& host) {
    if (ok) return;
    std::fprintf(stderr, "FAILED %s: %s\n%s\n", running, what.c_str(), host.report().c_str());
    ++failures;
}

// The latest action sent exactly `expected`; the host names the first command that differs.
void sent(const zorv::test_host& host, const std::vector<std::string>& expected) {
    if (host.expectCommands(expected)) return;
    std::fprintf(stderr, "FAILED %s\n", running);
    ++failures;
}

void theLoadShowsThePanel(zorv::test_host& host) {
    host.load<@NAME@>();
    sent(host, {"PS '1' '@NAME@.zorv_ui'", "RR 6 1 1"});
    check(host.panelFile("1") == std::string("@NAME@.zorv_ui"), "panel 1 shows @NAME@.zorv_ui", host);
}

void sendCopiesTheEntryToTheDevice(zorv::test_host& host) {
    host.load<@NAME@>();
    host.set("1", "entry", "text", "Hello");
    host.press("1", "send");
    sent(host, {"TG '1' 'entry' 'text'", "IW 6 'Hello' 1 0"});
    check(host.device(6).text(1) == "Hello", "device 6 index 1 holds Hello", host);
    check(host.heldReplies().empty(), "every reply is handed back", host);
    host.press("2", "send");
    sent(host, {});
}

void theStatusAppearsOnTheLabel(zorv::test_host& host) {
    host.load<@NAME@>();
    host.status(6, 1, "ready");
    sent(host, {"TP 'text=ready' '1' 'status'"});
    check(host.property("1", "status", "text") == std::string("ready"), "the label says ready", host);
    host.status(6, 2, "other");
    sent(host, {});
}

void theParentCommandAnswersTheLastText(zorv::test_host& host) {
    host.load<@NAME@>();
    check(!host.parent("sent"), "no reply before the first send", host);
    host.set("1", "entry", "text", "Hi");
    host.press("1", "send");
    const std::optional<std::string> reply = host.parent("sent");
    check(reply == std::string("Hi"), "sent answers Hi, not " + reply.value_or("nothing"), host);
    check(!host.parent("other"), "other gets no reply", host);
}

void theOtherEventsShowOnTheLabels(zorv::test_host& host) {
    host.load<@NAME@>();
    host.integer(42);
    sent(host, {"TP 'text=42' '1' 'number'"});
    host.pointer();
    sent(host, {"TP 'text=1' '1' 'events'"});
    host.record();
    sent(host, {"TP 'text=2' '1' 'events'"});
    check(host.unload(), "the unload leaves no problem", host);
    sent(host, {"AS"});
}

void theBuiltModuleBehavesAsTheClass(zorv::test_host& host) {
    if (!host.loadModule(SCRIPT_MODULE_FILE)) {
        check(false, "the module " SCRIPT_MODULE_FILE " loads", host);
        host.takeProblems();
        return;
    }
    host.set("1", "entry", "text", "From the module");
    host.press("1", "send");
    sent(host, {"TG '1' 'entry' 'text'", "IW 6 'From the module' 1 0"});
}

struct named_test {
    const char* name;
    void (*run)(zorv::test_host& host);
};

const named_test tests[] = {
    {"the load shows the panel and asks for device 6", theLoadShowsThePanel},
    {"send copies the entry's text to device 6", sendCopiesTheEntryToTheDevice},
    {"a status of device 6 index 1 appears on the label", theStatusAppearsOnTheLabel},
    {"the parent command sent answers the text last sent", theParentCommandAnswersTheLastText},
    {"integer, pointer and record events show on the labels", theOtherEventsShowOnTheLabels},
    {"the built module behaves as the class", theBuiltModuleBehavesAsTheClass},
};

}  // namespace

int main() {
    for (const named_test& test : tests) {
        running = test.name;
        zorv::test_host host;  // one host at a time
        test.run(host);
    }
    if (failures) {
        std::fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    std::printf("all checks passed\n");
    return 0;
}
