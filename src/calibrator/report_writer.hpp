#pragma once

#include <string>

#include "calibrator/report_output.hpp"
#include "calibrator/report_queue.hpp"

namespace ostrevan {

// Writes report lines to an output descriptor without ever waiting for it: what the output
// cannot take at once (a full pipe, a stopped terminal) waits in a queue, in order, until the
// owner calls write_waiting when the output has room again, or until the writer goes, which
// writes it all, waiting as long as that takes. Each line goes out with its newline in one
// write where the output allows, so that a pipe or a file holds every line at once. A failing
// output (a closed pipe, a full disk) is reported once on the error descriptor and does not
// stop the calibrator: results still reach the screen.
class ReportWriter {
public:
    ReportWriter(int output_fd, int error_fd) : output_(output_fd), error_fd_(error_fd) {}
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // Queues the line and writes what the output takes now.
    void operator()(const std::string& line);

    bool waiting() const { return !queue_.empty(); }
    void write_waiting();
    int output_descriptor() const { return output_.descriptor(); }

private:
    void report_failure(int error_number);

    ReportOutput output_;
    ReportQueue queue_;
    int error_fd_;
    bool failure_reported_ = false;
};

}  // namespace ostrevan
