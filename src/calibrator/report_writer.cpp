#include "calibrator/report_writer.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostrevan {
namespace {

// Writes all of `text`, resuming after partial writes and interruptions. Returns 0 or errno.
int write_all(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = ::write(fd, text.data() + written, text.size() - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        written += static_cast<std::size_t>(result);
    }
    return 0;
}

}  // namespace

void ReportWriter::operator()(const std::string& line) {
    if (const int error_number = write_all(output_fd_, line + "\n")) {
        report_failure(error_number);
    }
}

void ReportWriter::report_failure(int error_number) {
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
