#pragma once
// Member functions as GTK signal callbacks. No exception may cross into GTK's C code: a handler
// that throws ends there, its error goes to standard error, and the main loop goes on.

#include <glib-object.h>

#include <exception>

namespace ostrevan {

void report_handler_error(const char* what) noexcept;

template <auto Method>
struct SignalTrampoline;

template <typename Class, typename... Args, gboolean (Class::*Method)(Args...)>
struct SignalTrampoline<Method> {
    static gboolean call(Args... args, gpointer self) noexcept {
        try {
            return (static_cast<Class*>(self)->*Method)(args...);
        } catch (const std::exception& error) {
            report_handler_error(error.what());
        } catch (...) {
            report_handler_error("unknown error");
        }
        return FALSE;
    }
};

// g_signal_connect(widget, "signal", signal_callback<&Class::method>(), object)
template <auto Method>
GCallback signal_callback() {
    return G_CALLBACK(&SignalTrampoline<Method>::call);
}

}  // namespace ostrevan
