#include "calibrator/report_output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "matrix/number_text.hpp"

namespace ostrevan {

ReportOutput::ReportOutput(int fd) : fd_(fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat status;
    if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY || (flags & O_NONBLOCK) != 0 || ::fstat(fd, &status) != 0) {
        return;
    }
    if (S_ISSOCK(status.st_mode)) {
        send_ = true;
    } else if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
        const std::string path = "/proc/self/fd/" + integer_text(fd);
        own_fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
}

ReportOutput::~ReportOutput() {
    if (own_fd_ >= 0) {
        ::close(own_fd_);
    }
}

WriteOutcome ReportOutput::write_some(std::string_view bytes) {
    const ssize_t written = send_ ? ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                                  : ::write(descriptor(), bytes.data(), bytes.size());
    if (written < 0) {
        return {0, errno};
    }
    return {static_cast<std::size_t>(written), 0};
}

void ReportOutput::wait_for_room() const {
    pollfd watched{descriptor(), POLLOUT, 0};
    while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace ostrevan
