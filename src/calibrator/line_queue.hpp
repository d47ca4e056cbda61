#pragma once
// Lines that wait for an output that cannot take them yet: a pipe that is full because its
// reader is slow or stopped (a pager), a terminal stopped with Ctrl-S. No handler may wait for
// such an output, so lines are queued and written as the output takes them. The queue does no
// writing of its own: its owner hands it the write, which tests script.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace ostrevan {

// What one write did: the number of bytes the output took, or the errno value that says why it
// took none (EAGAIN or EWOULDBLOCK when it would have to wait).
struct WriteOutcome {
    std::size_t written = 0;
    int error = 0;
};
using WriteSome = std::function<WriteOutcome(std::string_view bytes)>;

// Standard output and standard error share one queue when they are the same file, so that
// their lines come out in the order they were made; each line remembers which it was.
enum class LineKind { report, error };

class LineQueue {
public:
    // Queues one line, its newline included.
    void push(std::string line, LineKind kind = LineKind::report);
    bool empty() const { return lines_.empty(); }

    // The lines of that kind not written in full yet (one that went out in part counts).
    std::size_t waiting(LineKind kind) const;

    // Writes the waiting lines in order until none is left or the output would wait. Each write
    // holds the rest of one line only, so that a pipe gets every line in one piece whenever the
    // line fits the pipe's atomic write size; a line the output took only partly goes on where
    // it stopped. A line whose write fails for another reason (a closed pipe, a full disk) is
    // dropped, and the next one is tried. Returns the errno value of the first such failure, or 0.
    int write_waiting(const WriteSome& write);

private:
    struct Line {
        std::string text;
        LineKind kind;
    };
    std::deque<Line> lines_;
    std::size_t front_written_ = 0;  // bytes of the first line already taken by the output
};

}  // namespace ostrevan
