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

// The report lines not yet written in full.
std::size_t report_lines_waiting();

}  // namespace ostrevan
