/*
 * Tests the queue that holds report lines and the writer that sends them to a descriptor. The
 * ReportQueue tests drive write_waiting with a ScriptedOutput, so partial writes, interruptions
 * and errors happen at exact points and every attempt can be inspected. The ReportWriter tests use
 * a real pipe, a pseudo-terminal and /dev/full to show that a full output delays lines without
 * losing them and that a failing one is reported once.
 */
#include "calibrator/report_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace ostrevan {
namespace {

// An output that follows a script: each write takes at most the next number of bytes, or fails
// with the next error; after the script every write takes everything.
struct ScriptedOutput {
    // One answer to a write. A nonzero error wins: the call then takes nothing, whatever take
    // says.
    struct Step {
        std::size_t take;
        int error;
    };
    explicit ScriptedOutput(std::vector<Step> steps) : script(std::move(steps)) {}

    std::vector<Step> script;
    // Index of the step that answers the next call; it carries over from one write_waiting to the
    // next.
    std::size_t next = 0;
    std::string received;
    std::vector<std::string> writes;  // what each call was offered

    WriteOutcome operator()(std::string_view bytes) {
        // Recorded before the step is looked up, so attempts that fail show up in writes as well.
        writes.emplace_back(bytes);
        const Step step = next < script.size() ? script[next++] : Step{bytes.size(), 0};
        if (step.error != 0) {
            return {0, step.error};
        }
        // A step may allow more bytes than the call offers.
        const std::size_t taken = std::min(step.take, bytes.size());
        received.append(bytes.substr(0, taken));
        return {taken, 0};
    }
};

TEST(ReportQueue, PartialWritesGoOnWhereTheyStoppedAndEachWriteHoldsOneLine) {
    ReportQueue queue;
    queue.push("first\n");
    queue.push("second\n");
    // The first write takes "fi", the second is interrupted, so "rst\n" is offered again; 3 bytes
    // of it go out and leave "\n". The script is then used up and the rest passes whole.
    ScriptedOutput output({{2, 0}, {0, EINTR}, {3, 0}});
    // std::ref makes the queue call this very object, so that received and writes can be read
    // afterwards.
    EXPECT_EQ(queue.write_waiting(std::ref(output)), 0);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(output.received, "first\nsecond\n");
    EXPECT_EQ(output.writes, (std::vector<std::string>{"first\n", "rst\n", "rst\n", "\n", "second\n"}));
}

TEST(ReportQueue, AnOutputThatWouldWaitKeepsTheLinesInOrderUntilItTakesMore) {
    ReportQueue queue;
    queue.push("one\n");
    queue.push("two\n");
    // The first call sends "one\n" and "tw" and ends at the first EAGAIN, the second call ends at
    // once at the other EAGAIN, and the third finds the script used up and sends everything.
    ScriptedOutput output({{4, 0}, {2, 0}, {0, EAGAIN}, {0, EAGAIN}});
    EXPECT_EQ(queue.write_waiting(std::ref(output)), 0) << "waiting is no failure";
    EXPECT_FALSE(queue.empty());
    EXPECT_EQ(output.received, "one\ntw");
    queue.push("three\n");  // behind what waits, never ahead of it
    EXPECT_EQ(queue.write_waiting(std::ref(output)), 0);
    EXPECT_FALSE(queue.empty()) << "still full";
    EXPECT_EQ(queue.write_waiting(std::ref(output)), 0);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(output.received, "one\ntwo\nthree\n");
}

TEST(ReportQueue, AFailingLineIsDroppedTheNextIsTriedAndTheFirstFailureIsReturned) {
    ReportQueue queue;
    for (const char* line : {"a\n", "bb\n", "c\n", "d\n"}) {
        queue.push(line);
    }
    // "bb" fails after its first byte went out, "c" fails too.
    ScriptedOutput output({{2, 0}, {1, 0}, {0, EPIPE}, {0, ENOSPC}});
    // "a\n" goes out whole. One byte of "bb\n" is taken before EPIPE drops the rest, "c\n" is
    // dropped by ENOSPC, and "d\n" meets the end of the script. The later ENOSPC does not replace
    // EPIPE as the result.
    EXPECT_EQ(queue.write_waiting(std::ref(output)), EPIPE);
    EXPECT_TRUE(queue.empty());
    // The single "b" cannot be taken back, so it ends up in front of the next line that succeeds.
    EXPECT_EQ(output.received, "a\nbd\n");
}

// Needs a non-blocking descriptor: the read that finds nothing then fails and ends the loop.
std::string read_available(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

void set_non_blocking(int fd) {
    // Adds O_NONBLOCK to the flags already set. Only the read end gets it, so the later checks of
    // the write end see just what the writer does to it.
    ASSERT_EQ(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
}

// A pipe shrunk to 4 KiB and a pseudo-terminal, both unread: the writer never waits for them,
// the inherited descriptor stays as it was (blocking, as the user's shell expects it), and once
// the reader resumes every line arrives whole and in order.
TEST(ReportWriter, NeverWaitsForAFullOutputAndLeavesTheDescriptorBlocking) {
    struct Output {
        const char* what;
        int write_end;
        int read_end;
    };
    std::vector<Output> outputs;
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    // The kernel may round the size up, and the call returns the size it chose.
    ASSERT_GE(::fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096), 4096);
    outputs.push_back({"a pipe", pipe_ends[1], pipe_ends[0]});
    int terminal = -1;
    int controller = -1;
    termios raw;  // no newline translation
    ::cfmakeraw(&raw);
    ASSERT_EQ(::openpty(&controller, &terminal, nullptr, &raw, nullptr), 0);
    outputs.push_back({"a terminal", terminal, controller});

    const std::string line(99, 'x');
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.what);
        set_non_blocking(output.read_end);
        std::string expected;
        std::string received;
        {
            // The second descriptor receives the message about a failing output. The block around
            // the writer ends its life before the last read and the last flag check.
            ReportWriter writer(output.write_end, STDERR_FILENO);
            int written = 0;
            while (!writer.waiting()) {
                // Without this limit an output that never fills would keep the loop running
                // forever.
                ASSERT_LT(written, 100000) << "the output never filled up";
                const std::string numbered = std::to_string(written++) + line;
                writer(numbered);
                expected += numbered + "\n";
            }
            // The flag must be clear even now, while the writer holds a line that did not fit.
            EXPECT_EQ(::fcntl(output.write_end, F_GETFL) & O_NONBLOCK, 0);
            for (int more = 0; more < 50; ++more) {
                writer("late " + std::to_string(more));
                expected += "late " + std::to_string(more) + "\n";
            }
            // Each round empties the output first, then lets the writer fill it again.
            while (writer.waiting()) {
                received += read_available(output.read_end);
                writer.write_waiting();
            }
        }
        // Fetches what the final write_waiting sent after the last read.
        received += read_available(output.read_end);
        EXPECT_EQ(received, expected);
        EXPECT_EQ(::fcntl(output.write_end, F_GETFL) & O_NONBLOCK, 0);
        ::close(output.write_end);
        ::close(output.read_end);
    }
}

// Blocks until end of file, so the caller must have closed every write end of the pipe before.
std::string read_all(int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

TEST(ReportWriter, WritesEachLineAndReportsAFailingOutputOnce) {
    // Stands in for standard error so that the message can be read back.
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    {
        ReportWriter writer(full, errors[1]);
        writer("first");
        writer("second");
    }
    ::close(full);
    ::close(errors[1]);
    // Ends only because the writer and errors[1] are both gone by now.
    const std::string reported = read_all(errors[0]);
    ::close(errors[0]);
    EXPECT_NE(reported.find("cannot write the report"), std::string::npos) << reported;
    // The first newline is also the last character, so there is exactly one line although two
    // writes failed.
    EXPECT_EQ(reported.find('\n'), reported.size() - 1) << "one report, not one per line: " << reported;

    int lines[2];
    ASSERT_EQ(::pipe(lines), 0);
    {
        // The writer holds a description of the pipe of its own while it lives.
        ReportWriter writer(lines[1], STDERR_FILENO);
        writer("a line");
        // Must come out as a bare newline, the second one in the text expected below.
        writer("");
    }
    ::close(lines[1]);
    EXPECT_EQ(read_all(lines[0]), "a line\n\n");
    ::close(lines[0]);
}

}  // namespace
}  // namespace ostrevan
