/*
 * Keeps lines in order and hands them to a caller's write function, removing each from the front
 * once it is fully taken or has failed.
 */
#include "calibrator/report_queue.hpp"

#include <cerrno>

namespace ostrevan {

void ReportQueue::push(std::string line) {
    lines_.push_back(std::move(line));
}

int ReportQueue::write_waiting(const WriteSome& write) {
    int first_failure = 0;
    while (!lines_.empty()) {
        // The view points into the queued string, so the write function must not keep it: the line
        // may be popped right after.
        const std::string_view rest = std::string_view(lines_.front()).substr(front_written_);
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
        } else if (front_written_ + outcome.written < lines_.front().size()) {
            front_written_ += outcome.written;
            continue;
        }
        lines_.pop_front();
        front_written_ = 0;
    }
    return first_failure;
}

}  // namespace ostrevan
