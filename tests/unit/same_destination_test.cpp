/*
 * Checks that same_destination recognises two descriptors that lead to the same pipe, terminal or
 * file, however each was opened, and tells different ones apart. The test opens pairs of every
 * kind, lists them in a table with the expected answer, and asks about each pair in both orders.
 */
#include "calibrator/same_destination.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace ostrevan {
namespace {

// Descriptors the test opens, closed when it ends.
struct Descriptors {
    std::vector<int> open;
    // Runs on an early return from a failed ASSERT too, so no descriptor outlives the test.
    ~Descriptors() {
        for (const int fd : open) {
            ::close(fd);
        }
    }
    int add(int fd) {
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_GE(fd, 0);
        open.push_back(fd);
        return fd;
    }
};

TEST(SameDestination, TheSameFilePipeOrTerminalThroughAnyDescriptionButNotAReadOnlyPlaceholder) {
    Descriptors fds;
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    fds.add(pipe_ends[0]);
    const int pipe_write = fds.add(pipe_ends[1]);
    int other_pipe[2];
    ASSERT_EQ(::pipe(other_pipe), 0);
    fds.add(other_pipe[0]);
    fds.add(other_pipe[1]);
    int controller = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
    fds.add(controller);
    fds.add(terminal);
    int other_controller = -1;
    int other_terminal = -1;
    ASSERT_EQ(::openpty(&other_controller, &other_terminal, nullptr, nullptr, nullptr), 0);
    fds.add(other_controller);
    fds.add(other_terminal);
    // A second description of the same terminal, opened by its path. O_NOCTTY keeps it from
    // becoming the controlling terminal of the test process.
    const int terminal_again = fds.add(::open(ptsname(controller), O_WRONLY | O_NOCTTY));
    char file_name[] = "/tmp/ostrevan-same-destination-XXXXXX";
    // mkstemp replaces the X characters in place, so the array must be writable, and the second
    // open has to come before the name is unlinked.
    const int file = fds.add(::mkstemp(file_name));
    const int file_again = fds.add(::open(file_name, O_WRONLY | O_APPEND));
    ::unlink(file_name);
    // Both open the same device and differ only in access mode, so the mode alone must decide the
    // answer.
    const int null_read_only = fds.add(::open("/dev/null", O_RDONLY));
    const int null_writable = fds.add(::open("/dev/null", O_WRONLY));

    const struct {
        const char* what;
        int a;
        int b;
        bool same;
    } cases[] = {
        {"a pipe and its duplicate", pipe_write, fds.add(::dup(pipe_write)), true},
        {"two pipes", pipe_write, other_pipe[1], false},
        {"a terminal and the same terminal opened again", terminal, terminal_again, true},
        {"two terminals", terminal, other_terminal, false},
        {"a file and the same file opened again", file, file_again, true},
        {"two files", file, pipe_write, false},
        {"a read-only placeholder and the same device writable", null_read_only, null_writable, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_destination(c.a, c.b), c.same) << c.what;
        // The answer must not depend on the order, so the read-only descriptor is tried on either
        // side.
        EXPECT_EQ(same_destination(c.b, c.a), c.same) << c.what << ", the other way round";
    }
}

}  // namespace
}  // namespace ostrevan
