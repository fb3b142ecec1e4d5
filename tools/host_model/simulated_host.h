// simulated_host: the host's callback object. It executes the script's commands on a
// host_state, answers TG, XI and PS from that state, and keeps account of every
// reply buffer: each is a fresh allocation of length + 1 bytes that must come back
// exactly once (PS replies must never come back). Everything goes into the trace;
// breaches of the contract are problems there, and so are commands that a host would
// take but that cannot be what the script meant: TG, TP and XI for a panel that no PS
// has shown, and for a control that the panel's description (when given) lacks. It marks where each action begins, so
// that the commands of the latest action are known in one place. notify lets no exception out into
// the module that called it (a module of another ABI could not unwind it): a failure
// of the host's own is a problem too.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host_state.h"
#include "panel_controls.h"
#include "trace.h"
#include <zorv/zorv_client_callback.h>

class simulated_host : public zorv_client_callback {
public:
    explicit simulated_host(trace& log) : log_(log) {}
    simulated_host(const simulated_host&) = delete;
    simulated_host& operator=(const simulated_host&) = delete;
#if ZORV_MSVC_TABLE
    ~simulated_host() override;
#else
    ~simulated_host();
    void* scalarDeletingDestructor(unsigned flags) override;
#endif
    char* notify(void* payload, int kind) noexcept override;

    host_state& state() { return state_; }
    // The panels whose controls are known: a control that a shown panel's description
    // lacks is a problem when a command names it.
    void describePanels(std::vector<panel_description> descriptions) { descriptions_ = std::move(descriptions); }
    // Every command the script sent, in order; with keepOnlyActionCommands(), those of
    // the latest action only, so that a long session holds no more than one action.
    const std::vector<std::string>& commands() const { return commands_; }
    void keepOnlyActionCommands() { onlyAction_ = true; }
    // An action of the host begins: what follows are its commands.
    void beginAction() {
        if (onlyAction_) {
            // Their strings are used again for the next action's commands.
            for (std::string& command : commands_) spareCommands_.push_back(std::move(command));
            commands_.clear();
        }
        actionStart_ = commands_.size();
        actionProblems_.clear();
        pressed_.reset();
    }
    // The action is a press of `control` on `panel`: a problem of the alarm actions that
    // its buttons start is named by its cause.
    void pressing(std::string panel, std::string control) { pressed_ = {std::move(panel), std::move(control)}; }
    // (The alarm actions, AckAll and ActionAll with alarm handling on, list panel 1's
    // alarm controls with XI '1' 'alm_' whatever panel their button is on.)
    // The commands sent since the latest beginAction(), in order.
    std::vector<std::string> actionCommands() const;
    // The problems seen since the latest beginAction(), in order.
    const std::vector<std::string>& actionProblems() const { return actionProblems_; }

    // The host answers the next `command` (TG or XI) the script sends with `reply`, or
    // null, instead of from its state: a recorded host's answer, set ahead of the event
    // that asks. Each answer is used once, in the order given.
    void answerNext(const std::string& command, const std::optional<std::string>& reply);

    int asCount() const { return asCount_; }
    // Replies to TG and XI not handed back yet.
    std::size_t outstanding() const;
    // The commands whose replies those are, in the order they were sent.
    std::vector<std::string> outstandingCommands() const;
    int malformedCommands() const { return malformed_; }
    int badReleases() const { return badReleases_; }
    // Set once the script object has been destroyed; anything after that is a breach.
    void markDestroyed() { destroyed_ = true; }
    // The problems of a session at its end: AS not sent exactly once, replies not
    // handed back (named by the commands they answered).
    void checkTheEnd();
    void problem(const std::string& what);

private:
    char* take(void* payload, int kind);
    // Problems of a well-formed command's panel and control.
    void checkAddress(const std::string& text, const host_command& command);

    struct buffer_record {
        int number;
        bool expectedBack;
        std::string command;
    };

    trace& log_;
    host_state state_;
    std::vector<panel_description> descriptions_;
    std::vector<std::string> commands_;
    std::size_t actionStart_ = 0;
    std::vector<std::string> actionProblems_;
    struct recorded_answer {
        std::string command;
        std::optional<std::string> reply;
    };
    std::vector<recorded_answer> answers_;
    std::vector<recorded_answer> spareAnswers_;  // used ones, whose room the next answers take
    std::map<char*, buffer_record> outstanding_;
    // Keeps a reply in outstanding_, in the room of the latest one handed back if any.
    void keepOutstanding(char* reply, int number, bool expectedBack, const std::string& command);
    // The buffer of `found` is back: its record leaves outstanding_ (kept for the next
    // reply) and the buffer is retired.
    void release(std::map<char*, buffer_record>::iterator found);
    std::map<char*, buffer_record>::node_type spareRecord_;
    // The latest commands parsed, with their texts: a session sends the same few
    // commands again and again, and a text parses to the same command every time.
    struct parsed_text {
        std::string text;
        host_command command;
        bool filled = false;
    };
    std::array<parsed_text, 4> parsed_;
    std::size_t nextParsed_ = 0;
    // The parse of `text`, from parsed_ or made there (in the place of the oldest).
    const host_command& parsed(const std::string& text);
    // Kept from command to command, so that their room is used again: the trace entry
    // of a command or hand-back, and (with keepOnlyActionCommands) the texts of the
    // latest action's commands.
    trace_entry entry_{trace_kind::command, "", ""};
    std::vector<std::string> spareCommands_;
    // Buffers handed back (with their sizes), kept (poisoned) so that a second release
    // is seen; the oldest go once there are kRetiredKept of them or kRetiredBytes, so
    // that memory stays bounded however long the replies are.
    std::deque<std::pair<char*, std::size_t>> retired_;
    std::size_t retiredBytes_ = 0;
    bool onlyAction_ = false;
    void retire(char* buffer);
    int nextBuffer_ = 1;
    int asCount_ = 0;
    int malformed_ = 0;
    int badReleases_ = 0;
    bool destroyed_ = false;
    std::optional<std::pair<std::string, std::string>> pressed_;  // (panel, control) of the press taken
};
