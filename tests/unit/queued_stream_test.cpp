/*
 * Runs QueuedStream against real descriptors: a small pipe, a pseudo-terminal and /dev/full. One
 * test fills an output nobody reads until lines start to wait, then takes turns between reading
 * and write_waiting until the queue is empty. The other covers an output that fails and lines that
 * go straight through. What arrives at the read end is compared with the text handed in, which
 * proves both order and completeness.
 */
#include "calibrator/queued_stream.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace ostrevan {
namespace {

// Returns what is there now. The descriptor has to be non-blocking, so that an empty output ends
// the loop with an error instead of stopping the test.
std::string read_available(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

void set_non_blocking(int fd) {
    // The old flags are read first so that only O_NONBLOCK is added. The flag belongs to the open
    // file description, and the read end has its own, so the write end under test stays blocking.
    ASSERT_EQ(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
}

// A pipe shrunk to 4 KiB and a pseudo-terminal, both unread: the stream never waits for them,
// the inherited descriptor stays as it was (blocking, as the user's shell expects it), and once
// the reader resumes every line arrives whole and in order.
TEST(QueuedStream, NeverWaitsForAFullOutputAndLeavesTheDescriptorBlocking) {
    struct Output {
        const char* what;
        int write_end;
        int read_end;
    };
    std::vector<Output> outputs;
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    // fcntl returns the capacity really set, which may be more than was asked for, hence the
    // comparison with at least 4096.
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
            QueuedStream stream(output.write_end);
            int written = 0;
            while (!stream.waiting()) {
                // Turns an output that never fills into a failure instead of an endless loop. At
                // 101 or 102 bytes a line, a 4096-byte pipe is full after about 40 lines.
                ASSERT_LT(written, 100000) << "the output never filled up";
                const std::string numbered = std::to_string(written++) + line;
                stream.write_line(numbered);
                expected += numbered + "\n";
            }
            // Checked while lines are waiting, and again below once the stream is gone.
            EXPECT_EQ(::fcntl(output.write_end, F_GETFL) & O_NONBLOCK, 0);
            for (int more = 0; more < 50; ++more) {
                stream.write_line("late " + std::to_string(more));
                expected += "late " + std::to_string(more) + "\n";
            }
            // The loop above stopped at the first line that had to wait, so that one plus the 50
            // late ones remain.
            EXPECT_EQ(stream.waiting(LineKind::report), 51u) << "the line that did not fit and the late ones";
            while (stream.waiting()) {
                // Reading comes first because it makes the room that write_waiting needs.
                received += read_available(output.read_end);
                stream.write_waiting();
            }
        }
        // What the last write_waiting passed on has not been read yet.
        received += read_available(output.read_end);
        EXPECT_EQ(received, expected);
        EXPECT_EQ(::fcntl(output.write_end, F_GETFL) & O_NONBLOCK, 0);
        ::close(output.write_end);
        ::close(output.read_end);
    }
}

// Reads until end of file, which a pipe reports only after every descriptor of its write end is
// closed.
std::string read_all(int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

TEST(QueuedStream, WritesEachLineAndTellsAFailingOutputOnce) {
    // Every write to /dev/full fails with ENOSPC, so both lines below fail but only one failure
    // may be told.
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    std::vector<int> failures;
    {
        QueuedStream stream(full, [&failures](int error_number) { failures.push_back(error_number); });
        stream.write_line("first");
        stream.write_line("second");
        EXPECT_FALSE(stream.waiting()) << "a failing line is dropped";
    }
    ::close(full);
    EXPECT_EQ(failures, std::vector<int>{ENOSPC});

    int lines[2];
    ASSERT_EQ(::pipe(lines), 0);
    {
        // The stream holds a description of the pipe of its own while it lives.
        QueuedStream stream(lines[1]);
        stream.write_line("a line");
        // An empty line still puts out its newline.
        stream.write_line("");
    }
    ::close(lines[1]);
    EXPECT_EQ(read_all(lines[0]), "a line\n\n");
    ::close(lines[0]);
}

}  // namespace
}  // namespace ostrevan
