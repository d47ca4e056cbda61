/*
 * Hands each line to the writer and, if something is left waiting, lets a GLib watch finish the
 * work from the main loop. A nonzero watch_ keeps a second watch from being added and tells the
 * destructor that there is one to remove.
 */
#include "calibrator/main_loop_report.hpp"

#include <glib-unix.h>

#include "calibrator/signal_callback.hpp"

namespace ostrevan {

MainLoopReport::~MainLoopReport() {
    if (watch_ != 0) {
        g_source_remove(watch_);
    }
}

void MainLoopReport::operator()(const std::string& line) {
    writer_(line);
    watch_while_waiting();
}

void MainLoopReport::watch_while_waiting() {
    if (writer_.waiting() && watch_ == 0) {
        watch_ = g_unix_fd_add(writer_.output_descriptor(), G_IO_OUT, &MainLoopReport::on_output_ready, this);
    }
}

// Also called when the output has failed (G_IO_ERR, G_IO_HUP): the write then says why.
gboolean MainLoopReport::on_output_ready(gint, GIOCondition, gpointer self) noexcept {
    MainLoopReport& report = *static_cast<MainLoopReport*>(self);
    // GLib calls this from C code and the function is noexcept, so an exception that escaped would
    // terminate the program.
    try {
        report.writer_.write_waiting();
    } catch (const std::exception& error) {
        report_handler_error(error.what());
    }
    if (report.writer_.waiting()) {
        return G_SOURCE_CONTINUE;
    }
    // The source is destroyed on return; clearing its id lets the next waiting line install a new
    // watch.
    report.watch_ = 0;
    return G_SOURCE_REMOVE;
}

}  // namespace ostrevan
