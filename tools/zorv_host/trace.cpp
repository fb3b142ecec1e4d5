#include "trace.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

// Mermaid message texts end at a line end and treat ';' and '#' specially.
std::string mermaidText(const std::string& text) {
    std::string out;
    for (char c : printable(text)) {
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

std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7E || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, c == '\\' ? "\\\\" : "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void trace::add(trace_kind kind, std::string text, std::string detail, bool ok) {
    entries_.push_back({kind, std::move(text), std::move(detail), ok});
}

std::string trace::renderText() const {
    std::string out;
    for (const trace_entry& e : entries_) {
        const std::string text = printable(e.text);
        const std::string detail = printable(e.detail);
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
        nlohmann::json line = {{"type", traceKindName(e.kind)}, {"text", printable(e.text)}};
        if (!e.detail.empty()) line["detail"] = printable(e.detail);
        if (!e.ok) line["ok"] = false;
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
                if (!e.detail.empty() && e.detail != "null") out += "    H-->>S: " + mermaidText(e.detail) + "\n";
                break;
            case trace_kind::handback: out += "    S-->>H: " + text + "\n"; break;
            case trace_kind::result: out += "    S-->>H: " + text + "\n"; break;
            case trace_kind::release: out += "    H-->>S: " + text + "\n"; break;
            case trace_kind::state:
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
