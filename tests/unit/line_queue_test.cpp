/*
 * Drives a queue of output lines against a scripted output that can take part of a line, be
 * interrupted, be full or fail. The queue hands over what is left of its front line until the
 * output would wait or nothing is left, and a later write_waiting resumes from there. The output
 * records both what it was offered and what it took, so the tests can see retries as well as the
 * resulting bytes.
 */
#include "calibrator/line_queue.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace ostrevan {
namespace {

// An output that follows a script: each write takes at most the next number of bytes, or fails
// with the next error; after the script every write takes everything.
struct ScriptedOutput {
    struct Step {
        std::size_t take;
        int error;
    };
    explicit ScriptedOutput(std::vector<Step> steps) : script(std::move(steps)) {}

    std::vector<Step> script;
    std::size_t next = 0;
    std::string received;
    std::vector<std::string> writes;  // what each call was offered

    WriteOutcome operator()(std::string_view bytes) {
        writes.emplace_back(bytes);
        // Once the script is used up, the step takes the whole offer, so a test need script only
        // the calls that matter.
        const Step step = next < script.size() ? script[next++] : Step{bytes.size(), 0};
        if (step.error != 0) {
            return {0, step.error};
        }
        const std::size_t taken = std::min(step.take, bytes.size());
        received.append(bytes.substr(0, taken));
        return {taken, 0};
    }
};

TEST(LineQueue, PartialWritesGoOnWhereTheyStoppedAndEachWriteHoldsOneLine) {
    LineQueue queue;
    queue.push("first\n");
    queue.push("second\n");
    // "first\n" loses 2 bytes, "rst\n" is interrupted and offered again unchanged, then loses 3,
    // which leaves "\n". "second\n" is offered only after that, in a call of its own.
    ScriptedOutput output({{2, 0}, {0, EINTR}, {3, 0}});
    // std::ref makes the queue call this very object, so its records can be read afterwards and
    // its script goes on in a later call.
    EXPECT_EQ(queue.write_waiting(std::ref(output)), 0);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(output.received, "first\nsecond\n");
    EXPECT_EQ(output.writes, (std::vector<std::string>{"first\n", "rst\n", "rst\n", "\n", "second\n"}));
}

TEST(LineQueue, AnOutputThatWouldWaitKeepsTheLinesInOrderUntilItTakesMore) {
    LineQueue queue;
    queue.push("one\n");
    queue.push("two\n");
    // The first write_waiting uses three steps and stops with "o\n" left over. The second meets
    // the other EAGAIN at once, and the third finds the script used up and drains the queue.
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

TEST(LineQueue, AFailingLineIsDroppedTheNextIsTriedAndTheFirstFailureIsReturned) {
    LineQueue queue;
    for (const char* line : {"a\n", "bb\n", "c\n", "d\n"}) {
        queue.push(line);
    }
    // "bb" fails after its first byte went out, "c" fails too.
    ScriptedOutput output({{2, 0}, {1, 0}, {0, EPIPE}, {0, ENOSPC}});
    EXPECT_EQ(queue.write_waiting(std::ref(output)), EPIPE);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(output.received, "a\nbd\n");
}

TEST(LineQueue, CountsTheLinesOfEachKindNotWrittenInFull) {
    LineQueue queue;
    queue.push("report one\n");
    queue.push("ostrevan: an error\n", LineKind::error);
    queue.push("report two\n", LineKind::report);
    // The 11 bytes are all of "report one\n", and the next 3 only begin the error line before the
    // output would wait. A line counts as waiting until its last byte is taken.
    ScriptedOutput output({{11, 0}, {3, 0}, {0, EAGAIN}});
    EXPECT_EQ(queue.write_waiting(std::ref(output)), 0);
    EXPECT_EQ(queue.waiting(LineKind::report), 1u);
    EXPECT_EQ(queue.waiting(LineKind::error), 1u) << "begun is not written";
    EXPECT_EQ(queue.write_waiting(std::ref(output)), 0);
    EXPECT_EQ(queue.waiting(LineKind::report), 0u);
    EXPECT_EQ(queue.waiting(LineKind::error), 0u);
    EXPECT_EQ(output.received, "report one\nostrevan: an error\nreport two\n");
}

}  // namespace
}  // namespace ostrevan
