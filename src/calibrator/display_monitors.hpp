#pragma once

#include <gdk/gdk.h>

#include <vector>

#include "calibrator/geometry.hpp"

namespace ostrevan {

// The geometry of every monitor of the display as GDK reports it now, in monitor index order,
// in desktop pixels.
std::vector<Rect> monitor_geometries(GdkDisplay* display);

}  // namespace ostrevan
