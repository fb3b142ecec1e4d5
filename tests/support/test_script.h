// test_script: a script that records every handler call, for the framework's tests.
// The command builders are public on the base, so tests call them directly.
#pragma once

#include <string>
#include <vector>

#include <zorv/zorv_script_helper.h>

// Each handler appends one entry to calls, so a test can check which handlers ran, in what order
// and with what. The answers come from parentReply and statusResult, which a test sets before it
// sends the event.
class test_script : public zorv_script_helper {
public:
    struct handler_call {
        std::string handler;
        std::string detail;  // what the handler saw, joined with '|'
    };

    test_script(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {}

    // alarmHandling, host and scriptPath belong to the base; this setter and the three getters
    // below open them to tests.
    void setAlarmHandling(bool on) { alarmHandling = on; }
    bool alarmHandlingOn() const { return alarmHandling; }
    zorv_client_callback* hostField() const { return host; }
    const zorv_string& path() const { return scriptPath; }

    void onControlEvent(control_notify& event) override {
        calls.push_back({"control", std::string(event.panel()) + "|" + std::string(event.id()) + "|" +
                                        std::string(event.command()) + "|" + std::string(event.value())});
    }
    int onStatusEvent(status_notify& event) override {
        calls.push_back({"status", std::to_string(event.device()) + "|" + std::to_string(event.index()) + "|" +
                                       std::string(event.text())});
        return statusResult;
    }
    zorv_string onParentCommand(parent_notify& event) override {
        const parsed_command& path = event.path();
        // A path named ADD with two parts and the value 5 gives "ADD|2|=5". The '=' comes from
        // hasValue, so a path with an empty value ends in "|=" and can be told from one without a
        // value.
        std::string detail = std::string(path.name) + "|" + std::to_string(path.partCount) + "|" +
                             (path.hasValue ? "=" : "") + path.value;
        calls.push_back({"parent", detail});
        return zorv_string(parentReply.c_str());
    }
    void onIntegerEvent(int& value) override { calls.push_back({"integer", std::to_string(value)}); }
    void onPointerEvent(void* pointer) override {
        // An address has no fixed text to compare, so it is kept here and the detail stays empty.
        // A later pointer event overwrites it.
        lastPointer = pointer;
        calls.push_back({"pointer", ""});
    }
    void onRecordEvent(record_notify& event) override {
        lastRecord = event.record();
        calls.push_back({"record", ""});
    }

    std::vector<handler_call> calls;
    std::string parentReply;
    int statusResult = 7;
    void* lastPointer = nullptr;
    void* lastRecord = nullptr;
};
