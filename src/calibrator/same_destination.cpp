/*
 * Compares what two writable descriptors refer to, by terminal number, device number or inode, and
 * answers false when either cannot be examined.
 */
#include "calibrator/same_destination.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

namespace ostrevan {

bool same_destination(int a, int b) {
    struct stat first;
    struct stat second;
    const auto writable = [](int fd) {
        const int flags = ::fcntl(fd, F_GETFL);
        return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
    };
    if (!writable(a) || !writable(b) || ::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) {
        return false;
    }
    if (S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode)) {
        unsigned int first_terminal = 0;
        unsigned int second_terminal = 0;
        // TIOCGDEV gives the real terminal's number, so /dev/tty and the /dev/pts node behind it
        // compare equal although their st_rdev differ.
        if (::ioctl(a, TIOCGDEV, &first_terminal) == 0 && ::ioctl(b, TIOCGDEV, &second_terminal) == 0) {
            return first_terminal == second_terminal;
        }
        return first.st_rdev == second.st_rdev;
    }
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace ostrevan
