#include "calibrator/standard_streams.hpp"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "calibrator/queued_stream.hpp"
#include "calibrator/same_destination.hpp"

namespace ostrevan {
namespace {

class StandardStreams {
public:
    StandardStreams()
        : output_(STDOUT_FILENO, report_failure),
          error_(same_destination(STDOUT_FILENO, STDERR_FILENO) ? nullptr
                                                                : std::make_unique<QueuedStream>(STDERR_FILENO)) {}

    QueuedStream& output() { return output_; }
    // Standard error's lines, in standard output's queue when the two are the same file.
    QueuedStream& error() { return error_ ? *error_ : output_; }
    bool waiting() const { return output_.waiting() || (error_ && error_->waiting()); }
    void write_now() {
        output_.write_waiting();
        if (error_) {
            error_->write_waiting();
        }
    }
    void finish() {
        output_.write_all_waiting();
        if (error_) {
            error_->write_all_waiting();
        }
    }

private:
    static void report_failure(int error_number) {
        report_error(std::string("cannot write the report to standard output (") + std::strerror(error_number) +
                     "); calibration goes on and results are still shown on screen");
    }

    QueuedStream output_;
    std::unique_ptr<QueuedStream> error_;
};

// Never destroyed: GLib and GTK may still report something while the process exits, after the
// static objects are gone.
StandardStreams& streams() {
    static StandardStreams* const the_streams = new StandardStreams;
    return *the_streams;
}

// The queues belong to the main thread; a message from another thread (GLib's workers) takes
// GLib's own way.
GThread* main_thread = nullptr;

GLogWriterOutput write_glib_message(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    if (g_thread_self() != main_thread) {
        return g_log_writer_default(level, fields, count, data);
    }
    const char* domain = nullptr;
    for (gsize i = 0; i < count; ++i) {
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
            domain = static_cast<const char*>(fields[i].value);
        }
    }
    if (g_log_writer_default_would_drop(level, domain)) {
        return G_LOG_WRITER_HANDLED;
    }
    const std::unique_ptr<gchar, decltype(&g_free)> text(g_log_writer_format_fields(level, fields, count, FALSE),
                                                         g_free);
    // GLib sets a warning apart from what came before with a newline of its own; here each
    // message is one line after the program's name.
    std::string_view message(text.get());
    message.remove_prefix(std::min(message.find_first_not_of('\n'), message.size()));
    report_error(message);
    if ((level & G_LOG_FLAG_FATAL) != 0) {
        finish_standard_streams();
    }
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

void write_report_line(const std::string& line) {
    streams().output().write_line(line, LineKind::report);
}

void report_error(std::string_view message) noexcept {
    try {
        streams().error().write_line("ostrevan: " + std::string(message), LineKind::error);
    } catch (...) {
        // Out of memory while reporting an error: nothing is left that could say so.
    }
}

bool standard_streams_waiting() {
    return streams().waiting();
}

void write_standard_streams_now() {
    streams().write_now();
}

void finish_standard_streams() {
    streams().finish();
}

void route_glib_messages_to_standard_error() {
    main_thread = g_thread_self();
    g_log_set_writer_func(write_glib_message, nullptr, nullptr);
}

std::size_t report_lines_waiting() {
    return streams().output().waiting(LineKind::report);
}

}  // namespace ostrevan
