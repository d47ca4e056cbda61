/*
 * Adds "disable" to GDK_GL after a comma; an empty value counts as unset.
 */
#include "gl_off.hpp"

#include <glib.h>

#include <string>

namespace ostrevan {

void keep_gtk_from_probing_gl() {
    const char* flags = g_getenv("GDK_GL");
    g_setenv("GDK_GL", flags && *flags ? (std::string(flags) + ",disable").c_str() : "disable", TRUE);
}

}  // namespace ostrevan
