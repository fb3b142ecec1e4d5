/*
 * Takes in trace entries, keeps the running counts and problem texts, and renders entries as text
 * lines. Every add() overload ends in the same three steps: count, call the listener if there is
 * one, store if entries are kept. Counts and problem texts therefore hold even for a trace that
 * stores nothing, while renderText() has only stored entries to work on. Text lines are built by
 * appending to a caller's string, and long texts are cut before they are escaped.
 */
#include "trace.h"

#include "text_escape.h"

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
    // Reached only by a value outside the enumerators. With no default label, a compiler can warn
    // when a new kind has no name here.
    return "?";
}

// Every field of the entry has to be reset here: one left out would carry its value from the
// previous entry into the next.
trace_entry& reuseEntry(trace_entry& entry, trace_kind kind) {
    entry.kind = kind;
    entry.text.clear();
    entry.detail.clear();
    entry.ok = true;
    entry.replyOut = false;
    return entry;
}

trace::trace(listener onEntry, bool keepEntries) : onEntry_(std::move(onEntry)), keepEntries_(keepEntries) {}

void trace::add(trace_entry&& entry) {
    // Counting comes first, so a listener that reads counts() or latestProblem() finds this entry
    // included. The move comes last, because the listener still needs the strings.
    count(entry);
    if (onEntry_) onEntry_(entry);
    if (keepEntries_) entries_.push_back(std::move(entry));
}

void trace::add(const trace_entry& entry) {
    count(entry);
    if (onEntry_) onEntry_(entry);
    if (keepEntries_) entries_.push_back(entry);
}

void trace::count(const trace_entry& entry) {
    switch (entry.kind) {
        case trace_kind::event: ++counts_.events; break;
        case trace_kind::command:
            ++counts_.commands;
            // A command with replyOut raises buffersOut and a later handback entry raises
            // buffersBack, so equal counts mean as many buffers returned as were lent.
            if (entry.replyOut) ++counts_.buffersOut;
            break;
        case trace_kind::handback: ++counts_.buffersBack; break;
        case trace_kind::result: ++counts_.scriptBuffers; break;
        case trace_kind::problem:
            ++counts_.problems;
            // Empty means no problem so far, so the first non-empty text stays, while
            // latestProblem_ is overwritten each time.
            if (firstProblem_.empty()) firstProblem_ = entry.text;
            latestProblem_ = entry.text;
            break;
        case trace_kind::expect:
            if (!entry.ok) ++counts_.failedExpectations;
            break;
        // Actions, releases, state changes, debug messages and summaries have no counter.
        default: break;
    }
}

void trace::add(trace_kind kind, std::string text, std::string detail, bool ok) {
    // replyOut keeps its default of false, so a command added this way never counts as a buffer
    // out; that takes a filled trace_entry.
    add(trace_entry{kind, std::move(text), std::move(detail), ok});
}

std::string trace::summary() const {
    const trace_counts& c = counts_;
    return std::to_string(c.events) + " events, " + std::to_string(c.commands) + " commands, " +
           std::to_string(c.buffersOut) + " buffers out, " + std::to_string(c.buffersBack) + " back, " +
           std::to_string(c.scriptBuffers) + " script replies, " + std::to_string(c.problems) + " problems, " +
           std::to_string(c.failedExpectations) + " failed expectations";
}

namespace {

// A text cut for reading: when longer than `longest`, its first three fifths and last
// fifth around a note of its length; else the whole text, in `head`.
struct cut_text {
    // Both pointers point into the caller's text, which must outlive this struct and stay
    // unchanged.
    const char* head;
    std::size_t headLength;
    std::string note;
    const char* tail = nullptr;
    std::size_t tailLength = 0;
};

cut_text cutForReading(const std::string& text, std::size_t longest) {
    if (text.size() <= longest) return {text.data(), text.size(), {}};
    const std::size_t tail = longest / 5;
    // With longest 200 and a text of 1000 bytes, the head is 120 bytes, the tail 40, and the note
    // "[... 1000 bytes in all ...]" comes on top of the 200. Dividing before multiplying keeps the
    // product from overflowing for a huge limit. A limit below 5 leaves only the note.
    return {text.data(), longest / 5 * 3, "[... " + std::to_string(text.size()) + " bytes in all ...]",
            text.data() + text.size() - tail, tail};
}

// The text as the text form shows it (readableText), appended to `out`.
void appendReadable(std::string& out, const std::string& text, std::size_t longest = 200) {
    // The common short text is escaped straight from its source, without building a cut_text and
    // its note.
    if (text.size() <= longest) {
        appendEscaped(out, text.data(), text.size());
        return;
    }
    const cut_text cut = cutForReading(text, longest);
    // The cut counts source bytes and comes before the escaping, so it cannot split a \xNN, and
    // the written form may be up to four times longer. The note itself holds only plain characters
    // and needs no escaping.
    appendEscaped(out, cut.head, cut.headLength);
    out += cut.note;
    appendEscaped(out, cut.tail, cut.tailLength);
}

}  // namespace

std::string shortened(const std::string& text, std::size_t longest) {
    if (text.size() <= longest) return text;
    const cut_text cut = cutForReading(text, longest);
    // The pieces are joined unescaped here, so line ends and control bytes in the text stay as
    // they are.
    return std::string(cut.head, cut.headLength) + cut.note + std::string(cut.tail, cut.tailLength);
}

std::string readableText(const std::string& text, std::size_t longest) {
    std::string out;
    appendReadable(out, text, longest);
    return out;
}

void appendTextLine(std::string& out, const trace_entry& e, std::size_t longest) {
    const auto text = [&] { appendReadable(out, e.text, longest); };
    const auto detail = [&](const char* before, const char* after) {
        // An empty detail drops its surrounding marks too, so a command without a reply ends after
        // its text.
        if (e.detail.empty()) return;
        out += before;
        appendReadable(out, e.detail, longest);
        out += after;
    };
    switch (e.kind) {
        case trace_kind::action:
        case trace_kind::event: out += "== "; text(); break;
        // A command "get" with detail "7" becomes "-> get   => 7". Only commands and expectations
        // show their detail in this form.
        case trace_kind::command: out += "-> "; text(); detail("   => ", ""); break;
        case trace_kind::handback: out += "<- "; text(); break;
        case trace_kind::result: out += "   result: \""; text(); out += '"'; break;
        case trace_kind::release: out += "   "; text(); break;
        case trace_kind::state: out += "   state: "; text(); break;
        case trace_kind::debug: out += "   debug: \""; text(); out += '"'; break;
        // A failed expectation starts with the same "!!" as a problem, so one search finds both.
        case trace_kind::expect: out += e.ok ? "   expect ok: " : "!! expect FAILED: "; text(); detail(" (", ")"); break;
        case trace_kind::problem: out += "!! problem: "; text(); break;
        case trace_kind::summary: out += "== summary: "; text(); break;
    }
    // Line ends inside the texts are already escaped as \x0A, so this is the only one and each
    // entry takes exactly one line.
    out += '\n';
}

std::string textLine(const trace_entry& e, std::size_t longest) {
    std::string out;
    appendTextLine(out, e, longest);
    return out;
}

std::string trace::renderText() const {
    std::string out;
    for (const trace_entry& e : entries_) appendTextLine(out, e);
    return out;
}

