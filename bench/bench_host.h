// The smallest host: it takes every command, answers TG with a fixed short reply
// (freed when handed back) and everything else with null.
#pragma once

#include <cstdlib>
#include <cstring>

#include <zorv/zorv_client_callback.h>

class bench_host : public zorv_client_callback {
public:
    explicit bench_host(const char* tgReply = nullptr, const char* xiReply = nullptr)
        : tgReply_(tgReply), xiReply_(xiReply) {}
#if !ZORV_MSVC_TABLE
    void* scalarDeletingDestructor(unsigned) override { return this; }
#endif
    char* notify(void* payload, int kind) override {
        if (kind == NOTIFY_RELEASE) {
            std::free(payload);
            return nullptr;
        }
        const char* command = static_cast<const char*>(payload);
        lastLength = std::strlen(command);
        const char* reply = command[0] == 'T' && command[1] == 'G' ? tgReply_ : command[0] == 'X' ? xiReply_ : nullptr;
        if (!reply) return nullptr;
        // A host's own buffer, from its own heap: not counted as the module's.
        const std::size_t length = std::strlen(reply);
        char* buffer = static_cast<char*>(std::malloc(length + 1));
        std::memcpy(buffer, reply, length + 1);
        return buffer;
    }
    std::size_t lastLength = 0;

private:
    const char* tgReply_;
    const char* xiReply_;
};
