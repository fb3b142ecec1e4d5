// Unit tests of the alarm panel script on zorv::test_host, with plain checks: each
// failure says what differs, with the exchange, and the program exits with 1.
#include <zorv/zorv_test_host.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../alarm_panel.h"

namespace {

using commands = std::vector<std::string>;

// Counts failed checks, not failed tests: a check that fails does not end its test, so one test
// can add several. Only main reads it, for the exit code.
int failures = 0;

void fail(const char* test, const std::string& message) {
    std::fprintf(stderr, "FAILED %s: %s\n", test, message.c_str());
    ++failures;
}

// The expected list covers only what the latest host action sent.
// recountCountsTheAlarmsOfPanelOne, for one, never checks the load's commands, yet its list after
// the press begins with the XI.
void expectCommands(const char* test, const zorv::test_host& host, const commands& expected) {
    const std::string mismatch = host.commandsMismatch(expected);
    if (!mismatch.empty()) fail(test, mismatch);
}

void expect(const char* test, bool ok, const std::string& what, const zorv::test_host& host) {
    if (!ok) fail(test, what + "\n" + host.report());
}

// The panel with two alarm controls and the recount button, as its file holds them.
void twoAlarms(zorv::test_host& host) {
    host.set("1", "alm_pump", "value", "1");
    host.set("1", "alm_fan", "value", "0");
    host.set("1", "recount", "caption", "Recount");
}

void theLoadShowsThePanelAndTheCount() {
    const char* test = "the load shows the panel and the count";
    zorv::test_host host;
    twoAlarms(host);
    host.load<AlarmPanel>();
    // The order is that of the AlarmPanel constructor: panelShow sends PS, then showAlarmCount
    // asks with XI before it can write the label. The count is 2 because "recount" does not begin
    // with "alm_".
    expectCommands(test, host, {"PS '1' 'alarms.zorv_ui'", "XI '1' 'alm_'", "TP 'text=2' '1' 'alarm_count'"});
    expect(test, host.panelFile("1") == std::string("alarms.zorv_ui"), "panel 1 shows alarms.zorv_ui", host);
    expect(test, host.property("1", "alarm_count", "text") == std::string("2"), "the label says 2", host);
}

void recountCountsTheAlarmsOfPanelOne() {
    const char* test = "recount counts the alarms of panel 1";
    zorv::test_host host;
    twoAlarms(host);
    host.load<AlarmPanel>();
    // Added after the load, so the 3 below shows that each press asks the host again instead of
    // repeating the first count.
    host.set("1", "alm_door", "value", "0");
    host.press("1", "recount");
    expectCommands(test, host, {"XI '1' 'alm_'", "TP 'text=3' '1' 'alarm_count'"});
    // The same identifier on another panel: onControlEvent compares the panel too, so nothing may
    // be sent.
    host.press("2", "recount");
    expectCommands(test, host, {});
    expect(test, host.unload(), "the unload leaves no problem", host);
    expectCommands(test, host, {"AS"});
}

void theParentCommandAnswersTheCount() {
    const char* test = "the parent command alarms.count answers the count";
    zorv::test_host host;
    twoAlarms(host);
    host.load<AlarmPanel>();
    const std::optional<std::string> count = host.parent("alarms.count");
    // The message is built even when the check passes, and also when there is no reply, hence
    // value_or. An empty optional never equals "2", so a missing reply fails here.
    expect(test, count == std::string("2"), "alarms.count answers 2, not " + count.value_or("nothing"), host);
    expectCommands(test, host, {"XI '1' 'alm_'"});
    // "alarms.count.now" has two parts and "alarms" has none, while onParentCommand wants exactly
    // one. Its empty string must reach the caller as no reply.
    expect(test, !host.parent("alarms.count.now"), "alarms.count.now gets no reply", host);
    expect(test, !host.parent("alarms"), "alarms gets no reply", host);
}

void ackAllActsOnEveryAlarm() {
    const char* test = "AckAll acts on every alarm control of panel 1";
    zorv::test_host host;
    twoAlarms(host);
    host.load<AlarmPanel>();
    host.press("1", "AckAll");
    // The test for empty has to come first, as front() needs an element. Only the first command is
    // pinned; those after it are left open.
    expect(test, !host.commands().empty() && host.commands().front() == "XI '1' 'alm_'",
           "AckAll lists the alarm controls first", host);
    expect(test, host.heldReplies().empty(), "every reply is handed back", host);
}

void theBuiltModuleBehavesAsTheClass() {
    const char* test = "the built module behaves as the class";
    zorv::test_host host;
    twoAlarms(host);
    // Runs the module file that the build names, not the class compiled into this program. Without
    // a loaded script the checks below mean nothing, so the test ends here.
    if (!host.loadModule(ALARM_PANEL_MODULE)) {
        fail(test, host.report());
        host.takeProblems();
        return;
    }
    host.press("1", "recount");
    expectCommands(test, host, {"XI '1' 'alm_'", "TP 'text=2' '1' 'alarm_count'"});
}

}  // namespace

int main() {
    theLoadShowsThePanelAndTheCount();
    recountCountsTheAlarmsOfPanelOne();
    theParentCommandAnswersTheCount();
    ackAllActsOnEveryAlarm();
    theBuiltModuleBehavesAsTheClass();
    if (failures) {
        std::fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    std::printf("all checks passed\n");
    return 0;
}
