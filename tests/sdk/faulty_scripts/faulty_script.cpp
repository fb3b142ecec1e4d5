// One script, a fault chosen by FAULT, each as an author might write it:
//   1: a press handler that throws std::runtime_error("handler failed")
//   2: a press handler that writes through a null pointer
//   3: its own button "go" reads a text with the host's TG itself and keeps the reply
//   4: textGet with its arguments in the wrong order (panel where the property goes)
//   5: its first press writes a text of 10 MiB to device 6
//   6: a press asks for a range whose numbers do not fit in a command
//   7: a press handler that never returns (it spins for far longer than any time-out)
#include <zorv/zorv_module.h>

#include <stdexcept>
#include <string>

class FaultyScript : public zorv_script_helper {
public:
    FaultyScript(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {
        panelShow("1", "faulty.zorv_ui", zorv_string());
    }

    void onControlEvent(control_notify& event) override {
        if (FAULT == 6) {
            sendRR(15, -2000000000, 2000000000, true);
            return;
        }
        if (FAULT == 1) throw std::runtime_error("handler failed");
        if (FAULT == 7) {
            for (volatile unsigned long long spin = 0; spin < (1ull << 42); spin = spin + 1) {
            }
        }
        if (FAULT == 2) *static_cast<volatile int*>(nothing) = 1;
        if (FAULT == 3 && event.id() == "go") {
            host->notify(const_cast<char*>("TG '1' 'go' 'text'"), NOTIFY_COMMAND);  // the reply is never handed back
            return;
        }
        zorv_string text;
        if (FAULT == 4) {
            textGet("1", "src", "text", text);
        } else {
            textGet("text", "1", "121", text);
        }
        if (FAULT == 5 && !wroteLongText) {
            text = zorv_string(std::string(10u << 20, 'x').c_str());
            wroteLongText = true;
        }
        sendIW(6, text, 1, false);
    }
    int onStatusEvent(status_notify&) override { return 0; }
    zorv_string onParentCommand(parent_notify&) override { return zorv_string(); }
    void onPointerEvent(void*) override {}

private:
    void* volatile nothing = nullptr;
    bool wroteLongText = false;
};

ZORV_SCRIPT_MODULE(FaultyScript)
