/*
 * Keeps lines first in, first out, and offers the front one to the caller's write until the queue
 * is empty or the output stalls. front_written_ belongs to the front line alone, so it goes back
 * to 0 whenever that line is popped.
 */
#include "calibrator/line_queue.hpp"

#include <algorithm>
#include <cerrno>

namespace ostrevan {

void LineQueue::push(std::string line, LineKind kind) {
    lines_.push_back({std::move(line), kind});
}

std::size_t LineQueue::waiting(LineKind kind) const {
    return static_cast<std::size_t>(
        std::count_if(lines_.begin(), lines_.end(), [kind](const Line& line) { return line.kind == kind; }));
}

int LineQueue::write_waiting(const WriteSome& write) {
    int first_failure = 0;
    while (!lines_.empty()) {
        const std::string_view rest = std::string_view(lines_.front().text).substr(front_written_);
        const WriteOutcome outcome = write(rest);
        if (outcome.error == EINTR) {
            continue;
        }
        if (outcome.error == EAGAIN || outcome.error == EWOULDBLOCK || (outcome.error == 0 && outcome.written == 0)) {
            break;  // the output takes nothing more now
        }
        if (outcome.error != 0) {
            if (first_failure == 0) {
                first_failure = outcome.error;
            }
        } else if (outcome.written < rest.size()) {
            // When 4 of 10 bytes were taken, the next turn offers the remaining 6.
            front_written_ += outcome.written;
            continue;
        }
        // Written and failed lines both end here, so a failing line cannot hold up those behind
        // it.
        lines_.pop_front();
        front_written_ = 0;
    }
    return first_failure;
}

}  // namespace ostrevan
