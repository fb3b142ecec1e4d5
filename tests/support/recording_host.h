// recording_host: a fake host for tests. It records every call the script makes into
// it, answers commands from a table of replies, and keeps account of every reply
// buffer it hands out and gets back.
//
// Replies are matched by exact command text first, then by the command's two-letter
// mnemonic; an unmatched command gets null. A reply is a fresh buffer of its length + 1
// bytes, owned by the host until the script hands it back with NOTIFY_RELEASE. With
// `expectsBack` false (PS, say) a buffer must never come back.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <zorv/zorv_client_callback.h>

class recording_host : public zorv_client_callback {
public:
    struct call {
        int kind;
        std::string text;  // the command for NOTIFY_COMMAND; empty for other kinds
        const void* payload;
    };

    recording_host() = default;
    recording_host(const recording_host&) = delete;
    recording_host& operator=(const recording_host&) = delete;
    ~recording_host();

    // Answers the command `command` (exact text, or a two-letter mnemonic) with `reply`;
    // std::nullopt answers null. Later rules for the same key replace earlier ones.
    void answer(const std::string& command, std::optional<std::string> reply, bool expectsBack = true);
    // Answers the commands matching `command` with `replies` in turn, then the last again.
    void answerInTurn(const std::string& command, std::vector<std::optional<std::string>> replies);

    void* scalarDeletingDestructor(unsigned flags) override;
    char* notify(void* payload, int kind) override;

    const std::vector<std::string>& commands() const { return commands_; }
    const std::vector<call>& calls() const { return calls_; }
    void clear();

    int buffersOut() const { return buffersOut_; }
    int buffersBack() const { return buffersBack_; }
    // Buffers handed out that are expected back and have not come back yet.
    std::size_t outstanding() const { return outstanding_.size(); }
    // Releases of pointers that were never handed out, already back, or not expected.
    int foreignReleases() const { return foreignReleases_; }
    // Times the script tried to destroy the host, which it must never do.
    int destroyAttempts() const { return destroyAttempts_; }

private:
    struct rule {
        std::vector<std::optional<std::string>> replies;
        bool expectsBack;
        std::size_t used;
    };
    rule* findRule(const std::string& command);
    char* handOut(const std::string& text, bool expectsBack);

    std::vector<std::pair<std::string, rule>> rules_;
    std::vector<std::string> commands_;
    std::vector<call> calls_;
    std::set<char*> outstanding_;
    std::set<char*> notExpectedBack_;
    std::vector<char*> retired_;
    int buffersOut_ = 0;
    int buffersBack_ = 0;
    int foreignReleases_ = 0;
    int destroyAttempts_ = 0;
};
