// The command language the host speaks: a two-letter mnemonic and its fields.
//
// PS, TP, TG and XI enclose every field in apostrophes; RR, RP, IR and IP carry three
// signed numbers (RR and IR an optional 'ADD'); IW carries a number, a quoted text,
// and two numbers; AS has no field. Field texts may themselves hold apostrophes, as
// nothing is escaped, so each form is read from the end where its free text is not.
#pragma once

#include <string>
#include <vector>

struct host_command {
    std::string mnemonic;
    std::vector<std::string> fields;  // for range commands: the three numbers, then "ADD" if given
    bool wellFormed = false;
    std::string problem;  // why it is not well-formed
};

host_command parseCommand(const std::string& text);
// The same into `command`, whose strings are used again: a host that parses every
// command keeps one.
void parseCommand(const std::string& text, host_command& command);

// Whether `mnemonic` is the two letters `letters` ("TG"), compared in place: the host
// model asks this of every command many times.
inline bool isMnemonic(const std::string& mnemonic, const char (&letters)[3]) {
    return mnemonic.size() == 2 && mnemonic[0] == letters[0] && mnemonic[1] == letters[1];
}
