// quiet_host: a fake host that allocates nothing through operator new, so that every
// counted allocation during a call is the script's own. It keeps the last commands
// in fixed storage and answers TG and XI from fixed replies with malloc'd buffers.
#pragma once

#include <cstdlib>
#include <cstring>

#include <zorv/zorv_client_callback.h>

class quiet_host : public zorv_client_callback {
public:
    static constexpr int kKept = 8;
    static constexpr std::size_t kLength = 1024;

    quiet_host(const char* tgReply, const char* xiReply) : tgReply_(tgReply), xiReply_(xiReply) {}
    quiet_host(const quiet_host&) = delete;
    quiet_host& operator=(const quiet_host&) = delete;

    void* scalarDeletingDestructor(unsigned) override { return this; }

    char* notify(void* payload, int kind) override {
        if (kind == NOTIFY_RELEASE) {
            if (payload && payload == outstanding_) {
                std::free(outstanding_);
                outstanding_ = nullptr;
            } else {
                ++badReleases_;
            }
            return nullptr;
        }
        const char* command = static_cast<const char*>(payload);
        std::strncpy(kept_[commands_ % kKept], command, kLength - 1);
        ++commands_;
        const char* reply = std::strncmp(command, "TG ", 3) == 0   ? tgReply_
                            : std::strncmp(command, "XI ", 3) == 0 ? xiReply_
                                                                   : nullptr;
        if (!reply || outstanding_) return nullptr;
        outstanding_ = static_cast<char*>(std::malloc(std::strlen(reply) + 1));
        std::strcpy(outstanding_, reply);
        return outstanding_;
    }

    int commands() const { return commands_; }
    const char* lastCommand() const { return commands_ ? kept_[(commands_ - 1) % kKept] : ""; }
    bool replyOutstanding() const { return outstanding_ != nullptr; }
    int badReleases() const { return badReleases_; }

private:
    const char* tgReply_;
    const char* xiReply_;
    char* outstanding_ = nullptr;
    char kept_[kKept][kLength] = {};
    int commands_ = 0;
    int badReleases_ = 0;
};
