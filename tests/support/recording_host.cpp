/*
 * Plays the host by logging each command, finding its rule and answering with a heap buffer whose
 * address goes into one of two sets. A release moves an expected buffer from outstanding_ to
 * retired_; a release that finds no entry there only raises a count. Buffers are freed in the
 * destructor and not before, so no address is used twice in the host's lifetime and a repeated
 * release can be told from a first one.
 */
#include "recording_host.h"

#include <cstring>

recording_host::~recording_host() {
    for (char* buffer : outstanding_) delete[] buffer;
    for (char* buffer : notExpectedBack_) delete[] buffer;
    for (char* buffer : retired_) delete[] buffer;
}

void recording_host::answer(const std::string& command, std::optional<std::string> reply, bool expectsBack) {
    answerInTurn(command, {std::move(reply)});
    // The rule was just stored under this exact text, and findRule tries exact text first, so the
    // pointer is neither null nor another rule's.
    findRule(command)->expectsBack = expectsBack;
}

void recording_host::answerInTurn(const std::string& command, std::vector<std::optional<std::string>> replies) {
    for (auto& entry : rules_) {
        if (entry.first == command) {
            entry.second = rule{std::move(replies), true, 0};
            return;
        }
    }
    rules_.push_back({command, rule{std::move(replies), true, 0}});
}

recording_host::rule* recording_host::findRule(const std::string& command) {
    for (auto& entry : rules_) {
        if (entry.first == command) return &entry.second;
    }
    const std::string mnemonic = command.substr(0, 2);
    for (auto& entry : rules_) {
        if (entry.first == mnemonic) return &entry.second;
    }
    return nullptr;
}

char* recording_host::handOut(const std::string& text, bool expectsBack) {
    char* buffer = new char[text.size() + 1];
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    ++buffersOut_;
    (expectsBack ? outstanding_ : notExpectedBack_).insert(buffer);
    return buffer;
}

void* recording_host::scalarDeletingDestructor(unsigned) {
    ++destroyAttempts_;
    return this;
}

char* recording_host::notify(void* payload, int kind) {
    if (kind == NOTIFY_COMMAND) {
        const std::string command = payload ? static_cast<const char*>(payload) : "";
        commands_.push_back(command);
        calls_.push_back({kind, command, payload});
        rule* match = findRule(command);
        if (!match) return nullptr;
        // Replies A and B go out as A, B, B: once used is 2, the index stays at 1. The list must
        // hold at least one reply, as size() - 1 would wrap round on an empty one.
        const std::size_t turn = match->used < match->replies.size() ? match->used : match->replies.size() - 1;
        ++match->used;
        const std::optional<std::string>& reply = match->replies[turn];
        return reply ? handOut(*reply, match->expectsBack) : nullptr;
    }
    calls_.push_back({kind, std::string(), payload});
    if (kind == NOTIFY_RELEASE) {
        char* buffer = static_cast<char*>(payload);
        if (outstanding_.erase(buffer) == 1) {
            ++buffersBack_;
            // Poison and keep it, so a second release is seen rather than a reuse.
            std::memset(buffer, 0x5A, std::strlen(buffer));
            retired_.push_back(buffer);
        } else {
            ++foreignReleases_;
        }
    }
    return nullptr;
}

void recording_host::clear() {
    commands_.clear();
    calls_.clear();
}
