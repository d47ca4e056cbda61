/*
 * Prints one error line under the program's name and flushes it.
 */
#include "calibrator/signal_callback.hpp"

#include <cstdio>

namespace ostrevan {

void report_handler_error(const char* what) noexcept {
    std::fprintf(stderr, "ostrevan: %s\n", what);
    std::fflush(stderr);
}

}  // namespace ostrevan
