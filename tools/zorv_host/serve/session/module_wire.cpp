/*
 * Turns requests and messages into tab-separated lines and back. A writer starts with the
 * message's word, adds each field behind its own tab and closes the line with ended. A reader
 * splits the line at the tabs and chooses by the first word and the number of fields, so a writer
 * and its reader must change together, field for field. A line that fits no form comes back as
 * unknown.
 */
#include "module_wire.h"

#include <charconv>
#include <string_view>

#include "text_escape.h"

namespace module_wire {

namespace {

using json = nlohmann::json;

void text(std::string& line, const std::string& value) {
    line += '\t';
    appendEscaped(line, value.data(), value.size());
}

void flag(std::string& line, bool value) {
    line += '\t';
    line += value ? '1' : '0';
}

std::string ended(std::string line) {
    line += '\n';
    return line;
}

// The line's fields, apart at its tabs.
std::vector<std::string_view> fieldsOf(const std::string& line) {
    // The views point into line and are valid only while it lives and stays unchanged. There is
    // one field more than there are tabs, so even an empty line gives one empty field and
    // fields[0] exists.
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', from);
        fields.emplace_back(line.data() + from, (tab == std::string::npos ? line.size() : tab) - from);
        if (tab == std::string::npos) return fields;
        from = tab + 1;
    }
}

bool readText(std::string_view written, std::string& out) {
    std::string expected;
    return unescapeText(std::string(written), out, expected);
}

bool readFlag(std::string_view written, bool& out) {
    if (written != "0" && written != "1") return false;
    out = written == "1";
    return true;
}

}  // namespace

std::string takeRequest(const std::string& scenarioLine, bool whileAlive) {
    std::string line = "take";
    flag(line, whileAlive);
    text(line, scenarioLine);
    return ended(std::move(line));
}

std::string finishRequest() { return "finish\n"; }

request readRequest(const std::string& text) {
    const std::vector<std::string_view> fields = fieldsOf(text);
    request read;
    if (fields.size() == 3 && fields[0] == "take" && readFlag(fields[1], read.whileAlive) &&
        readText(fields[2], read.line)) {
        read.what = request::op::take;
    } else if (fields.size() == 1 && fields[0] == "finish") {
        read.what = request::op::finish;
    } else {
        // The condition for take may have set whileAlive before the text failed to read, so the
        // half-filled request is put back to its defaults.
        read = {};
    }
    return read;
}

std::string entryMessage(const trace_entry& entry) {
    // The kind travels as the enum's number, so both processes must be built with the same
    // numbering of trace_kind.
    std::string line = "entry\t" + std::to_string(static_cast<int>(entry.kind));
    flag(line, entry.ok);
    flag(line, entry.replyOut);
    text(line, entry.text);
    text(line, entry.detail);
    return ended(std::move(line));
}

std::string callMessage(const std::string& what) {
    std::string line = "call";
    text(line, what);
    return ended(std::move(line));
}

std::string idleMessage() { return "idle\n"; }

std::string doneMessage(const done_answer& done) {
    std::string line = "done";
    flag(line, done.loaded);
    flag(line, done.alive);
    text(line, done.crashed);
    // The third flag tells a missing reply from an empty one, since both write an empty text in
    // the next field.
    for (const bool value : {done.skipped, done.parent, done.reply.has_value()}) flag(line, value);
    text(line, done.reply.value_or(""));
    text(line, done.loadError);
    text(line, done.error);
    line += '\t';
    // The tab above is written even without a state, which keeps the commands at their fixed
    // place. The dump has no indentation, escapes non-ASCII characters and control characters
    // inside strings, and replaces invalid UTF-8 instead of throwing, so it stays on one line.
    if (!done.state.is_null() && !done.state.empty()) line += done.state.dump(-1, ' ', true, json::error_handler_t::replace);
    for (const std::string& command : done.commands) text(line, command);
    return ended(std::move(line));
}

message readMessage(const std::string& line) {
    message read;
    // Checked before the split because the report is taken as it stands: tabs in it are kept and
    // nothing is unescaped.
    if (line.rfind(kCrashPrefix, 0) == 0) {
        read.what = message::kind::crash;
        read.text = line.substr(std::string(kCrashPrefix).size());
        return read;
    }
    const std::vector<std::string_view> fields = fieldsOf(line);
    const std::string_view what = fields[0];
    if (what == "entry" && fields.size() == 6) {
        int kind = 0;
        const std::string_view number = fields[1];
        const auto parsed = std::from_chars(number.data(), number.data() + number.size(), kind);
        // from_chars stops at the first character that is no digit, so "3x" parses as 3; comparing
        // ptr with the end refuses it.
        if (parsed.ec != std::errc() || parsed.ptr != number.data() + number.size() ||
            !readFlag(fields[2], read.entry.ok) || !readFlag(fields[3], read.entry.replyOut) ||
            !readText(fields[4], read.entry.text) || !readText(fields[5], read.entry.detail)) {
            return {};
        }
        read.entry.kind = static_cast<trace_kind>(kind);
        read.what = message::kind::entry;
    } else if (what == "call" && fields.size() == 2) {
        if (!readText(fields[1], read.text)) return {};
        read.what = message::kind::call;
    } else if (what == "idle" && fields.size() == 1) {
        read.what = message::kind::idle;
    } else if (what == "done" && fields.size() >= 11) {
        // The word and ten fixed fields make 11; a line of 13 fields therefore carries two
        // commands, at indexes 11 and 12.
        done_answer& done = read.done;
        bool hasReply = false;
        std::string reply;
        if (!readFlag(fields[1], done.loaded) || !readFlag(fields[2], done.alive) || !readText(fields[3], done.crashed) ||
            !readFlag(fields[4], done.skipped) || !readFlag(fields[5], done.parent) || !readFlag(fields[6], hasReply) ||
            !readText(fields[7], reply) || !readText(fields[8], done.loadError) || !readText(fields[9], done.error)) {
            return {};
        }
        if (hasReply) done.reply = std::move(reply);
        if (!fields[10].empty()) {
            // With exceptions turned off, malformed JSON gives a discarded value, which is tested
            // next.
            done.state = json::parse(fields[10], nullptr, false);
            if (done.state.is_discarded()) return {};
        }
        for (std::size_t i = 11; i < fields.size(); ++i) {
            std::string command;
            if (!readText(fields[i], command)) return {};
            done.commands.push_back(std::move(command));
        }
        read.what = message::kind::done;
    }
    return read;
}

}  // namespace module_wire
