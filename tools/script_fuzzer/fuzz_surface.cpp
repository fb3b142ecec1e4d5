/*
 * Gathers, before a script runs, the material its fuzzer draws on. Descriptions and scenarios are
 * read and parsed whole, and each scenario step is sorted by its action type into a list of
 * examples, with its text added to a shared word list. Words from elsewhere join that list
 * afterwards, and the dictionary is written from the result, so they have to be added before it is
 * made.
 */
#include "fuzz_surface.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Drops empty texts and repeats and keeps the order of first appearance. Each call scans the whole
// list.
void addText(std::vector<std::string>& texts, const std::string& text) {
    if (!text.empty() && std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
}

bool asksForReply(const std::string& command) { return command.rfind("TG ", 0) == 0 || command.rfind("XI ", 0) == 0; }

}  // namespace

fuzz_surface readFuzzSurface(const std::vector<std::string>& panelFiles, const std::vector<std::string>& scenarioFiles) {
    fuzz_surface surface;
    for (const std::string& file : panelFiles) {
        try {
            surface.panels.push_back(parsePanelDescription(readWhole(file), file));
        } catch (const description_error& bad) {
            // Parser errors leave as std::runtime_error with their message kept, the same type
            // readWhole throws, so callers have one type to handle.
            throw std::runtime_error(bad.what());
        }
    }
    for (const std::string& file : scenarioFiles) {
        scenario played;
        try {
            played = parseScenario(readWhole(file), file);
        } catch (const scenario_error& bad) {
            throw std::runtime_error(bad.what());
        }
        for (const scenario_step& step : played.steps) {
            const scenario_action& action = step.action;
            if (const auto* press = std::get_if<press_action>(&action)) {
                // Examples are kept with their repeats, so a press that scenarios use often is
                // also picked more often; its text goes in once.
                surface.presses.push_back(*press);
                addText(surface.texts, press->path);
            } else if (const auto* parent = std::get_if<parent_action>(&action)) {
                surface.parents.push_back(*parent);
                addText(surface.texts, parent->path);
            } else if (const auto* status = std::get_if<status_action>(&action)) {
                surface.statuses.push_back(*status);
                addText(surface.texts, status->text);
            } else if (const auto* set = std::get_if<set_action>(&action)) {
                surface.sets.push_back(*set);
                addText(surface.texts, set->value);
            } else if (const auto* expected = std::get_if<expect_action>(&action)) {
                // An expected command counts only when it starts with "TG " or "XI ". A command
                // that a scenario answers is taken below without that test.
                if (asksForReply(expected->command)) addText(surface.replyCommands, expected->command);
            } else if (const auto* answer = std::get_if<answer_action>(&action)) {
                addText(surface.replyCommands, answer->command);
                if (answer->reply) addText(surface.texts, *answer->reply);
            }
        }
    }
    return surface;
}

void addFuzzWords(fuzz_surface& surface, const std::vector<std::string>& words) {
    for (const std::string& word : words) addText(surface.texts, word);
}

std::string fuzzDictionary(const fuzz_surface& surface) {
    // A copy, so the control identifiers added here reach the dictionary but not the surface's own
    // texts.
    std::vector<std::string> words = surface.texts;
    for (const panel_description& panel : surface.panels) {
        for (const control_description& control : panel.controls) addText(words, control.id);
    }
    std::string dictionary;
    for (const std::string& word : words) {
        dictionary += '"';
        for (const char c : word) {
            // Without the unsigned type a byte such as 0xE9 could be widened as a negative number
            // and print as FFFFFFE9 instead of E9.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte > 0x7e || c == '"' || c == '\\') {
                // Room for a backslash, an x, two digits and the NUL. A line feed becomes \x0A and
                // a quote \x22, so an entry stays on its line and inside its quotes.
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                dictionary += escaped;
            } else {
                dictionary += c;
            }
        }
        dictionary += "\"\n";
    }
    return dictionary;
}
