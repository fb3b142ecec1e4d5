/*
 * Collects the entries of a run and turns them into text, JSON lines or a Mermaid diagram. Both
 * add overloads end in the one that updates the running counts and appends the entry, so the
 * counts agree with the list. Entries keep their text raw; escaping happens while rendering, which
 * lets a renderer still test the original words. The renderers and summary only read, walk entries
 * in the order they were added, and can be called at any point of a run.
 */
#include "trace.h"

#include <nlohmann/json.hpp>

#include "text_escape.h"

namespace {

// Mermaid message texts end at a line end and treat ';' and '#' specially.
std::string mermaidText(const std::string& text) {
    std::string out;
    // One pass over the characters keeps the '#' and ';' of the inserted codes from being escaped
    // again: "a;b" becomes "a#59;b". Two replacements in a row would damage the first one's
    // output.
    for (char c : escapeText(text)) {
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

const char* traceKindName(trace_kind kind) {
    switch (kind) {
        case trace_kind::action: return "action";
        case trace_kind::event: return "event";
        case trace_kind::command: return "command";
        case trace_kind::handback: return "handback";
        case trace_kind::result: return "result";
        case trace_kind::release: return "release";
        case trace_kind::state: return "state";
        case trace_kind::debug: return "debug";
        case trace_kind::expect: return "expect";
        case trace_kind::problem: return "problem";
        case trace_kind::summary: return "summary";
    }
    // Reached only by a value outside the enum. A new kind needs a case here and in the text and
    // Mermaid switches, which would otherwise skip its entries silently.
    return "?";
}

void trace::add(trace_entry entry) {
    switch (entry.kind) {
        case trace_kind::event: ++counts_.events; break;
        case trace_kind::command:
            ++counts_.commands;
            // Only commands count towards buffersOut; replyOut on another kind has no effect.
            if (entry.replyOut) ++counts_.buffersOut;
            break;
        case trace_kind::handback: ++counts_.buffersBack; break;
        case trace_kind::result: ++counts_.scriptBuffers; break;
        case trace_kind::problem: ++counts_.problems; break;
        case trace_kind::expect:
            // The ok flag matters to the counts only here; a problem is counted whatever its flag
            // says.
            if (!entry.ok) ++counts_.failedExpectations;
            break;
        default: break;
    }
    // Must come after the switch, since the move empties the entry's strings.
    entries_.push_back(std::move(entry));
}

// Leaves replyOut false, so a command whose reply is a host buffer has to be added as a full
// trace_entry to be counted in buffersOut.
void trace::add(trace_kind kind, std::string text, std::string detail, bool ok) {
    add(trace_entry{kind, std::move(text), std::move(detail), ok});
}

// Returns the line without adding it. A summary entry changes no count, so adding one leaves the
// numbers as they were.
std::string trace::summary() const {
    const trace_counts& c = counts_;
    return std::to_string(c.events) + " events, " + std::to_string(c.commands) + " commands, " +
           std::to_string(c.buffersOut) + " buffers out, " + std::to_string(c.buffersBack) + " back, " +
           std::to_string(c.scriptBuffers) + " script replies, " + std::to_string(c.problems) + " problems, " +
           std::to_string(c.failedExpectations) + " failed expectations";
}

// Detail is printed for commands and expectations only: text "open" with detail "1" gives "-> open
// => 1".
std::string trace::renderText() const {
    std::string out;
    for (const trace_entry& e : entries_) {
        const std::string text = escapeText(e.text);
        const std::string detail = escapeText(e.detail);
        switch (e.kind) {
            case trace_kind::action: out += "== " + text + "\n"; break;
            case trace_kind::event: out += "== " + text + "\n"; break;
            case trace_kind::command: out += "-> " + text + (detail.empty() ? "" : "   => " + detail) + "\n"; break;
            case trace_kind::handback: out += "<- " + text + "\n"; break;
            case trace_kind::result: out += "   result: " + text + "\n"; break;
            case trace_kind::release: out += "   " + text + "\n"; break;
            case trace_kind::state: out += "   state: " + text + "\n"; break;
            case trace_kind::debug: out += "   debug: \"" + text + "\"\n"; break;
            case trace_kind::expect:
                // Failed expectations share the "!!" prefix with problems, so one search finds
                // both.
                out += std::string(e.ok ? "   expect ok: " : "!! expect FAILED: ") + text +
                       (detail.empty() ? "" : " (" + detail + ")") + "\n";
                break;
            case trace_kind::problem: out += "!! problem: " + text + "\n"; break;
            case trace_kind::summary: out += "== summary: " + text + "\n"; break;
        }
    }
    return out;
}

std::string trace::renderJson() const {
    std::string out;
    for (const trace_entry& e : entries_) {
        nlohmann::json line = {{"type", traceKindName(e.kind)}, {"text", escapeText(e.text)}};
        if (!e.detail.empty()) line["detail"] = escapeText(e.detail);
        // Written only when false, so a reader must take a missing "ok" as true.
        if (!e.ok) line["ok"] = false;
        // dump without an indent keeps each object on one line. It throws on invalid UTF-8, so the
        // escaped texts must be valid.
        out += line.dump() + "\n";
    }
    return out;
}

std::string trace::renderMermaid() const {
    std::string out = "sequenceDiagram\n    participant H as Host\n    participant S as Script\n    participant D as Devices\n";
    for (const trace_entry& e : entries_) {
        const std::string text = mermaidText(e.text);
        switch (e.kind) {
            case trace_kind::action: out += "    Note over H: " + text + "\n"; break;
            case trace_kind::event: out += "    H->>S: " + text + "\n"; break;
            case trace_kind::command:
                out += "    S->>H: " + text + "\n";
                // Compares the raw detail: an empty or "null" reply draws no return arrow.
                if (!e.detail.empty() && e.detail != "null") out += "    H-->>S: " + mermaidText(e.detail) + "\n";
                break;
            case trace_kind::handback: out += "    S-->>H: " + text + "\n"; break;
            case trace_kind::result: out += "    S-->>H: " + text + "\n"; break;
            case trace_kind::release: out += "    H-->>S: " + text + "\n"; break;
            case trace_kind::state:
                // rfind from position 0 is a prefix test: "device on" becomes an arrow to Devices,
                // "no device" a note over Host.
                out += e.text.rfind("device", 0) == 0 ? "    H->>D: " + text + "\n" : "    Note over H: " + text + "\n";
                break;
            case trace_kind::debug: out += "    Note over S: debug " + text + "\n"; break;
            case trace_kind::expect:
                out += std::string("    Note over H: ") + (e.ok ? "expect ok " : "expect FAILED ") + text + "\n";
                break;
            case trace_kind::problem: out += "    Note over H,S: problem " + text + "\n"; break;
            case trace_kind::summary: out += "    Note over H,D: " + text + "\n"; break;
        }
    }
    return out;
}
