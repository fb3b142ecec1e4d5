/*
 * Turns the next bytes of the input into one or two scenario actions. The first choice picks the
 * kind of action; helpers then read further bytes to pick its target and texts, mostly from the
 * surface and the host's current state, sometimes freely. The input is the sole source of choice,
 * so the order in which bytes are read is part of what an input means: reordering reads or
 * changing a count makes saved inputs decode differently. Lists are checked for being empty before
 * a pick.
 */
#include "fuzz_actions.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include <zorv/zorv_client_callback.h>

namespace {

// A control by its panel and identifier, borrowed from the surface or the host's state,
// which do not change while one step is decoded.
struct control_target {
    const std::string* panel;
    const std::string* control;

    // Compares the texts, not the addresses, so one control found in both a description and a
    // scenario sorts side by side and counts as equal. std::unique relies on the two operators
    // agreeing.
    bool operator<(const control_target& other) const {
        return *panel < *other.panel || (*panel == *other.panel && *control < *other.control);
    }
    bool operator==(const control_target& other) const {
        return *panel == *other.panel && *control == *other.control;
    }
};

// `items` must not be empty, since below() takes a remainder by the count. The result refers into
// `items` and lasts as long as that list does.
template <class Item>
const Item& pickFrom(fuzz_input& in, const std::vector<Item>& items) {
    return items[in.below(items.size())];
}

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is kept.
// "panels/main.txt" gives "main.txt".
std::string fileName(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

// The controls a press or a typed value may reach, each once: those of the shown
// panels' descriptions, those the script wrote to, and those of the scenarios.
std::vector<control_target> knownControls(const fuzz_surface& surface, const host_state& state) {
    std::vector<control_target> targets;
    // Bound by reference because the address of `id` is kept in `targets` beyond the loop; the
    // address of a copy would dangle.
    for (const auto& [id, panel] : state.panels()) {
        if (panel.file.empty()) continue;
        const std::string name = fileName(panel.file);
        for (const panel_description& description : surface.panels) {
            if (description.file != name) continue;
            for (const control_description& control : description.controls) targets.push_back({&id, &control.id});
        }
        for (const control_state& control : panel.controls) targets.push_back({&id, &control.id});
    }
    // Scenario targets go in whether or not their panel is shown at the moment, so a press can
    // also reach a panel too early.
    for (const press_action& press : surface.presses) targets.push_back({&press.panel, &press.control});
    for (const set_action& set : surface.sets) targets.push_back({&set.panel, &set.control});
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    return targets;
}

// Often a word of the surface, mostly short texts otherwise; now and then long ones, up
// to 16 KiB.
std::string anyText(fuzz_input& in, const fuzz_surface& surface) {
    // Of the sixteen choices, six take a word of the surface (or a short text when it has none),
    // seven a short text, one a text of up to 4096 bytes, and two a single repeated byte.
    switch (in.below(16)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            if (!surface.texts.empty()) return pickFrom(in, surface.texts);
            return in.text(64);
        case 13: return in.text(4096);
        case 14: {
            // Setting the lowest bit turns 0 into 1 and leaves odd bytes alone; an even byte
            // becomes the next one, so 'b' repeats as 'c'. Two bytes of input are enough for a
            // text of 256 to 4096 characters here, and of 4096 to 16384 in the next case.
            const char repeated = static_cast<char>(in.byte() | 1);  // never the NUL
            return std::string((in.below(16) + 1) * 256, repeated);
        }
        case 15: {
            const char repeated = static_cast<char>(in.byte() | 1);
            return std::string((in.below(4) + 1) * 4096, repeated);
        }
        default: return in.text(64);
    }
}

// An identifier a scenario line holds as one word, from any bytes.
std::string anyWord(fuzz_input& in) {
    std::string word = in.text(32);
    for (char& c : word) {
        // The cast keeps bytes from 0x80 up, which are negative where `char` is signed, from being
        // replaced as if they were blanks.
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') c = '_';
    }
    // An empty text becomes "w" and "#a b" becomes "w#a_b", so a word may reach 33 characters.
    if (word.empty() || word[0] == '#') word.insert(word.begin(), 'w');
    return word;
}

// A known control (panel, identifier), or now and then any words.
std::pair<std::string, std::string> anyControl(fuzz_input& in, const std::vector<control_target>& known) {
    // Seven choices in eight take a known control. With none known, no byte is spent on the
    // choice. Once the input has run out the choice is 0, and both words come out as "w".
    if (!known.empty() && in.below(8) != 0) {
        const control_target& target = pickFrom(in, known);
        return {*target.panel, *target.control};
    }
    std::string panel = anyWord(in);
    return {std::move(panel), anyWord(in)};
}

scenario_action press(fuzz_input& in, const fuzz_surface& surface, const std::vector<control_target>& known) {
    auto [panel, control] = anyControl(in, known);
    press_action action{std::move(panel), std::move(control), "pressed"};
    // The path stays "pressed" in two cases of four, and also when the scenarios have no press or
    // the drawn text is empty.
    switch (in.below(4)) {
        case 0:
            if (!surface.presses.empty()) action.path = pickFrom(in, surface.presses).path;
            break;
        case 1: {
            const std::string path = anyText(in, surface);
            if (!path.empty()) action.path = path;
            break;
        }
        default: break;
    }
    return action;
}

scenario_action typed(fuzz_input& in, const fuzz_surface& surface, const std::vector<control_target>& known) {
    auto [panel, control] = anyControl(in, known);
    // The property is "text" unless the choice below replaces it with "value" or with one a
    // scenario sets. The value is drawn last and may be empty.
    set_action action{std::move(panel), std::move(control), "text", ""};
    switch (in.below(4)) {
        case 0: action.property = "value"; break;
        case 1:
            if (!surface.sets.empty()) action.property = pickFrom(in, surface.sets).property;
            break;
        default: break;
    }
    action.value = anyText(in, surface);
    return action;
}

scenario_action status(fuzz_input& in, const fuzz_surface& surface, const host_state& state) {
    status_action action;
    // One choice drives the whole chain: 0 to 4 a registered device, 5 and 6 a scenario's report,
    // 7 free numbers. A source with nothing to offer hands over to the next, so without devices 0
    // to 4 take a scenario's report too.
    const std::size_t choice = in.below(8);
    if (choice < 5 && !state.devices().empty()) {
        auto device = state.devices().begin();
        std::advance(device, static_cast<std::ptrdiff_t>(in.below(state.devices().size())));
        action.device = device->first;
        std::vector<index_range> ranges;
        for (const auto& [mnemonic, requested] : device->second.ranges) ranges.insert(ranges.end(), requested.begin(), requested.end());
        if (!ranges.empty()) {
            const index_range& range = pickFrom(in, ranges);
            // Counted in 64 bits, because a range from INT_MIN to INT_MAX holds 2^32 indices. For
            // 100 to 109 the span is 10, and a byte of 37 gives 100 + 37 % 10 = 107. A single byte
            // reaches at most the first 256 indices; a range whose last lies below its first gives
            // its first.
            const long long span = static_cast<long long>(range.last) - range.first + 1;
            action.index = span > 0 ? static_cast<int>(range.first + static_cast<long long>(in.below(256)) % span) : range.first;
        } else {
            action.index = in.word();
        }
    } else if (choice < 7 && !surface.statuses.empty()) {
        action = pickFrom(in, surface.statuses);
    } else {
        action.device = in.word();
        action.index = in.word();
    }
    // Replaces the text of a report copied from a scenario as well, so its device and index meet
    // new texts.
    action.text = anyText(in, surface);
    return action;
}

scenario_action parent(fuzz_input& in, const fuzz_surface& surface) {
    if (!surface.parents.empty() && in.below(2) == 0) return pickFrom(in, surface.parents);
    return parent_action{anyText(in, surface)};
}

scenario_action answer(fuzz_input& in, const fuzz_surface& surface, const std::vector<std::string>& asked) {
    // Repeats in `asked` are kept, so a command sent often is answered more often. With no command
    // to answer, the step becomes an integer action instead.
    std::vector<std::string> commands = asked;
    commands.insert(commands.end(), surface.replyCommands.begin(), surface.replyCommands.end());
    if (commands.empty()) return integer_action{in.word()};
    answer_action action;
    action.command = pickFrom(in, commands);
    // One choice in three leaves the reply unset, which stands for a null answer and differs from
    // an empty text.
    if (in.below(3) != 0) action.reply = anyText(in, surface);
    return action;
}

// A raw notify: the kinds whose payload is a record or a host buffer get null (a text
// in their place would be the host's fault, not the script's); the parent command and
// every other kind, any text or null.
scenario_action rawNotify(fuzz_input& in, const fuzz_surface& surface) {
    static const int kinds[] = {NOTIFY_COMMAND, NOTIFY_STATUS, NOTIFY_CONTROL, NOTIFY_PARENT, NOTIFY_POINTER,
                                NOTIFY_RELEASE, NOTIFY_RECORD, NOTIFY_INTEGER, -1,         8,
                                9,              100,           65536,          INT_MIN,     INT_MAX};
    notify_action action;
    action.kind = kinds[in.below(sizeof kinds / sizeof kinds[0])];
    // The range test depends on the numeric order of the NOTIFY constants: a kind added between
    // these two would be given null as well. For such kinds no byte is read for a text.
    const bool record = action.kind >= NOTIFY_STATUS && action.kind <= NOTIFY_INTEGER && action.kind != NOTIFY_PARENT;
    if (!record && in.below(2) == 0) action.text = anyText(in, surface);
    return action;
}

}  // namespace

std::vector<scenario_action> nextFuzzActions(fuzz_input& in, const fuzz_surface& surface, const host_state& state,
                                             const std::vector<std::string>& asked) {
    // A byte of 14 gives 14 % 12 = 2, a typed value and a press. The repeated cases make presses,
    // typed values and status reports more frequent than the rest.
    switch (in.below(12)) {
        case 0:
        case 1: return {press(in, surface, knownControls(surface, state))};
        case 2:
        case 3: {
            // A value typed, then a press: what a person does at an entry and a button.
            const std::vector<control_target> known = knownControls(surface, state);
            // Decoded in its own statement, so the value's bytes come before the press's. Both
            // draw on the same list but choose separately, so the press may land on another panel.
            scenario_action value = typed(in, surface, known);
            return {std::move(value), press(in, surface, known)};
        }
        case 4: return {typed(in, surface, knownControls(surface, state))};
        case 5:
        case 6: return {status(in, surface, state)};
        case 7: return {parent(in, surface)};
        case 8: return {answer(in, surface, asked)};
        case 9: return {rawNotify(in, surface)};
        case 10: return {integer_action{in.word()}};
        default: return {in.below(2) == 0 ? scenario_action{pointer_action{}} : scenario_action{record_action{}}};
    }
}
