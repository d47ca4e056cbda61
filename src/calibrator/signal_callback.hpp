#pragma once
// Member functions as GTK signal callbacks and GLib source callbacks. No exception may cross
// into GTK's C code: a handler that throws ends there, its error goes to standard error, and the
// main loop goes on.

#include <glib-object.h>

#include <exception>
#include <type_traits>

#include "calibrator/standard_streams.hpp"

namespace ostrevan {

inline void report_handler_error(const char* what) noexcept {
    report_error(what);
}

template <auto Method>
struct SignalTrampoline;

// Handlers return gboolean (event signals: FALSE after an error, which also ends a GLib source)
// or nothing.
template <typename Class, typename Result, typename... Args, Result (Class::*Method)(Args...)>
struct SignalTrampoline<Method> {
    static Result call(Args... args, gpointer self) noexcept {
        try {
            return (static_cast<Class*>(self)->*Method)(args...);
        } catch (const std::exception& error) {
            report_handler_error(error.what());
        } catch (...) {
            report_handler_error("unknown error");
        }
        if constexpr (!std::is_void_v<Result>) {
            return FALSE;
        }
    }
};

// g_signal_connect(widget, "signal", signal_callback<&Class::method>(), object)
template <auto Method>
GCallback signal_callback() {
    return G_CALLBACK(&SignalTrampoline<Method>::call);
}

// g_unix_fd_add(fd, condition, source_callback<&Class::method>(), object): the same wrapper,
// typed as the GLib source function it is.
template <auto Method>
constexpr auto source_callback() {
    return &SignalTrampoline<Method>::call;
}

}  // namespace ostrevan
