// A script module of the MSVC ABI written with the C++ standard library, as an author
// would: its state lives in std containers and its commands are composed with
// std::string, so that a host of that ABI can check what the library computed.
//
//   NOTIFY_STATUS with text WORD at index I: WORD is kept (in arrival order, counted,
//     and its first position noted). A WORD that is no whole decimal number fails the
//     script's own parse with std::runtime_error, caught in the script, which sends
//     IW 8 'not a number: WORD' I 0; a number becomes the last number.
//   press 111: IW 6 'W1,W2,...' 1 0 (every word kept, sorted), then for each distinct
//     word in order IW 7 'WORD=COUNT@FIRST' 1 0 (FIRST counts from 1), then
//     IW 8 'last=N' 1 0 (or 'last=none').
//   press 112: std::runtime_error("boom") leaves notify.
//   press 113: IW 9 'owners=N moved=yes|no expired=yes|no' 1 0: the first word moved
//     from a std::unique_ptr into a std::shared_ptr, copied once (N owners), watched by
//     a std::weak_ptr while both owners go.
//   press 114: IW 10 'frame=16384' 1 0, composed in a local array of 16384 bytes (a
//     frame of several pages, which the stack probe opens page by page).
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <zorv/zorv_module.h>

namespace {

int wholeNumber(const std::string& word) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(word, &used);
    } catch (const std::logic_error&) {
        used = 0;
    }
    if (used == 0 || used != word.size()) throw std::runtime_error("not a number: " + word);
    return value;
}

class std_library_script : public zorv_script_helper {
public:
    using zorv_script_helper::zorv_script_helper;

    void onControlEvent(control_notify& event) override {
        const std::string id = event.idView();
        if (id == "111") report();
        if (id == "112") throw std::runtime_error("boom");
        if (id == "113") shareFirstWord();
        if (id == "114") sendFromLargeFrame();
    }

    int onStatusEvent(status_notify& event) override {
        const std::string word = event.textView();
        words.push_back(word);
        ++counts[word];
        firstSeen.emplace(word, static_cast<int>(words.size()));
        try {
            lastNumber = wholeNumber(word);
        } catch (const std::runtime_error& failure) {
            send(8, failure.what(), event.index());
        }
        return 0;
    }

    zorv_string onParentCommand(parent_notify&) override { return {}; }
    void onPointerEvent(void*) override {}

private:
    void send(int device, const std::string& text, int index) { sendIW(device, text.c_str(), index, false); }

    void report() {
        std::vector<std::string> sorted = words;
        std::sort(sorted.begin(), sorted.end());
        std::string joined;
        for (const std::string& word : sorted) joined += (joined.empty() ? "" : ",") + word;
        send(6, joined, 1);
        const std::function<std::string(const std::string&, int)> describe = [this](const std::string& word, int count) {
            return word + "=" + std::to_string(count) + "@" + std::to_string(firstSeen.at(word));
        };
        for (const auto& [word, count] : counts) send(7, describe(word, count), 1);
        send(8, lastNumber ? "last=" + std::to_string(*lastNumber) : std::string("last=none"), 1);
    }

    void sendFromLargeFrame() {
        char text[16384];
        std::snprintf(text, sizeof text, "frame=%u", static_cast<unsigned>(sizeof text));
        sendIW(10, text, 1, false);
    }

    void shareFirstWord() {
        auto owned = std::make_unique<std::string>(words.empty() ? std::string() : words.front());
        std::shared_ptr<std::string> shared = std::move(owned);
        std::shared_ptr<std::string> copy = shared;
        const std::weak_ptr<std::string> watcher = shared;
        const long owners = watcher.use_count();
        shared.reset();
        copy.reset();
        const bool expired = watcher.expired() && !watcher.lock();
        send(9,
             "owners=" + std::to_string(owners) + " moved=" + (owned ? "no" : "yes") +
                 " expired=" + (expired ? "yes" : "no"),
             1);
    }

    std::vector<std::string> words;
    std::map<std::string, int> counts;
    std::unordered_map<std::string, int> firstSeen;
    std::optional<int> lastNumber;
};

}  // namespace

ZORV_SCRIPT_MODULE(std_library_script)
