/*
 * Renders trace entries as JSON lines and as a Mermaid sequence diagram, each built by joining the
 * output for single entries in order. JSON carries the full escaped texts, while the diagram uses
 * the shortened readable form with Mermaid's special characters replaced.
 */
#include "trace.h"

#include <nlohmann/json.hpp>

#include "text_escape.h"

namespace {

// Mermaid message texts end at a line end and treat ';' and '#' specially.
std::string mermaidText(const std::string& text) {
    // Each source character is looked at once, so the '#' and ';' of an inserted code are not
    // replaced again: "a;b" becomes "a#59;b".
    std::string out;
    for (char c : readableText(text)) {
        if (c == ';') {
            out += "#59;";
        } else if (c == '#') {
            out += "#35;";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string jsonLine(const trace_entry& e) {
    // Escaping first leaves plain ASCII, so dump() meets no invalid UTF-8, on which it would
    // throw. JSON then doubles the backslashes: a reader parses the JSON first and undoes the \xNN
    // spelling second.
    nlohmann::json line = {{"type", traceKindName(e.kind)}, {"text", escapeText(e.text)}};
    if (!e.detail.empty()) line["detail"] = escapeText(e.detail);
    // Written only when false, so a missing "ok" means true, just as a missing "detail" means an
    // empty one.
    if (!e.ok) line["ok"] = false;
    return line.dump() + "\n";
}

std::string mermaidHeader() {
    // The letters H, S and D are the ids that mermaidLines() uses in its arrows and notes.
    return "sequenceDiagram\n    participant H as Host\n    participant S as Script\n    participant D as Devices\n";
}

std::string mermaidLines(const trace_entry& e) {
    const std::string text = mermaidText(e.text);
    switch (e.kind) {
        case trace_kind::action: return "    Note over H: " + text + "\n";
        case trace_kind::event: return "    H->>S: " + text + "\n";
        case trace_kind::command:
            // A reply gets its own dashed arrow, unless the detail is empty or exactly "null";
            // then the command is a single line.
            return "    S->>H: " + text + "\n" +
                   (!e.detail.empty() && e.detail != "null" ? "    H-->>S: " + mermaidText(e.detail) + "\n" : "");
        case trace_kind::handback: return "    S-->>H: " + text + "\n";
        case trace_kind::result: return "    S-->>H: \"" + text + "\"\n";
        case trace_kind::release: return "    H-->>S: " + text + "\n";
        case trace_kind::state:
            // rfind with position 0 tests only the start of the text, so "device" further in still
            // gives a note over the host.
            return e.text.rfind("device", 0) == 0 ? "    H->>D: " + text + "\n" : "    Note over H: " + text + "\n";
        case trace_kind::debug: return "    Note over S: debug " + text + "\n";
        case trace_kind::expect:
            return std::string("    Note over H: ") + (e.ok ? "expect ok " : "expect FAILED ") + text + "\n";
        case trace_kind::problem: return "    Note over H,S: problem " + text + "\n";
        case trace_kind::summary: return "    Note over H,D: " + text + "\n";
    }
    return "";
}

std::string trace::renderJson() const {
    std::string out;
    for (const trace_entry& e : entries_) out += jsonLine(e);
    return out;
}

std::string trace::renderMermaid() const {
    std::string out = mermaidHeader();
    for (const trace_entry& e : entries_) out += mermaidLines(e);
    return out;
}
