#pragma once

#include <glib.h>

#include <string>

#include "calibrator/report_output.hpp"

namespace ostrevan {

// The report on standard output, written from the main loop: when the output cannot take a line
// at once, a watch on it writes the waiting lines as soon as it has room, so that presses,
// painting and a close request go on meanwhile. When it goes (the program ends), what still
// waits is written, waiting for the output as long as that takes.
class MainLoopReport {
public:
    MainLoopReport(int output_fd, int error_fd) : writer_(output_fd, error_fd) {}
    ~MainLoopReport();
    MainLoopReport(const MainLoopReport&) = delete;
    MainLoopReport& operator=(const MainLoopReport&) = delete;

    void operator()(const std::string& line);

private:
    static gboolean on_output_ready(gint fd, GIOCondition condition, gpointer self) noexcept;
    void watch_while_waiting();

    ReportWriter writer_;
    guint watch_ = 0;  // the GLib source id of the watch, 0 while nothing waits
};

}  // namespace ostrevan
