// The exchange between the host and a script, as a list of entries, and its three
// renderings: readable text (the golden-trace format), JSON lines, and a Mermaid
// sequence diagram. Entries hold no addresses, so traces repeat exactly. Texts are
// written by the rule of text_escape.h, so that any module output prints on one line.
#pragma once

#include <string>
#include <vector>

enum class trace_kind {
    action,    // a scenario step as the host takes it (load, set, unload)
    event,     // a notify call into the script
    command,   // a command the script sent, with the host's reply
    handback,  // the script handed a host buffer back
    result,    // what the script's notify returned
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
    void add(trace_entry entry);
    void add(trace_kind kind, std::string text, std::string detail = "", bool ok = true);
    const std::vector<trace_entry>& entries() const { return entries_; }
    const trace_counts& counts() const { return counts_; }
    // "N events, N commands, ...": the summary line of a run.
    std::string summary() const;

    std::string renderText() const;
    std::string renderJson() const;
    std::string renderMermaid() const;

private:
    std::vector<trace_entry> entries_;
    trace_counts counts_;
};

// The kind's name in the JSON renderings: "action", "event", ...
const char* traceKindName(trace_kind kind);
