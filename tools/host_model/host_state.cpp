/*
 * Applies parsed commands to panels and devices held in memory and answers questions about them.
 * apply branches on the mnemonic and indexes the fields without counting them, relying on
 * parseCommand's checks. Writes create the panel, control or device they name, while read and list
 * look up without creating. Each write also yields a line of words for the caller, and describe
 * prints the whole state from the same maps.
 */
#include "host_state.h"

#include <cstdlib>

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// Finds the control or appends it, so an identifier occurs once in a panel. The reference points
// into a vector and holds only until another control is added to that panel.
control_state& host_state::control(const std::string& panel, const std::string& id) {
    panel_state& state = panels_[panel];
    for (control_state& existing : state.controls) {
        if (existing.id == id) return existing;
    }
    state.controls.push_back({id, {}});
    return state.controls.back();
}

std::string host_state::setProperty(const std::string& panel, const std::string& controlId,
                                    const std::string& property, const std::string& value) {
    ++revision_;
    control_state& target = control(panel, controlId);
    // A known property is overwritten where it stands, which keeps the order of first write: a=1,
    // b=2, a=3 leaves a=3, b=2.
    auto existing = target.properties.begin();
    while (existing != target.properties.end() && existing->first != property) ++existing;
    if (existing == target.properties.end()) {
        target.properties.emplace_back(property, value);
    } else {
        existing->second = value;
    }
    return "panel " + panel + " control " + controlId + " " + property + " = " + quoted(value);
}

std::optional<std::string> host_state::read(const std::string& panel, const std::string& controlId,
                                            const std::string& property) const {
    // find is used because operator[] would create the panel, which a question must not do.
    const auto found = panels_.find(panel);
    if (found == panels_.end()) return std::nullopt;
    for (const control_state& existing : found->second.controls) {
        if (existing.id != controlId) continue;
        // "all" is tested before the names, so a property of that name cannot be read alone.
        if (property == "all") {
            std::string all;
            for (const auto& entry : existing.properties) all += (all.empty() ? "" : ",") + entry.first + "=" + entry.second;
            return all;
        }
        for (const auto& entry : existing.properties) {
            if (entry.first == property) return entry.first + "=" + entry.second;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> host_state::list(const std::string& panel, const std::string& filter) const {
    const auto found = panels_.find(panel);
    if (found == panels_.end()) return std::nullopt;
    std::string ids;
    // Kept apart from ids.empty(), since a control's identifier may itself be empty and still
    // counts as a match.
    bool any = false;
    for (const control_state& existing : found->second.controls) {
        // An identifier shorter than the filter compares unequal, and an empty filter matches
        // every control.
        if (existing.id.compare(0, filter.size(), filter) != 0) continue;
        ids += (any ? "," : "") + existing.id;
        any = true;
    }
    if (!any) return std::nullopt;
    return ids;
}

command_effect host_state::apply(const host_command& command, bool answered) {
    command_effect effect;
    // A refused command has no fields to index, so it must leave here; the revision stays as it
    // was.
    if (!command.wellFormed) return effect;
    ++revision_;
    const std::string& m = command.mnemonic;
    const std::vector<std::string>& f = command.fields;
    if (isMnemonic(m, "PS")) {
        // Only the file is replaced: controls already known for the panel keep their properties.
        panels_[f[0]].file = f[1];
        effect.reply = "OK";
        effect.changes.push_back("panel " + f[0] + " shows " + quoted(f[1]));
    } else if (isMnemonic(m, "TP")) {
        // The first '=' divides name from value, so a=b=c sets a to "b=c". setProperty counts the
        // revision again, so a TP moves it by two.
        const std::size_t equals = f[0].find('=');
        effect.changes.push_back(setProperty(f[1], f[2], f[0].substr(0, equals), f[0].substr(equals + 1)));
    } else if (isMnemonic(m, "TG")) {
        // The read is noted even when the reply comes from elsewhere or the control is unknown.
        controlsRead_[f[0]].insert(f[1]);
        if (!answered) effect.reply = read(f[0], f[1], f[2]);
    } else if (isMnemonic(m, "XI")) {
        if (!answered) effect.reply = list(f[0], f[1]);
    } else if (isMnemonic(m, "RR") || isMnemonic(m, "RP") || isMnemonic(m, "IR") || isMnemonic(m, "IP")) {
        const int device = std::atoi(f[0].c_str());
        const index_range range{std::atoi(f[1].c_str()), std::atoi(f[2].c_str())};
        std::vector<index_range>& ranges = devices_[device].ranges[m];
        // The fields are device, first and last. RR 5 1 10, then RR 5 20 30 'ADD', leaves 1..10
        // and 20..30; a further RR without 'ADD' leaves only its own range.
        const bool add = f.size() == 4 || isMnemonic(m, "RP") || isMnemonic(m, "IP");
        if (!add) ranges.clear();
        ranges.push_back(range);
        effect.changes.push_back("device " + f[0] + " " + m + " " + f[1] + ".." + f[2] + (f.size() == 4 ? " (added)" : ""));
    } else if (isMnemonic(m, "IW")) {
        const int device = std::atoi(f[0].c_str());
        devices_[device].texts[std::atoi(f[2].c_str())] = f[1];
        std::string change;
        // The fixed words come to 26 characters with the flag, so the 32 extra spare the string
        // from growing.
        change.reserve(f[0].size() + f[1].size() + f[2].size() + 32);
        change += "device ";
        change += f[0];
        change += " index ";
        change += f[2];
        change += " = \"";
        change += f[1];
        change += '"';
        // The flag shows only in this line of words; the device keeps the text alone.
        if (f[3] == "1") change += " (flag)";
        effect.changes.push_back(std::move(change));
    }
    // AS has no branch above: it moves the revision and returns an empty effect.
    return effect;
}

std::vector<std::string> host_state::describe() const {
    std::vector<std::string> lines;
    for (const auto& [id, panel] : panels_) {
        lines.push_back("panel " + id + (panel.file.empty() ? "" : " shows " + quoted(panel.file)));
        for (const control_state& c : panel.controls) {
            std::string line = "  control " + c.id;
            for (const auto& entry : c.properties) line += " " + entry.first + "=" + quoted(entry.second);
            lines.push_back(line);
        }
    }
    for (const auto& [number, device] : devices_) {
        lines.push_back("device " + std::to_string(number));
        for (const auto& [mnemonic, ranges] : device.ranges) {
            std::string line = "  " + mnemonic;
            for (const index_range& r : ranges) line += " " + std::to_string(r.first) + ".." + std::to_string(r.last);
            lines.push_back(line);
        }
        for (const auto& [index, text] : device.texts) lines.push_back("  index " + std::to_string(index) + " = " + quoted(text));
    }
    return lines;
}
