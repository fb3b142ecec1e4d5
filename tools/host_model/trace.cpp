#include "trace.h"

#include <nlohmann/json.hpp>

#include "text_escape.h"

namespace {

// Mermaid message texts end at a line end and treat ';' and '#' specially.
std::string mermaidText(const std::string& text) {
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
    return "?";
}

trace::trace(listener onEntry, bool keepEntries) : onEntry_(std::move(onEntry)), keepEntries_(keepEntries) {}

void trace::add(trace_entry entry) {
    switch (entry.kind) {
        case trace_kind::event: ++counts_.events; break;
        case trace_kind::command:
            ++counts_.commands;
            if (entry.replyOut) ++counts_.buffersOut;
            break;
        case trace_kind::handback: ++counts_.buffersBack; break;
        case trace_kind::result: ++counts_.scriptBuffers; break;
        case trace_kind::problem:
            ++counts_.problems;
            if (firstProblem_.empty()) firstProblem_ = entry.text;
            latestProblem_ = entry.text;
            break;
        case trace_kind::expect:
            if (!entry.ok) ++counts_.failedExpectations;
            break;
        default: break;
    }
    if (onEntry_) onEntry_(entry);
    if (keepEntries_) entries_.push_back(std::move(entry));
}

void trace::add(trace_kind kind, std::string text, std::string detail, bool ok) {
    add(trace_entry{kind, std::move(text), std::move(detail), ok});
}

std::string trace::summary() const {
    const trace_counts& c = counts_;
    return std::to_string(c.events) + " events, " + std::to_string(c.commands) + " commands, " +
           std::to_string(c.buffersOut) + " buffers out, " + std::to_string(c.buffersBack) + " back, " +
           std::to_string(c.scriptBuffers) + " script replies, " + std::to_string(c.problems) + " problems, " +
           std::to_string(c.failedExpectations) + " failed expectations";
}

std::string shortened(const std::string& text, std::size_t longest) {
    if (text.size() <= longest) return text;
    return text.substr(0, longest / 5 * 3) + "[... " + std::to_string(text.size()) + " bytes in all ...]" +
           text.substr(text.size() - longest / 5);
}

std::string readableText(const std::string& text, std::size_t longest) {
    return escapeText(shortened(text, longest));
}

std::string textLine(const trace_entry& e, std::size_t longest) {
    const std::string text = readableText(e.text, longest);
    const std::string detail = readableText(e.detail, longest);
    switch (e.kind) {
        case trace_kind::action: return "== " + text + "\n";
        case trace_kind::event: return "== " + text + "\n";
        case trace_kind::command: return "-> " + text + (detail.empty() ? "" : "   => " + detail) + "\n";
        case trace_kind::handback: return "<- " + text + "\n";
        case trace_kind::result: return "   result: " + text + "\n";
        case trace_kind::release: return "   " + text + "\n";
        case trace_kind::state: return "   state: " + text + "\n";
        case trace_kind::debug: return "   debug: \"" + text + "\"\n";
        case trace_kind::expect:
            return std::string(e.ok ? "   expect ok: " : "!! expect FAILED: ") + text +
                   (detail.empty() ? "" : " (" + detail + ")") + "\n";
        case trace_kind::problem: return "!! problem: " + text + "\n";
        case trace_kind::summary: return "== summary: " + text + "\n";
    }
    return "";
}

std::string jsonLine(const trace_entry& e) {
    nlohmann::json line = {{"type", traceKindName(e.kind)}, {"text", escapeText(e.text)}};
    if (!e.detail.empty()) line["detail"] = escapeText(e.detail);
    if (!e.ok) line["ok"] = false;
    return line.dump() + "\n";
}

std::string mermaidHeader() {
    return "sequenceDiagram\n    participant H as Host\n    participant S as Script\n    participant D as Devices\n";
}

std::string mermaidLines(const trace_entry& e) {
    const std::string text = mermaidText(e.text);
    switch (e.kind) {
        case trace_kind::action: return "    Note over H: " + text + "\n";
        case trace_kind::event: return "    H->>S: " + text + "\n";
        case trace_kind::command:
            return "    S->>H: " + text + "\n" +
                   (!e.detail.empty() && e.detail != "null" ? "    H-->>S: " + mermaidText(e.detail) + "\n" : "");
        case trace_kind::handback: return "    S-->>H: " + text + "\n";
        case trace_kind::result: return "    S-->>H: " + text + "\n";
        case trace_kind::release: return "    H-->>S: " + text + "\n";
        case trace_kind::state:
            return e.text.rfind("device", 0) == 0 ? "    H->>D: " + text + "\n" : "    Note over H: " + text + "\n";
        case trace_kind::debug: return "    Note over S: debug " + text + "\n";
        case trace_kind::expect:
            return std::string("    Note over H: ") + (e.ok ? "expect ok " : "expect FAILED ") + text + "\n";
        case trace_kind::problem: return "    Note over H,S: problem " + text + "\n";
        case trace_kind::summary: return "    Note over H,D: " + text + "\n";
    }
    return "";
}

std::string trace::renderText() const {
    std::string out;
    for (const trace_entry& e : entries_) out += textLine(e);
    return out;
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
