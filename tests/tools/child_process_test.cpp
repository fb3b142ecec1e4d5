// child_process: a fresh process with pipes for its input and output and nothing else
// of the parent's, and its end named as zorv-host's messages name it. Driven here with
// the system's shell (POSIX) in place of zorv-host itself.
#include "child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

// Gathers output until the pipe closes or the time is up. Running out of time is no failure here:
// the caller gets what has come so far, and its own comparison fails. The last read may overrun
// the deadline by up to 100 ms.
std::string readAll(child_process& child, std::chrono::milliseconds within = 10s) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline &&
           child.read(out, 100ms) != child_process::read_result::closed) {
    }
    return out;
}

TEST(ChildProcess, TakesItsInputAndGivesItsOutputOverThePipes) {
    child_process child("/bin/sh", {"-c", "read line; echo \"got $line\""});
    ASSERT_TRUE(child.started()) << child.startError();
    ASSERT_TRUE(child.send("hello\n"));
    EXPECT_EQ(readAll(child), "got hello\n");
    const std::optional<child_exit> exit = child.waitForExit(10s);
    ASSERT_TRUE(exit);
    EXPECT_EQ(describeExit(*exit), "exit status 0");
}

TEST(ChildProcess, InheritsNoDescriptorButItsStandardOnes) {
    const int open = ::open("/dev/null", O_RDONLY);  // without O_CLOEXEC: a fork would hand it on
    // 0, 1 and 2 are the standard descriptors, which the child has anyway; only a number from 3 up
    // would show in the listing as inherited.
    ASSERT_GE(open, 3);
    // The shell puts its own process id in place of $$. Since ls writes to a pipe, it lists one
    // name per line.
    child_process child("/bin/sh", {"-c", "ls /proc/$$/fd"});
    ASSERT_TRUE(child.started()) << child.startError();
    const std::string listed = readAll(child);
    ::close(open);
    EXPECT_EQ(listed, "0\n1\n2\n") << "descriptors of the child: " << listed;
}

// The name goes to GoogleTest unchanged, so it may hold only letters, digits and underscores.
struct ending_row {
    const char* name;
    const char* script;
    const char* described;
};

void PrintTo(const ending_row& row, std::ostream* out) { *out << row.name; }

class ChildEnding : public ::testing::TestWithParam<ending_row> {};

TEST_P(ChildEnding, IsNamedByItsSignalOrStatus) {
    child_process child("/bin/sh", {"-c", GetParam().script});
    ASSERT_TRUE(child.started()) << child.startError();
    // Reading to the end first means the script has let go of its output, so the wait below has
    // little left to wait for.
    readAll(child);
    const std::optional<child_exit> exit = child.waitForExit(10s);
    ASSERT_TRUE(exit);
    EXPECT_EQ(describeExit(*exit), GetParam().described);
}

// In the scripts $$ is the shell itself, so the signal ends the very process being watched.
// SIGUSR1 is number 10 on common Linux platforms and is expected as a bare number, unlike the two
// crash signals.
INSTANTIATE_TEST_SUITE_P(Endings, ChildEnding,
                         ::testing::Values(ending_row{"an_exit_status", "exit 3", "exit status 3"},
                                           ending_row{"a_crash", "kill -SEGV $$", "SIGSEGV"},
                                           ending_row{"an_abort", "kill -ABRT $$", "SIGABRT"},
                                           ending_row{"an_unnamed_signal", "kill -USR1 $$", "signal 10"}),
                         [](const ::testing::TestParamInfo<ending_row>& row) { return row.param.name; });

TEST(ChildProcess, OneThatHangsIsEndedAndSaysSo) {
    // exec turns the shell into sleep, so there is one process to end and no grandchild left
    // holding the pipes.
    child_process child("/bin/sh", {"-c", "exec sleep 60"});
    ASSERT_TRUE(child.started()) << child.startError();
    std::string nothing;
    EXPECT_EQ(child.read(nothing, 50ms), child_process::read_result::quiet);
    // A wait that times out gives an empty result and leaves the child running for end() to stop.
    EXPECT_FALSE(child.waitForExit(50ms));
    child.end();
    // With 0 ms to wait, this passes only if the child's end can already be collected when end()
    // returns.
    const std::optional<child_exit> exit = child.waitForExit(0ms);
    ASSERT_TRUE(exit);
    EXPECT_EQ(describeExit(*exit), "SIGKILL");
}

TEST(ChildProcess, AProgramThatIsNotThereIsNamed) {
    child_process child("/nonexistent/zorv-host", {"serve"});
    EXPECT_FALSE(child.started());
    // Error 2 is ENOENT, no such file. The failure has to be known as soon as the constructor
    // returns.
    EXPECT_EQ(child.startError(), "cannot start /nonexistent/zorv-host (error 2)");
}

}  // namespace
