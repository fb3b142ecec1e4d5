// host_state: what a panel runtime keeps, as the script's commands change it.
//
// Panels hold the file they show and their controls in the order they came into
// being, each with its properties. Devices hold the index ranges the script asked
// for (RR and IR replace their ranges unless 'ADD' is given; RP and IP record one
// request each) and the texts written to their indices.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command_syntax.h"

struct control_state {
    std::string id;
    std::vector<std::pair<std::string, std::string>> properties;  // in order of first write
};

struct panel_state {
    std::string file;
    std::vector<control_state> controls;  // in order of creation
};

struct index_range {
    int first;
    int last;
};

struct device_state {
    std::map<std::string, std::vector<index_range>> ranges;  // by mnemonic: RR, RP, IR, IP
    std::map<int, std::string> texts;                        // IW writes, by index
};

// What a command did: its reply (null for none) and the state changes, in words.
struct command_effect {
    std::optional<std::string> reply;
    std::vector<std::string> changes;
};

class host_state {
public:
    // The user types into a control: its property changes without any event.
    std::string setProperty(const std::string& panel, const std::string& control, const std::string& property,
                            const std::string& value);
    // With `answered`, the reply to TG or XI comes from elsewhere (a recorded host's
    // answer): the state changes as ever, but is not read for the reply.
    command_effect apply(const host_command& command, bool answered = false);

    // "NAME=VALUE" for a known control and property ("all": every NAME=VALUE, joined
    // with ","); null otherwise.
    std::optional<std::string> read(const std::string& panel, const std::string& control,
                                    const std::string& property) const;
    // Identifiers of the panel's controls that begin with `filter`, comma-joined; null
    // when there is none.
    std::optional<std::string> list(const std::string& panel, const std::string& filter) const;

    // The final state, one line per item, for --state.
    std::vector<std::string> describe() const;

    // Moves on with every setProperty and apply (whether or not it changed anything), so
    // that a copy of the state kept elsewhere is known to be current while it stays.
    unsigned long long revision() const { return revision_; }

    const std::map<std::string, panel_state>& panels() const { return panels_; }
    const std::map<int, device_state>& devices() const { return devices_; }
    // By panel, the controls that TG commands have read, whether or not they exist.
    const std::map<std::string, std::set<std::string>>& controlsRead() const { return controlsRead_; }

private:
    control_state& control(const std::string& panel, const std::string& id);

    std::map<std::string, panel_state> panels_;
    std::map<int, device_state> devices_;
    std::map<std::string, std::set<std::string>> controlsRead_;
    unsigned long long revision_ = 0;
};
