#pragma once
// The monitor layout as the display reports it: read at start, and watched for changes after.

#include <gdk/gdk.h>

#include <vector>

#include "calibrator/geometry.hpp"

namespace ostrevan {

// The geometry of every monitor of the display as GDK reports it now, in monitor index order,
// in desktop pixels.
std::vector<Rect> monitor_geometries(GdkDisplay* display);

// The size of the display's X screen (its root window), in the same application pixels as the
// monitors: GDK divides X's pixels by its scale (GDK_SCALE) alike for both.
Size root_window_size(GdkDisplay* display);

// The calibrator reads the monitor layout once, at start: the windows, the targets, the touch
// points and the desktop that the report's matrix is normalised to all come from it. When
// monitors are unplugged, resized, moved or added later, that layout no longer matches the
// desktop, and results computed from it would not fit the new one. The calibrator keeps running
// on the layout it has; this notice tells the user once, on standard error, to restart it.
class LayoutChangeNotice {
public:
    LayoutChangeNotice() = default;
    ~LayoutChangeNotice();
    LayoutChangeNotice(const LayoutChangeNotice&) = delete;
    LayoutChangeNotice& operator=(const LayoutChangeNotice&) = delete;

    // Watches the display's monitors for a change from `layout`, the one read at start.
    void watch(GdkDisplay* display, std::vector<Rect> layout);

private:
    void on_monitors_changed(GdkScreen* screen);

    GdkDisplay* display_ = nullptr;
    std::vector<Rect> layout_;
    GdkScreen* screen_ = nullptr;
    gulong handler_ = 0;
    bool told_ = false;
};

}  // namespace ostrevan
