// The exchange between the host and a script, as a list of entries, and its three
// renderings, entry by entry: readable text (the golden-trace format), JSON lines, and
// a Mermaid sequence diagram. Entries hold no addresses, so traces repeat exactly.
// Texts are written by the rule of text_escape.h, so that any module output prints on
// one line; the text form cuts long texts to a readable length and says how long they
// were, the JSON form keeps them whole.
//
// A trace may keep its entries (serve, tests) or only hand each to a listener as it is
// added (run, which prints them as they come: its memory then holds the counts and
// the first and latest problem, whatever the trace's length).
//
// The entries and their text form (trace.cpp) need no streams and are built in every
// ABI: the recorder module writes a recording's golden trace with them. The JSON and
// the diagram are in trace_forms.cpp, with the rest of the host model.
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class trace_kind {
    action,    // a scenario step as the host takes it (load, set, unload)
    event,     // a notify call into the script
    command,   // a command the script sent, with the host's reply
    handback,  // the script handed a host buffer back
    result,    // what the script's notify returned: the reply's text, shown in quotes
    release,   // the host handed a script buffer back
    state,     // a change of the host's state
    debug,     // a message on the debugger output
    expect,    // an expectation of the scenario, met or not
    problem,   // a breach of the contract seen by the host
    summary,
};

struct trace_entry {
    trace_kind kind;
    std::string text;    // the main text: event description, command text, message
    std::string detail;  // the reply, the buffer number, the failure reason; may be empty
    bool ok = true;      // false for a failed expectation or a problem
    bool replyOut = false;  // a command whose reply is a host buffer that must come back
};

// What the entries so far hold, counted by the trace as each is added.
struct trace_counts {
    int events = 0;
    int commands = 0;
    int buffersOut = 0;   // host replies handed to the script
    int buffersBack = 0;  // of those, handed back
    int scriptBuffers = 0;  // non-null results of the script
    int problems = 0;
    int failedExpectations = 0;
};

class trace {
public:
    using listener = std::function<void(const trace_entry&)>;

    trace() = default;
    // Each entry goes to `onEntry` as it is added (which must not add to this trace);
    // with `keepEntries` false, entries() stays empty.
    trace(listener onEntry, bool keepEntries);

    void add(trace_entry&& entry);
    // The same for an entry its writer keeps, and fills again for the next (copied only
    // when the trace keeps its entries).
    void add(const trace_entry& entry);
    void add(trace_kind kind, std::string text, std::string detail = "", bool ok = true);
    const std::vector<trace_entry>& entries() const { return entries_; }
    const trace_counts& counts() const { return counts_; }
    // The first and the latest problem's text; empty while there is none.
    const std::string& firstProblem() const { return firstProblem_; }
    const std::string& latestProblem() const { return latestProblem_; }
    // "N events, N commands, ...": the summary line of a run.
    std::string summary() const;

    // The kept entries in each form.
    std::string renderText() const;
    std::string renderJson() const;
    std::string renderMermaid() const;

private:
    // Adds the entry to the counts (and the problems).
    void count(const trace_entry& entry);

    listener onEntry_;
    bool keepEntries_ = true;
    std::vector<trace_entry> entries_;
    trace_counts counts_;
    std::string firstProblem_;
    std::string latestProblem_;
};

// Empties `entry` for an entry of `kind` (ok, no reply out), its strings keeping their
// room: for a writer that fills one entry again and again.
trace_entry& reuseEntry(trace_entry& entry, trace_kind kind);

// One entry in each form, with its line end. The text form's texts are cut to
// `longest` bytes (shortened below); SIZE_MAX keeps them whole.
std::string textLine(const trace_entry& entry, std::size_t longest = 200);
// The text form's line, appended to `out` (which a writer may reuse from line to line).
void appendTextLine(std::string& out, const trace_entry& entry, std::size_t longest = 200);
std::string jsonLine(const trace_entry& entry);
// The diagram begins with mermaidHeader(); mermaidLines() may give none or two lines.
std::string mermaidHeader();
std::string mermaidLines(const trace_entry& entry);

// A text cut for reading: when longer than `longest` bytes (200 for a trace's texts),
// its first three fifths and last fifth around "[... N bytes in all ...]".
std::string shortened(const std::string& text, std::size_t longest = 200);
// A text as the text form shows it: shortened, then escaped.
std::string readableText(const std::string& text, std::size_t longest = 200);

// The kind's name in the JSON renderings: "action", "event", ...
const char* traceKindName(trace_kind kind);
