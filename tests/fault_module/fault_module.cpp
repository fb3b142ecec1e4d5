// A script module for tests of failures across the module boundary. Its global
// operator new fails the N-th allocation once armed, so that std::bad_alloc is thrown
// inside the framework (the parse of a command path, a reply buffer) and has to cross
// into the host.
//
//   notify((void*)N, NOTIFY_INTEGER): arm; the N-th allocation from now fails once.
//   notify((void*)0, NOTIFY_INTEGER): disarm.
//   notify(path, NOTIFY_PARENT): the reply is "reply:" followed by the path's name;
//   for the path "live", the number of the module's blocks alive before the reply.
#include <cstdlib>
#include <new>

#include <zorv/zorv_script_helper.h>

namespace {

long allocationsUntilFailure = 0;  // 0: never fail
int liveBlocks = 0;

void* allocate(std::size_t size) {
    if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) throw std::bad_alloc();
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    ++liveBlocks;
    return block;
}

void release(void* block) noexcept {
    if (block) --liveBlocks;
    std::free(block);
}

class fault_script : public zorv_script_helper {
public:
    using zorv_script_helper::zorv_script_helper;

    void onControlEvent(control_notify&) override {}
    int onStatusEvent(status_notify&) override { return 0; }
    zorv_string onParentCommand(parent_notify& event) override {
        const zorv_string name(event.path().name);
        if (name == "live") return zorv_string(liveBlocks, 0, 0, 10);
        return "reply:" + name;
    }
    void onIntegerEvent(int& value) override { allocationsUntilFailure = value; }
    void onPointerEvent(void*) override {}
};

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }

extern "C" ZORV_MODULE_EXPORT zorv_client_callback* load_zorv_client_script(zorv_client_callback* host, const char* path) {
    return new fault_script(host, path);
}
