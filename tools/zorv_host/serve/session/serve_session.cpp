/*
 * Runs a module's script in a process of its own for the page and sends the trace entries that
 * come back to a bounded list in memory, to the optional trace file and, while recording_ is true,
 * to the golden trace. Page events enter through take() or takeEvents() and meet in play(), which
 * passes the action to the process, writes it to the scenario with expectations made from the
 * answer, and appends it to the life file. play() and reload() read that life file back to bring a
 * fresh process to the same point. startProcess() resets alive_, lostProcess_ and failure_, so a
 * failure is noted after it.
 */
#include "serve_session.h"

#include <limits>
#include <memory>
#include <set>
#include <utility>

#include "session_texts.h"
#include "text_escape.h"

#if defined(__GLIBC__)
#  include <malloc.h>
#endif

namespace {

// Bounds problems_ alone; the problem count in state() comes from log_ and goes on past it.
constexpr std::size_t kKeptProblems = 200;
// The line buffer a session writes its files' lines with stays this small between lines.
constexpr std::size_t kWritingKept = 64 << 10;
// A reload lists this many of the actions that now send other commands, and counts the rest.
constexpr std::size_t kListedDifferences = 100;

// A kept entry (its texts cut already, as keep() keeps them) as the page and the API show it.
nlohmann::json entryJson(const trace_entry& entry) {
    return {{"kind", traceKindName(entry.kind)}, {"text", entry.text}, {"detail", entry.detail}, {"ok", entry.ok}};
}

// What a kept entry costs: its texts and itself.
std::size_t entryBytes(const trace_entry& entry) { return sizeof(trace_entry) + entry.text.size() + entry.detail.size(); }

// Uses the largest unit that divides the number evenly, so nothing is rounded: 16 << 20 gives "16
// MiB", 1572864 gives "1536 KiB" and 1500 gives "1500 bytes".
std::string bytesText(std::size_t bytes) {
    if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// The actions of a script's life as appendLife() writes them: "A LINE" for an action,
// then "C COMMAND" (escaped) for each command it caused.
constexpr char kActionMark = 'A';
constexpr char kCommandMark = 'C';

// The file's path, once what was appended to it is in the system's hands.
const std::string& flushedPath(spill_file& file) {
    file.flush();
    return file.path();
}

// Reads a life file back one action at a time. An action's commands end only where another line
// begins, so the reader always holds one line ahead in next_. With the lines "A x", "C p", "C q",
// "A y", the first next() gives x with p and q and leaves "A y" in next_ for the second.
class life_reader {
public:
    explicit life_reader(spill_file& life) : lines_(flushedPath(life), life.size()) { more_ = lines_.next(next_); }
    // The next action and the commands it caused; false at the end.
    bool next(std::string& action, std::vector<std::string>& commands) {
        commands.clear();
        while (more_ && (next_.empty() || next_[0] != kActionMark)) more_ = lines_.next(next_);
        if (!more_) return false;
        // Drops the mark and the space after it; appendLife() writes both on every line, and
        // substr would throw on a line shorter than that.
        action = next_.substr(2);
        for (more_ = lines_.next(next_); more_ && !next_.empty() && next_[0] == kCommandMark; more_ = lines_.next(next_)) {
            std::string command, expected;
            // A command that cannot be unescaped is kept as it stands in the file rather than
            // dropped, so the number of commands stays right.
            if (!unescapeText(next_.substr(2), command, expected)) command = next_.substr(2);
            commands.push_back(std::move(command));
        }
        return true;
    }

private:
    line_reader lines_;
    std::string next_;
    // True while next_ holds a line not yet handed out.
    bool more_ = false;
};

}  // namespace

// Each early return leaves loadError_ set and process_ null, which alive() and state() allow for.
// The session's files are opened before the process starts because its entries are written to
// golden_ as they arrive.
serve_session::serve_session(serve_session_settings settings)
    : settings_(std::move(settings)),
      log_([this](const trace_entry& entry) { keep(entry); }, false),
      goldenLog_([this](const trace_entry& entry) { writeGolden(entry); }, false) {
    // With a bound of zero, fold() would drop each entry as soon as it was added.
    if (settings_.keptEntries == 0) settings_.keptEntries = 1;
    if (!settings_.traceFile.empty()) {
        traceFile_ = std::fopen(settings_.traceFile.c_str(), "wb");
        if (!traceFile_) {
            loadError_ = "cannot write the trace file " + settings_.traceFile;
            return;
        }
    }
    if (!folder_.error().empty()) {
        loadError_ = "no folder for the session's files: " + folder_.error();
        return;
    }
    // The first two names are the ones the replay command in the scenario's heading uses, so they
    // must change together.
    const std::pair<spill_file*, const char*> files[] = {
        {&scenario_, "session.scenario"}, {&golden_, "session.trace"}, {&lives_[0], "life-1"}, {&lives_[1], "life-2"}};
    for (const auto& [file, name] : files) {
        if (!file->open(folder_.file(name))) {
            loadError_ = "cannot write the session's files: " + file->error();
            return;
        }
    }
    const std::string& script = settings_.module.scriptPath;
    std::string panels;
    for (const std::string& file : settings_.module.panelFiles) panels += " --panel '" + escapeText(file) + "'";
    scenario_.append("# A session of zorv-host serve. Replay it, with the trace saved beside it once the script is "
                     "unloaded, with:\n#   zorv-host run MODULE session.scenario" +
                     (script.empty() ? std::string() : " --path '" + escapeText(script) + "'") + panels +
                     " --expect-trace session.trace\n");
    startProcess();
    const module_wire::done_answer& started = process_->started();
    if (!started.loaded) {
        // A module that did not load makes the whole session unusable through loadError_. One that
        // loaded but whose process has ended since leaves the session usable, and a load can start
        // it again.
        loadError_ = started.loadError.empty() ? std::string("the module did not load") : started.loadError;
    } else if (!process_->running()) {
        lost();
    }
}

serve_session::~serve_session() {
    // Has to come before the fclose, since keep() writes to traceFile_ as long as the pointer is
    // set.
    process_.reset();  // the script's unload still reaches the trace
    if (traceFile_) std::fclose(traceFile_);
}

void serve_session::processEntry(trace_entry entry) {
    // The golden log gets a copy first, because the next line moves the entry away.
    if (recording_) goldenLog_.add(entry);
    log_.add(std::move(entry));
}

void serve_session::keep(const trace_entry& entry) {
    // The largest possible limit means that the text is not cut here, unlike the copy made below
    // for memory.
    if (traceFile_) std::fputs(textLine(entry, std::numeric_limits<std::size_t>::max()).c_str(), traceFile_);
    trace_entry cut{entry.kind, shortened(entry.text), shortened(entry.detail), entry.ok, entry.replyOut};
    if (entry.kind == trace_kind::problem) {
        // Kept apart from kept_, so a problem stays listed after fold() has dropped its entry.
        problems_.push_back(cut.text);
        if (problems_.size() > kKeptProblems) problems_.pop_front();
    }
    keptBytes_ += entryBytes(cut);
    kept_.push_back(std::move(cut));
    // Raised together with each push, so that firstKept(), which is total_ less the kept count,
    // stays the number of kept_'s front entry. With 7 added and 5 kept, the front is entry 2.
    ++total_;
    fold();
}

void serve_session::fold() {
    const auto over = [this] {
        // The byte bound never removes the last entry, so a single one larger than the whole bound
        // is still shown.
        return kept_.size() > settings_.keptEntries || (keptBytes_ > settings_.keptBytes && kept_.size() > 1);
    };
    if (!over()) return;
    while (over()) {
        // Must take off exactly what was added for this entry, so both sides go through
        // entryBytes() on the cut texts.
        keptBytes_ -= entryBytes(kept_.front());
        kept_.pop_front();
    }
    if (foldTold_) return;
    foldTold_ = true;
    // Told once, as the session's own entry (the module's trace does not hold it).
    const std::string whole = traceFile_ ? "the trace file " + settings_.traceFile + " has every entry"
                                         : "--trace-file FILE keeps every entry";
    trace_entry told{trace_kind::action,
                     "the trace in memory holds the latest " + std::to_string(settings_.keptEntries) + " entries and " +
                         bytesText(settings_.keptBytes) + " of them: older ones are folded from here on (" + whole +
                         "; the saved scenario stays complete)",
                     ""};
    if (traceFile_) std::fputs(textLine(told).c_str(), traceFile_);
    // Pushed straight to kept_ instead of through log_, which keeps it out of log_'s counts and
    // does not call keep() again from within itself.
    keptBytes_ += entryBytes(told);
    kept_.push_back(std::move(told));
    ++total_;
    // The notice can itself pass a bound. With a bound of 3, the fourth entry drops one, the
    // notice makes four again, and one more goes: two entries and the notice remain, and
    // firstKept() is 2.
    while (over()) {
        keptBytes_ -= entryBytes(kept_.front());
        kept_.pop_front();
    }
}

void serve_session::startProcess() {
    // The old process ends before the new one is made; assigning alone would build the new one
    // first, and the entries of both could mix in the trace.
    process_.reset();
    process_ = std::make_unique<module_process>(settings_.module, [this](trace_entry entry) { processEntry(std::move(entry)); });
    // state() reads the host from process_ again, so the copy left by an earlier unload must not
    // linger.
    lastHost_ = nullptr;
    alive_ = process_->started().alive;
    lostProcess_ = false;
    failure_.clear();
    if (traceFile_) std::fflush(traceFile_);
}

void serve_session::writeGolden(const trace_entry& entry) {
    // clear() keeps the buffer's capacity, which is what lets the next line be written without a
    // new allocation.
    writing_.clear();
    appendTextLine(writing_, entry);
    golden_.append(writing_);
    keepWritingSmall();
}

// clear() would hold on to the memory, so a large buffer is swapped with an empty temporary, which
// frees it.
void serve_session::keepWritingSmall() {
    // A long text's line (a set of a large text) is not held on to.
    if (writing_.capacity() > kWritingKept) std::string().swap(writing_);
}

// Writes each expectation twice, as a scenario line and as the entry a replay prints on meeting
// that line, so the two files must get them in the same order.
void serve_session::recordExpectation(const scenario_action& expectation) {
    scenario_.append(formatScenarioLine(expectation));
    scenario_.append("\n");
    goldenLog_.add(trace_kind::expect, expectationEntryText(expectation), "", true);
}

void serve_session::endRecording(bool unloaded, const std::string& why) {
    // The first call decides how the recording ended; later ones change nothing, so callers may
    // call this without checking.
    if (!recording_) return;
    recording_ = false;
    if (unloaded) {
        // The summary closes the golden trace, so the entries of the unload and of the end's
        // checks must have arrived before this call.
        goldenLog_.add(trace_kind::summary, goldenLog_.summary());
        goldenComplete_ = true;
    } else {
        goldenMissing_ = "the scenario's script " + why + ", so no replay prints the trace its session had";
    }
    // Flushed but not closed, unlike the golden trace, because noteLaterLife() may still append
    // its comment.
    scenario_.flush();
    golden_.close();  // what is there stays; nothing more comes
}

void serve_session::noteLaterLife(const char* comment) {
    if (laterLifeNoted_) return;
    laterLifeNoted_ = true;
    scenario_.append(comment);
    scenario_.flush();
}

void serve_session::appendLife(spill_file& life, const std::string& line, const std::vector<std::string>& commands) {
    // This array has no terminating null, so its length is passed along with it.
    const char action[] = {kActionMark, ' '};
    life.append({action, sizeof action});
    // Written as it is, so the line must not contain a line break; the commands below are escaped
    // for the same reason, and life_reader turns them back for reload() to compare.
    life.append(line);
    life.append("\n");
    const char caused[] = {kCommandMark, ' '};
    for (const std::string& command : commands) {
        writing_.assign(caused, sizeof caused);
        appendEscaped(writing_, command.data(), command.size());
        writing_ += '\n';
        life.append(writing_);
    }
    keepWritingSmall();
}

void serve_session::forgetLife() {
    life().clear();
    lifeActions_ = 0;
    if (process_) {
        // The host is copied before the process goes, so state() can still show panels and buffers
        // after an unload.
        lastHost_ = process_->host();
        process_.reset();
    }
#if defined(__GLIBC__)
    malloc_trim(0);  // what the life held goes back to the system, not only to the heap
#endif
}

// Names the most specific reason it can find: the load error, then the process's failure, then a
// problem told during the load. It relies on startProcess() having just run, and leaves the life
// file and lifeActions_ alone.
void serve_session::loadFailed(std::size_t problemsBefore) {
    const module_wire::done_answer& started = process_->started();
    std::string why;
    if (!started.loaded) {
        why = started.loadError.empty() ? std::string("the module did not load") : started.loadError;
    } else if (!process_->running()) {
        // The comparison that follows uses log_'s count and not the size of problems_, which stops
        // growing at its bound; it makes sure that the last problem belongs to this load and not
        // to an earlier one.
        why = process_->failure();
    } else if (static_cast<std::size_t>(log_.counts().problems) > problemsBefore && !problems_.empty()) {
        why = problems_.back();  // what the load itself said, e.g. that it returned null
    } else {
        why = "the script did not start";
    }
    alive_ = false;
    // Set even when the process itself still runs, so that a later reload() tries to bring the
    // session back.
    lostProcess_ = true;
    failure_ = why;
    log_.add(trace_kind::problem,
             "Load again failed: " + why + "; " +
                 (lifeActions_ == 0 ? std::string("Load again tries once more")
                                    : "the " + std::to_string(lifeActions_) +
                                          " actions of the session so far are kept, and the next Load again replays them"),
             "", false);
}

// Needs process_ to be still there, since the reason is read from it. The recording ends first,
// and the problem goes to log_ only, so the golden trace does not get it.
void serve_session::lost() {
    alive_ = false;
    lostProcess_ = true;
    failure_ = process_->failure();
    endRecording(false, "ended with its process (" + failure_ + ")");
    log_.add(trace_kind::problem, failure_ + "; Load again replays the session so far into a fresh process", "", false);
}

namespace {

std::string commandsText(const std::vector<std::string>& commands) {
    if (commands.empty()) return "nothing";
    std::string text;
    for (const std::string& command : commands) text += (text.empty() ? "" : "; ") + command;
    return text;
}

}  // namespace

// Works in three steps: start the new build beside the old one, replay the life file there while
// writing its answers to the spare life file, then either drop the new process or swap it in.
// Until the replay has succeeded, process_, currentLife_ and the recording are untouched, so a
// failure needs no undoing.
void serve_session::reload() {
    ++reloads_;
    const std::string number = "reload " + std::to_string(reloads_);
    // The held entries of the new build's process, on disk until it takes the old one's
    // place (a replay of a long life gives many).
    struct held_entries {
        bool holding = true;
        spill_file file;
    };
    // Shared with the callback, which lives on inside the new process after this method returns.
    auto held = std::make_shared<held_entries>();
    held->file.open(folder_.file("held-entries"));
    // False when the script was unloaded: there is then nothing to bring back, and the new build
    // is only checked for loading and starting.
    const bool bringBack = alive() || lostProcess_;
    auto fresh = std::make_unique<module_process>(settings_.module, [this, held](trace_entry entry) {
        if (held->holding) {
            held->file.append(module_wire::entryMessage(entry));
        } else {
            log_.add(std::move(entry));
        }
    });
    std::string why;
    const module_wire::done_answer& started = fresh->started();
    if (!started.loaded) {
        why = "the new build does not load: " + (started.loadError.empty() ? std::string("no reason given") : started.loadError);
    } else if (!fresh->running()) {
        why = "the new build's process ended as it started: " + fresh->failure();
    } else if (!started.alive) {
        why = "the new build's script did not start";
    }
    std::vector<std::string> differences;  // the first kListedDifferences of them
    std::size_t differing = 0;
    // The index flips between 0 and 1, so this is the life file not in use; life() can be read
    // while this one is written.
    spill_file& nextLife = lives_[1 - currentLife_];
    nextLife.clear();
    bool aliveAfter = started.alive;
    if (why.empty() && bringBack) {
        life_reader actions(life());
        std::string line;
        std::vector<std::string> before;
        for (std::size_t i = 0; actions.next(line, before); ++i) {
            const std::optional<module_process::action_answer> done = fresh->take(line);
            // An answer may arrive from a process that has ended right after it, so both are
            // checked.
            if (!done || !fresh->running()) {
                why = "the new build's process ended replaying action " + std::to_string(i + 1) + " (" + line +
                      "): " + fresh->failure();
                break;
            }
            if (!done->error.empty()) {
                why = "the new build's process did not take action " + std::to_string(i + 1) + " (" + line +
                      "): " + done->error;
                break;
            }
            aliveAfter = done->alive;
            if (done->commands != before) {
                // Counts every difference but keeps the text of the first ones only: with 103 of
                // them, 100 are listed and the last entry says "and 3 more".
                if (++differing <= kListedDifferences) {
                    differences.push_back("action " + std::to_string(i + 1) + " (" + line + ") now sends " +
                                          commandsText(done->commands) + " where the session had " + commandsText(before));
                }
            }
            // Stores the commands of the new build, so the next reload compares against this one
            // and does not tell the same differences again.
            appendLife(nextLife, line, done->commands);
        }
    }
    if (!why.empty()) {
        fresh.reset();  // its entries stay held, and go
        nextLife.clear();
        const std::string kept = alive() ? "the old script is kept" : "the session stays as it was";
        log_.add(trace_kind::problem, number + " of " + settings_.module.modulePath + " failed: " + why + "; " + kept, "",
                 false);
        reload_ = {{"count", reloads_}, {"ok", false}, {"text", why + "; " + kept}, {"differences", nlohmann::json::array()}};
        if (traceFile_) std::fflush(traceFile_);
        return;
    }
    std::string text;
    if (bringBack) {
        // Comes before the old process goes, because processEntry() would otherwise add that
        // script's unload to the golden trace.
        endRecording(false, "was replaced by a reload of its module");
        noteLaterLife("# The module was reloaded here; a scenario holds one script's life.\n");
        process_.reset();  // the old script's unload reaches the trace first
        text = "the new build is loaded and the " + std::to_string(lifeActions_) +
               " actions of the session so far replayed: " +
               (differing == 0 ? std::string("every command as before")
                               : std::to_string(differing) + " of them now " + (differing == 1 ? "sends" : "send") +
                                     " other commands");
        log_.add(trace_kind::action, number + " of " + settings_.module.modulePath + ": " + text);
        held->file.flush();
        line_reader heldLines(held->file.path(), held->file.size());
        for (std::string line; heldLines.next(line);) {
            module_wire::message message = module_wire::readMessage(line);
            if (message.what == module_wire::message::kind::entry) log_.add(std::move(message.entry));
        }
        held->file.clear();
        // Turned off only after the held entries have joined the trace, so that later ones, which
        // now go straight to log_, follow them.
        held->holding = false;
        process_ = std::move(fresh);
        alive_ = aliveAfter;
        lostProcess_ = false;
        failure_.clear();
        // life() still means the old file here, so it is cleared before the index flips.
        // lifeActions_ stays, as the new file holds the same number of actions.
        life().clear();
        currentLife_ = 1 - currentLife_;
        for (const std::string& difference : differences) log_.add(trace_kind::problem, number + ": " + difference, "", false);
        if (differing > differences.size()) {
            log_.add(trace_kind::problem,
                     number + ": and " + std::to_string(differing - differences.size()) + " more actions send other commands",
                     "", false);
        }
    } else {
        // Dropped while still holding, so nothing of this trial start reaches the trace.
        fresh.reset();
        text = "the new build loads; Load again starts it";
        log_.add(trace_kind::action, number + " of " + settings_.module.modulePath + ": " + text);
    }
    nlohmann::json listed = nlohmann::json::array();
    for (const std::string& difference : differences) listed.push_back(difference);
    reload_ = {{"count", reloads_}, {"ok", true}, {"text", text}, {"differences", listed}};
    if (traceFile_) std::fflush(traceFile_);
}

nlohmann::json serve_session::take(const nlohmann::json& event) { return play(readPageEvent(event), nullptr); }

// Goes over the events three times: reads them all, sends ahead what it can, then plays each in
// order and matches it with its answer. Take a set, an unreadable event, another action, a load
// and a set, with a living script: events 0 and 2 are sent ahead, and the load stops the
// collecting, so the last set is sent in its own turn.
void serve_session::takeEvents(const std::vector<nlohmann::json>& events,
                               const std::function<void(std::size_t, taken_event)>& taken) {
    std::vector<std::optional<page_event>> read(events.size());
    std::vector<std::exception_ptr> unread(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        try {
            read[i] = readPageEvent(events[i]);
        } catch (...) {
            // Held until this event's turn, so the events before it are still played and reported
            // first.
            unread[i] = std::current_exception();
        }
    }
    // Ahead go the actions that take() sends whatever the ones before them do: from the
    // first, up to a load (a fresh process) or an unload (then the script is finished);
    // with no living script, sets alone. One that needs the script goes for a living
    // script only: when one before ends it, the process skips this one, as take() would.
    std::vector<std::size_t> ahead;
    // Runs parallel to `ahead`: ahead[k] is the index of the event whose action is actions[k].
    std::vector<module_process::ahead_action> actions;
    if (process_ && process_->running()) {
        const bool living = alive();
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (!read[i]) continue;
            if (!read[i]->action) break;
            const scenario_action& action = *read[i]->action;
            const bool set = std::holds_alternative<set_action>(action);
            if (!set && !living) continue;
            ahead.push_back(i);
            actions.push_back({formatScenarioLine(action), !set});
            if (std::holds_alternative<unload_action>(action)) break;
        }
    }
    const std::size_t sent = process_ ? process_->sendAhead(actions) : 0;
    std::size_t next = 0;  // of `ahead`
    for (std::size_t i = 0; i < events.size(); ++i) {
        taken_event result;
        if (!read[i]) {
            result.failure = unread[i];
        } else {
            // sendAhead() may have sent fewer than it was given; the events past that number are
            // played the ordinary way.
            const bool wasSent = next < sent && ahead[next] == i;
            try {
                result.caused = play(*read[i], wasSent ? &actions[next].scenarioLine : nullptr);
            } catch (...) {
                result.failure = std::current_exception();
            }
            // Moves on even when play() threw, as the event has had its turn and the next answer
            // belongs to a later one.
            if (wasSent) ++next;
        }
        taken(i, std::move(result));
    }
}

nlohmann::json serve_session::play(const page_event& taken, const std::string* sentAhead) {
    // Entries are numbered by total_, so those this event causes are the ones from here on.
    const std::size_t first = total_;
    if (!taken.action) {
        if (alive()) throw event_error("the script is loaded; unload it first");
        endRecording(false, "did not start");  // a scenario holds one script's life
        // The actions of the script's life so far stay until an unload ends that life:
        // a load that fails keeps them for the next one.
        const std::size_t problemsBefore = log_.counts().problems;
        startProcess();
        if (!alive()) {
            loadFailed(problemsBefore);
        } else {
            noteLaterLife("# The script was loaded again here; a scenario holds one script's life.\n");
            // Zero after an unload, since forgetLife() lets the actions go; above zero only when
            // the last life ended in another way. The replayed actions are in the life file
            // already and are neither appended nor counted again.
            if (lifeActions_ > 0) {
                log_.add(trace_kind::action,
                         "load again: replaying the " + std::to_string(lifeActions_) + " actions of the session so far");
                life_reader actions(life());
                std::string line;
                std::vector<std::string> commands;
                while (actions.next(line, commands)) {
                    if (!process_->take(line)) {
                        lost();
                        break;
                    }
                }
            }
        }
        if (traceFile_) std::fflush(traceFile_);
        return entriesFrom(first);
    }
    const scenario_action& action = *taken.action;
    const bool unload = std::holds_alternative<unload_action>(action);
    // A set needs only a process; every other action needs a living script as well.
    if (!process_ || (!std::holds_alternative<set_action>(action) && !alive())) {
        // The answer is taken although it is not used, or the next takeSent() would return it for
        // the wrong action.
        if (sentAhead && process_) process_->takeSent();  // sent for a living script: skipped
        throw event_error("no script is loaded; load it first");
    }
    if (!process_->running()) throw event_error("the module's process has ended; load it again first");
    const std::string line = sentAhead ? *sentAhead : formatScenarioLine(action);
    const std::optional<module_process::action_answer> done = sentAhead ? process_->takeSent() : process_->take(line);
    if (done && done->skipped) {
        alive_ = false;
        throw event_error("no script is loaded; load it first");
    }
    // An action the process refused goes neither to the scenario nor to the life file, so no
    // replay meets it.
    if (done && !done->error.empty()) {
        log_.add(trace_kind::problem, "the module's process could not take " + line + ": " + done->error, "", false);
        if (traceFile_) std::fflush(traceFile_);
        return entriesFrom(first);
    }
    if (recording_) {
        // The action's line has to stand before the expectations made from its answer.
        scenario_.append(line);
        scenario_.append("\n");
    }
    if (!done || !process_->running()) {
        if (!done) {
            lost();
        } else {
            alive_ = false;
            lostProcess_ = true;
            failure_ = process_->failure();
            endRecording(false, "ended with its process (" + failure_ + ")");
        }
    } else {
        alive_ = done->alive;
        if (recording_) {
            // An action that caused a and b is followed by an expectation for a, one for b and one
            // for nothing more, so a replay that sends a third command does not match. The unload
            // gets no such closing line.
            for (const std::string& command : done->commands) recordExpectation(expect_action{command});
            if (!unload) recordExpectation(expect_none_action{});
            if (done->parent) recordExpectation(expect_reply_action{done->reply});
        }
        // Reached only when the process outlived the action. One that ended it is left out, so
        // loading again does not replay it into the same end.
        appendLife(life(), line, done->commands);
        ++lifeActions_;
    }
    if (unload && process_->running()) {
        const bool finished = process_->finish();
        // lost() ends the recording with its own reason, which makes the endRecording() below do
        // nothing in that case.
        if (!finished) lost();
        endRecording(finished, "ended with its process (" + process_->failure() + ")");
        // Last, because the lines above still ask process_ for its failure.
        forgetLife();
    }
    if (traceFile_) std::fflush(traceFile_);
    return entriesFrom(first);
}

nlohmann::json serve_session::entriesFrom(std::size_t first) const {
    nlohmann::json entries = nlohmann::json::array();
    // With entries 12 to 14 kept, asking from 10 gives those three; asking from 15 gives an empty
    // array.
    const std::size_t start = first < firstKept() ? firstKept() : first;
    for (std::size_t i = start; i < total_; ++i) entries.push_back(entryJson(kept_[i - firstKept()]));
    return entries;
}

nlohmann::json serve_session::state() const {
    // The process's copy of the host, as its latest answer left it (or the ended
    // process's, after an unload): nothing is asked of the process here.
    const nlohmann::json& host = process_ ? process_->host() : lastHost_;
    // The host is null when no process has left one, and the fields below then fall back to empty
    // lists and zero.
    const bool hostKnown = host.is_object();
    nlohmann::json panels = nlohmann::json::array();
    if (hostKnown && host.contains("panels")) {
        // Each panel is copied, so adding the description does not alter the host state kept with
        // the process.
        for (nlohmann::json panel : host["panels"]) {
            const std::string file = panel.value("file", std::string());
            // Without a slash, find_last_of gives npos, and adding one wraps to 0, so the whole
            // name is used.
            const std::string shown = file.substr(file.find_last_of('/') + 1);
            nlohmann::json description = nullptr;
            for (const panel_description& candidate : settings_.descriptions) {
                if (candidate.file == shown) description = descriptionJson(candidate);
            }
            panel["description"] = description;
            panels.push_back(panel);
        }
    }
    nlohmann::json problems = nlohmann::json::array();
    for (const std::string& problem : problems_) problems.push_back(problem);
    const trace_counts& counts = log_.counts();
    return {{"loaded", alive()},
            {"crashed", lostProcess_ ? nlohmann::json(failure_) : nlohmann::json(nullptr)},
            {"panels", panels},
            {"devices", hostKnown ? host.value("devices", nlohmann::json::array()) : nlohmann::json::array()},
            {"buffers",
             {{"out", counts.buffersOut},
              {"back", counts.buffersBack},
              {"outstanding", hostKnown ? host.value("outstanding", nlohmann::json(0)) : nlohmann::json(0)},
              {"scriptReplies", counts.scriptBuffers}}},
            {"problems", problems},
            {"problemCount", counts.problems},
            {"reload", reload_},
            {"entries", total_},
            {"firstEntry", firstKept()},
            {"memory",
             {{"keptEntries", kept_.size()},
              {"keptBytes", keptBytes_},
              {"entryBound", settings_.keptEntries},
              {"byteBound", settings_.keptBytes}}},
            {"lifeActions", lifeActions_},
            {"scenarioBytes", scenario_.size()},
            {"scenarioTrace", goldenComplete_}};
}

saved_file serve_session::scenarioFile() {
    // The caller reads the file by its path, so the buffered lines must be out before the size is
    // handed over.
    scenario_.flush();
    saved_file saved{scenario_.path(), scenario_.size(), scenario_.error()};
    return saved;
}

saved_file serve_session::scenarioTraceFile() {
    // Needs no flush, as endRecording() closed this file before the flag could be seen here.
    if (goldenComplete_) return {golden_.path(), golden_.size(), golden_.error()};
    if (!goldenMissing_.empty()) return {"", 0, goldenMissing_};
    return {"", 0,
            "the scenario's trace is complete once its script is unloaded: the unload, the end's checks and the "
            "summary are part of it"};
}

std::string serve_session::traceText() const {
    std::string text;
    if (firstKept() > 0) {
        text += "   [... the first " + std::to_string(firstKept()) + " entries are folded: the trace in memory holds " +
                "the latest " + std::to_string(settings_.keptEntries) + " entries and " +
                bytesText(settings_.keptBytes) + " of them; " +
                (traceFile_ ? "the trace file " + settings_.traceFile + " has every entry"
                            : std::string("--trace-file FILE keeps every entry")) +
                " ...]\n";
    }
    for (const trace_entry& entry : kept_) text += textLine(entry);
    return text;
}
