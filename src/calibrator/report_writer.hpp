#pragma once

#include <string>

namespace ostrevan {

// Writes report lines to a file descriptor, each line with its newline in one write, so that a
// pipe or a file holds every line at once and nothing waits in a buffer when the program is
// ended by a signal. A failing output (a closed pipe, a full disk) is reported once on the
// error descriptor and does not stop the calibrator: results still reach the screen.
class ReportWriter {
public:
    ReportWriter(int output_fd, int error_fd) : output_fd_(output_fd), error_fd_(error_fd) {}

    void operator()(const std::string& line);

private:
    void report_failure(int error_number);

    int output_fd_;
    int error_fd_;
    bool failure_reported_ = false;
};

}  // namespace ostrevan
