#pragma once

#include <gdk/gdk.h>

#include "calibrator/display_session.hpp"

namespace ostrevan {

// Which kind of display GDK opened: X11 (X.Org or Xwayland, told apart through the X server's
// extensions and RandR outputs) or another backend.
DisplaySession probe_display_session(GdkDisplay* display);

}  // namespace ostrevan
