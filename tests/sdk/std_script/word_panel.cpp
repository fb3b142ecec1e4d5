// word_panel: words typed on panel 1 are kept, counted, sorted and written to device 6.
//   press 1 add text=WORD   keeps WORD (in order of arrival) and counts it
//   press 1 show            IW 6 'SORTED WORDS, SPACE-SEPARATED' 1 0, then, for each
//                           distinct word in order, IW 6 'WORD=COUNT' 2 0
//   press 1 number text=N   IW 6 'N+1' 3 0 when N is a decimal number, else
//                           IW 6 'not a number: N' 3 0 (the script catches what
//                           std::stoi throws)
//   press 1 clear           forgets every word
#include <zorv/zorv_module.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct word_store {
    std::vector<std::string> words;
    std::map<std::string, int> counts;
};

std::optional<int> parsedNumber(const std::string& text) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used != text.size()) throw std::invalid_argument("trailing characters");
        return value;
    } catch (const std::logic_error&) {  // invalid_argument and out_of_range
        return std::nullopt;
    }
}

}  // namespace

class WordPanel : public zorv_script_helper {
public:
    WordPanel(zorv_client_callback* hostCallback, const char* path)
        : zorv_script_helper(hostCallback, path), store_(std::make_unique<word_store>()) {}

    void onControlEvent(control_notify& event) override {
        if (!(event.panel() == "1")) return;
        const std::string id = static_cast<const char*>(event.id());
        const std::string value = static_cast<const char*>(event.value());
        if (id == "add") {
            store_->words.push_back(value);
            ++store_->counts[value];
        } else if (id == "show") {
            std::vector<std::string> sorted = store_->words;
            std::sort(sorted.begin(), sorted.end());
            std::string line;
            for (const std::string& word : sorted) line += (line.empty() ? "" : " ") + word;
            sendIW(6, line.c_str(), 1, false);
            for (const auto& [word, count] : store_->counts) {
                sendIW(6, (word + "=" + std::to_string(count)).c_str(), 2, false);
            }
        } else if (id == "number") {
            const std::optional<int> number = parsedNumber(value);
            const std::string text = number ? std::to_string(*number + 1) : "not a number: " + value;
            sendIW(6, text.c_str(), 3, false);
        } else if (id == "clear") {
            store_ = std::make_unique<word_store>();
        }
    }

    int onStatusEvent(status_notify&) override { return 0; }
    zorv_string onParentCommand(parent_notify&) override { return zorv_string(); }
    void onPointerEvent(void*) override {}

private:
    std::unique_ptr<word_store> store_;
};

ZORV_SCRIPT_MODULE(WordPanel)
