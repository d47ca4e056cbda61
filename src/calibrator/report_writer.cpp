/*
 * Joins a line queue to an output: each new line is queued and an attempt to write follows at
 * once, while leftovers wait for a later write_waiting or the destructor. A write error reaches
 * report_failure, which speaks once.
 */
#include "calibrator/report_writer.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostrevan {
namespace {

// Writes all of `text`, resuming after partial writes and interruptions, and gives up on any
// other failure: standard error has nobody left to tell.
void write_all(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = ::write(fd, text.data() + written, text.size() - written);
        if (result < 0 && errno != EINTR) {
            return;
        }
        written += result < 0 ? 0 : static_cast<std::size_t>(result);
    }
}

}  // namespace

ReportWriter::~ReportWriter() {
    write_waiting();
    // A failed output ends this loop too: poll returns for it, and the queue drops each line whose
    // write fails.
    while (waiting()) {
        output_.wait_for_room();
        write_waiting();
    }
}

void ReportWriter::operator()(const std::string& line) {
    // The newline is added before queueing, so the queued text is never empty; the queue would
    // take a zero-byte write for a full output.
    queue_.push(line + "\n");
    write_waiting();
}

void ReportWriter::write_waiting() {
    if (const int error_number =
            queue_.write_waiting([this](std::string_view bytes) { return output_.write_some(bytes); })) {
        report_failure(error_number);
    }
}

void ReportWriter::report_failure(int error_number) {
    // Later failures still drop their lines, but without another message for each.
    if (failure_reported_) {
        return;
    }
    failure_reported_ = true;
    const std::string message = std::string("ostrevan: cannot write the report to standard output (") +
                                std::strerror(error_number) +
                                "); calibration goes on and results are still shown on screen\n";
    write_all(error_fd_, message);
}

}  // namespace ostrevan
