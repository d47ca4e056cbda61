#pragma once
// Standard output and standard error, written from the main loop without ever waiting: every
// line the program prints while it runs goes through here (queued_stream.hpp says how). When
// the two are the same file (a terminal, one pipe for both, one log file), their lines share one
// queue and come out in the order they were made.

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrevan {

// One line of the report (without its newline) on standard output.
void write_report_line(const std::string& line);

// "ostrevan: <message>" on standard error. Never throws, so that a handler's catch can use it.
void report_error(std::string_view message) noexcept;

// Whether lines still wait on either stream.
bool standard_streams_waiting();

// Writes what waits, as far as the outputs take it now.
void write_standard_streams_now();

// Writes everything that waits, however long the outputs take, without the main loop: for an
// end that cannot run it (the X server gone).
void finish_standard_streams();

// GLib's and GTK's own messages (warnings, criticals, G_MESSAGES_DEBUG output) of the calling
// thread, the main one, go to standard error through the same queue instead of GLib's blocking
// writes; a fatal one is written in full before GLib ends the program.
void route_glib_messages_to_standard_error();

// The report lines not yet written in full.
std::size_t report_lines_waiting();

}  // namespace ostrevan
