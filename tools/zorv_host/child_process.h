// child_process: this very program (or another build of it) started again as a fresh
// process, never a fork of this one, with the arguments given: its standard input and
// output on pipes that the parent holds, its standard error the parent's own (NUL on
// Windows when the parent has none). The child inherits no other descriptor or handle
// of the parent's (a server's sockets among them). On Windows the child is in a job
// that ends it when this program ends, however it ends; a POSIX child sees the end of
// its input then. One thread at a time uses an object; its destructor closes the
// child's input, gives the child half a second to end, and then ends it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct child_exit {
    bool signalled = false;  // POSIX: ended by the signal `signal`
    int signal = 0;
    std::uint32_t code = 0;  // the exit status; on Windows the exit code (an exception code for a crash)
};

// How a child ended, in words: "SIGSEGV", "exit status 3"; on Windows "access
// violation, 0xC0000005", "abort, exit code 3", "exit code 1".
std::string describeExit(const child_exit& exit);

// This program's own file, wherever it was started from (argv[0] may lack the folder
// or the .exe); empty when the system does not say.
std::string thisProgram();

class child_process {
public:
    enum class read_result { got, quiet, closed };

    // Starts `program` (empty: thisProgram()) with `arguments` (argv[1] on). started()
    // says whether it runs.
    child_process(const std::string& program, const std::vector<std::string>& arguments);
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    bool started() const { return started_; }
    // Why it did not start, e.g. "cannot start /x/zorv-host (error 2)".
    const std::string& startError() const { return startError_; }

    // Writes all of `bytes` to the child's input; false when the child no longer reads.
    bool send(const std::string& bytes);
    void closeInput();
    // Appends to `out` what the child wrote, waiting at most `wait` for it: got, quiet
    // (nothing came in time) or closed (the child closed its output or ended).
    read_result read(std::string& out, std::chrono::milliseconds wait);
    // Waits at most `wait` for the child to end; none while it still runs.
    std::optional<child_exit> waitForExit(std::chrono::milliseconds wait);
    // Ends the child at once (if it still runs) and collects it.
    void end();
    // The child's process id; 0 when it did not start. Held until this object goes, on
    // Windows (the process's handle keeps the id from another process until then).
    unsigned long id() const;

private:
    bool started_ = false;
    std::string startError_;
    std::optional<child_exit> exit_;
#if defined(_WIN32)
    void* process_ = nullptr;
    void* job_ = nullptr;  // ends the child when this program ends
    void* toChild_ = nullptr;
    void* fromChild_ = nullptr;
    // What the child writes, read on a thread of its own as it comes (an anonymous
    // pipe cannot be waited on with a time-out), for read() to wait for without polling.
    struct output_reader;
    std::unique_ptr<output_reader> output_;
#else
    int pid_ = 0;
    int toChild_ = -1;
    int fromChild_ = -1;
#endif
};
