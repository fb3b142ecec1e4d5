// The whole events the benchmarks send through notify, built as a host lays them out,
// the two scripts they go to (the shipped module, loaded through its export, and the
// hand-written C script of c_script.h), and the check that both send the same commands
// for an event before either is timed. The C runtime only: the event benchmarks
// (events_bench.cpp, natively on Google Benchmark and for MinGW on the harness) and the
// MSVC-ABI event rounds (msvc_abi/event_rounds.cpp) share it.
#pragma once

#include <cstddef>

#include <zorv/parsed_command.h>
#include <zorv/zorv_client_callback.h>
#include <zorv/zorv_records.h>

#include "bench_host.h"
#include "c_script.h"

// One event: its payload, and what its host answers to TG and to XI.
class bench_event {
public:
    enum type {
        press,           // button 112 of panel 1; TG answers an entry text of `size` characters
        status,          // device 15, index 2, with a status text of `size` characters
        parent,          // the parent command "panel.button.press=1"
        ignored,         // control 999 of panel 2, which the script leaves alone
        acknowledgeAll,  // "AckAll" of panel 1; XI lists `size` alarm controls
    };
    explicit bench_event(type what, long size = 0);
    ~bench_event();
    bench_event(const bench_event&) = delete;
    bench_event& operator=(const bench_event&) = delete;

    // As the benchmarks are named behind "BM_Event_" and "BM_CScript_": "ButtonPress/16".
    const char* name() const { return name_; }
    int kind() const { return kind_; }
    void* payload() { return payload_; }
    const char* tgReply() const { return tgReply_; }  // null: TG is answered with null
    const char* xiReply() const { return xiReply_; }

private:
    char name_[40] = {};
    int kind_;
    parsed_command command_;
    control_record control_{};
    void* payload_ = nullptr;
    char* owned_ = nullptr;  // the status record or the parent command's path
    char* tgReply_ = nullptr;
    char* xiReply_ = nullptr;
};

// A host that keeps every command it is sent, one a line, to compare two scripts.
class recording_host : public bench_host {
public:
    explicit recording_host(const bench_event& event) : bench_host(event.tgReply(), event.xiReply()) {}
    ~recording_host();
    recording_host(const recording_host&) = delete;
    recording_host& operator=(const recording_host&) = delete;
    char* notify(void* payload, int kind) override;
    void clear() { used_ = 0; }
    bool sameAs(const recording_host& other) const;

private:
    char* kept_ = nullptr;
    std::size_t used_ = 0;
    std::size_t size_ = 0;
};

// The module that each program finds its own way (ZORV_PANEL_MODULE): its export, or
// null when it does not load.
zorv_load_function shippedLoadFunction();

// The shipped panel script, made by the module's export and destroyed through its table.
class shipped_script {
public:
    explicit shipped_script(zorv_client_callback* host);
    ~shipped_script();
    shipped_script(const shipped_script&) = delete;
    shipped_script& operator=(const shipped_script&) = delete;
    bool isMade() const { return script_ != nullptr; }
    char* notify(void* payload, int kind) { return script_->notify(payload, kind); }

private:
    zorv_client_callback* script_;
};

struct c_panel_script : c_script {
    explicit c_panel_script(zorv_client_callback* host) : c_script(host) {}
    bool isMade() const { return true; }
};

// Null when the script `Plain` sends for `event` the commands that `Module` sends, else
// why not. Each is made (constructed from its host) for the check alone.
template <typename Module, typename Plain = c_panel_script>
const char* differs(bench_event& event) {
    recording_host forModule(event), forPlain(event);
    Module module(&forModule);
    if (!module.isMade()) return "the shipped module did not load";
    Plain plain(&forPlain);
    forModule.clear();
    forPlain.clear();
    module.notify(event.payload(), event.kind());
    plain.notify(event.payload(), event.kind());
    return forModule.sameAs(forPlain) ? nullptr : "the C script sends other commands than the module";
}
