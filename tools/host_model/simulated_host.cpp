/*
 * Plays the host's side of the callback. A call enters through notify, which turns a standard
 * exception from take into a problem and a null result. take treats it as a hand-back or as a
 * command; a command is parsed, applied to the state, answered from there or from a reply queued
 * by answerNext, logged, and then checked for its panel and control. The host owns each reply
 * buffer throughout: it goes from outstanding_ to retired_ when handed back, and is deleted from
 * there or by the destructor. checkTheEnd belongs after the script's last call, since it judges
 * the final counts.
 */
#include "simulated_host.h"

#include "trace.h"

#include <algorithm>
#include <cstring>
#include <exception>

// A buffer is in only one of the two containers, because release() takes it out of outstanding_
// before retiring it, so nothing is deleted twice. Replies to PS normally wait in outstanding_
// until here.
simulated_host::~simulated_host() {
    for (auto& entry : outstanding_) delete[] entry.first;
    for (const auto& [buffer, bytes] : retired_) delete[] buffer;
}

#if !ZORV_MSVC_TABLE
// Frees nothing and returns the object as it was: the host stays usable after the problem is
// noted.
void* simulated_host::scalarDeletingDestructor(unsigned) {
    problem("the script tried to destroy the host's callback object");
    return this;
}
#endif

void simulated_host::checkTheEnd() {
    if (asCount_ != 1) problem("the script sent AS " + std::to_string(asCount_) + " times");
    if (outstanding() == 0) return;
    std::string replies;
    for (const std::string& command : outstandingCommands()) replies += (replies.empty() ? "" : ", ") + shortened(command);
    problem(std::to_string(outstanding()) + " reply buffers were never handed back: the replies to " + replies);
}

// Replies to PS are in the map too, so its size would count buffers that must not come back.
std::size_t simulated_host::outstanding() const {
    std::size_t count = 0;
    for (const auto& entry : outstanding_) count += entry.second.expectedBack ? 1 : 0;
    return count;
}

namespace {

constexpr std::size_t kRetiredKept = 4096;
// 64u << 20 is 67,108,864 bytes.
constexpr std::size_t kRetiredBytes = 64u << 20;

// `number` in decimal, appended.
void appendNumber(std::string& out, int number) {
    // Enough for a 32-bit int, which needs at most 11 characters with its sign. The digits are
    // written from the end backwards: -45 puts down 5, 4, then the minus.
    char digits[16];
    char* end = digits + sizeof digits;
    char* at = end;
    // Negating as unsigned also works for the smallest int, whose negation would overflow as a
    // signed value.
    unsigned value = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (number < 0) *--at = '-';
    out.append(at, static_cast<std::size_t>(end - at));
}

}  // namespace

const host_command& simulated_host::parsed(const std::string& text) {
    for (parsed_text& kept : parsed_) {
        // `filled` keeps an empty command from matching a slot that was never used, whose text is
        // empty too.
        if (kept.filled && kept.text == text) return kept.command;
    }
    // Slots are replaced in turn, and a hit does not renew one. The returned reference therefore
    // holds only until later texts have come round to its slot again.
    parsed_text& slot = parsed_[nextParsed_];
    nextParsed_ = (nextParsed_ + 1) % parsed_.size();
    slot.text.assign(text);
    parseCommand(slot.text, slot.command);
    slot.filled = true;
    return slot.command;
}

// `reply` must not be a key of outstanding_ yet; a fresh allocation cannot be, as the buffers
// listed there are still allocated.
void simulated_host::keepOutstanding(char* reply, int number, bool expectedBack, const std::string& command) {
    if (spareRecord_.empty()) {
        outstanding_[reply] = {number, expectedBack, command};
        return;
    }
    // A map node taken out by extract() lets its key be changed, so the node and the room of its
    // command string serve again without a new allocation.
    spareRecord_.key() = reply;
    buffer_record& record = spareRecord_.mapped();
    record.number = number;
    record.expectedBack = expectedBack;
    record.command.assign(command);
    outstanding_.insert(std::move(spareRecord_));
    spareRecord_ = {};
}

void simulated_host::release(std::map<char*, buffer_record>::iterator found) {
    // Read before extract(), which invalidates `found`.
    char* const buffer = found->first;
    spareRecord_ = outstanding_.extract(found);
    retire(buffer);
}

void simulated_host::retire(char* buffer) {
    // Counts up to the terminator, so whatever overwrites a buffer before this must leave the
    // terminator in place, as the fill in take() does.
    const std::size_t bytes = std::strlen(buffer) + 1;
    retired_.emplace_back(buffer, bytes);
    retiredBytes_ += bytes;
    // The newest buffer stays however large it is. As long as a buffer is kept, new[] cannot give
    // out its address again, so a second release of it is not mistaken for that of a newer reply.
    while (retired_.size() > 1 && (retired_.size() > kRetiredKept || retiredBytes_ > kRetiredBytes)) {
        delete[] retired_.front().first;
        retiredBytes_ -= retired_.front().second;
        retired_.pop_front();
    }
}

std::vector<std::string> simulated_host::outstandingCommands() const {
    // outstanding_ is ordered by address; sorting by buffer number brings back the order of
    // sending.
    std::map<int, std::string> byNumber;
    for (const auto& entry : outstanding_) {
        if (entry.second.expectedBack) byNumber[entry.second.number] = entry.second.command;
    }
    std::vector<std::string> commands;
    for (auto& entry : byNumber) commands.push_back(std::move(entry.second));
    return commands;
}

void simulated_host::answerNext(const std::string& command, const std::optional<std::string>& reply) {
    if (spareAnswers_.empty()) {
        answers_.push_back({command, reply});
        return;
    }
    answers_.push_back(std::move(spareAnswers_.back()));
    spareAnswers_.pop_back();
    answers_.back().command.assign(command);
    // The reused entry may still hold a reply from earlier use; without the reset, a recorded null
    // would be answered with that old text.
    if (!reply) {
        answers_.back().reply.reset();
    } else if (answers_.back().reply) {
        answers_.back().reply->assign(*reply);
    } else {
        answers_.back().reply = reply;
    }
}

// Goes both to the current action's list, which beginAction() clears, and to the trace, which
// keeps it.
void simulated_host::problem(const std::string& what) {
    actionProblems_.push_back(what);
    log_.add(trace_kind::problem, what, "", false);
}

std::vector<std::string> simulated_host::actionCommands() const {
    return {commands_.begin() + static_cast<std::ptrdiff_t>(actionStart_), commands_.end()};
}

char* simulated_host::notify(void* payload, int kind) noexcept {
    try {
        return take(payload, kind);
    } catch (const std::exception& failure) {
        problem(std::string("the host could not take the call: ") + failure.what());
        return nullptr;
    }
}

// Expects a well-formed command, since it indexes the fields directly. It only reports: the
// command has already been applied by then.
void simulated_host::checkAddress(const std::string& text, const host_command& command) {
    const std::string& m = command.mnemonic;
    if (!isMnemonic(m, "TG") && !isMnemonic(m, "TP") && !isMnemonic(m, "XI")) return;
    const std::vector<std::string>& f = command.fields;
    const std::string& panel = isMnemonic(m, "TP") ? f[1] : f[0];
    const auto shown = state_.panels().find(panel);
    // A panel the state knows but that has no file counts as not shown.
    if (shown == state_.panels().end() || shown->second.file.empty()) {
        // The alarm actions list panel 1's alarm controls whichever panel their button is on.
        if (isMnemonic(m, "XI") && panel == "1" && f[1] == "alm_" && pressed_ &&
            (pressed_->second == "AckAll" || pressed_->second == "ActionAll")) {
            problem(text + " is for panel '1', which no PS has shown: with alarm handling on, " + pressed_->second +
                    " acts on panel 1's alarm controls wherever it is pressed, so it would change another panel's "
                    "controls");
            return;
        }
        const char* order = isMnemonic(m, "TG") ? " (TG's fields: panel, control, property)"
                            : isMnemonic(m, "TP") ? " (TP's fields: property=value, panel, control)"
                                        : " (XI's fields: panel, prefix)";
        problem(text + " is for panel '" + panel + "', which no PS has shown" + order);
        return;
    }
    // XI names a prefix rather than a control, so there is nothing to look up for it.
    if (isMnemonic(m, "XI") || descriptions_.empty()) return;
    const std::string& control = isMnemonic(m, "TP") ? f[2] : f[1];
    const std::string& file = shown->second.file;
    // With no separator find_last_of gives npos, and npos + 1 is 0, so the whole name is kept.
    const std::string name = file.substr(file.find_last_of("/\\") + 1);
    // The first description with this file name decides. A panel without a description is not
    // reported.
    for (const panel_description& description : descriptions_) {
        if (description.file != name) continue;
        for (const control_description& known : description.controls) {
            if (known.id == control) return;
        }
        problem(text + " names control '" + control + "', which the description of " + name + " does not hold");
        return;
    }
}

char* simulated_host::take(void* payload, int kind) {
    if (kind == NOTIFY_RELEASE) {
        char* buffer = static_cast<char*>(payload);
        // The lookup compares addresses and does not read through the pointer, so a stale or
        // foreign one can be reported without touching its memory.
        const auto found = outstanding_.find(buffer);
        if (!buffer) {
            problem("the script handed back a null buffer");
            ++badReleases_;
        } else if (found == outstanding_.end()) {
            problem("the script handed back a pointer it was not given, or one already back");
            ++badReleases_;
        } else if (!found->second.expectedBack) {
            problem("the script handed back the reply to PS (buffer #" + std::to_string(found->second.number) + ")");
            ++badReleases_;
            // Comes after the number has been read, as it empties the record. With the buffer
            // retired, a further hand-back is reported as one already back.
            release(found);
        } else {
            trace_entry& entry = reuseEntry(entry_, trace_kind::handback);
            entry.text += "buffer #";
            appendNumber(entry.text, found->second.number);
            entry.text += " handed back";
            log_.add(entry);
            // Overwrites the text but not the terminator, so that a script still reading the reply
            // sees wrong data and retire() still finds the length.
            std::memset(buffer, 0x5A, std::strlen(buffer));
            release(found);
        }
        return nullptr;
    }
    if (kind != NOTIFY_COMMAND) {
        problem("the script called the host with kind " + std::to_string(kind));
        return nullptr;
    }
    if (spareCommands_.empty()) {
        commands_.emplace_back();
    } else {
        commands_.push_back(std::move(spareCommands_.back()));
        spareCommands_.pop_back();
    }
    commands_.back().assign(payload ? static_cast<const char*>(payload) : "");
    const std::string& text = commands_.back();  // nothing adds to commands_ until this command is taken
    if (!payload) problem("the script sent a null command");
    // This breach and the one below are only reported; the command is still carried out.
    if (destroyed_) problem("command after the script was destroyed: " + text);
    if (asCount_ > 0) problem("command after AS: " + text);

    const host_command& command = parsed(text);
    if (!command.wellFormed) {
        ++malformed_;
        log_.add(trace_kind::command, text, "null");
        problem("malformed command: " + command.problem);
        return nullptr;
    }
    // Counted after the check above, so the first AS is not reported as following itself, but a
    // second one is.
    if (isMnemonic(command.mnemonic, "AS")) ++asCount_;
    auto answer = answers_.end();
    if (isMnemonic(command.mnemonic, "TG") || isMnemonic(command.mnemonic, "XI")) {
        // Takes the earliest queued answer with exactly this text. Answers for other commands stay
        // queued, and two for the same command are used in their order.
        answer = std::find_if(answers_.begin(), answers_.end(),
                              [&](const recorded_answer& recorded) { return recorded.command == text; });
    }
    const bool answered = answer != answers_.end();
    command_effect effect = state_.apply(command, answered);
    if (answered) {
        // The recorded reply, null included, replaces whatever the state gave. The spare entry
        // keeps the other string, whose room answerNext() can use.
        effect.reply.swap(answer->reply);
        spareAnswers_.push_back(std::move(*answer));
        answers_.erase(answer);
    }
    char* reply = nullptr;
    trace_entry& entry = reuseEntry(entry_, trace_kind::command);
    entry.text.assign(text);
    std::string& detail = entry.detail;
    if (effect.reply) {
        reply = new char[effect.reply->size() + 1];
        std::memcpy(reply, effect.reply->c_str(), effect.reply->size() + 1);
        const int number = nextBuffer_++;
        const bool expectedBack = isMnemonic(command.mnemonic, "TG") || isMnemonic(command.mnemonic, "XI");
        // Replies to PS are recorded as well, so that handing one back is recognised for what it
        // is and the destructor can free it.
        keepOutstanding(reply, number, expectedBack, text);
        entry.replyOut = expectedBack;
        detail += '"';
        detail += *effect.reply;
        detail += "\" (buffer #";
        appendNumber(detail, number);
        detail += expectedBack ? ")" : ", not to come back)";
    } else if (isMnemonic(command.mnemonic, "TG") || isMnemonic(command.mnemonic, "XI")) {
        detail = "null";
    }
    // Logged before the address check and the state changes, so the trace shows the command ahead
    // of its consequences; the loop below also reuses entry_.
    log_.add(entry);
    checkAddress(text, command);
    for (std::string& change : effect.changes) {
        reuseEntry(entry_, trace_kind::state).text.swap(change);
        log_.add(entry_);
    }
    return reply;
}
