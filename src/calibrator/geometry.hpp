#pragma once

namespace ostrevan {

// A point in pixels; which coordinates (desktop or monitor-local) is said where it is used.
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
};

// A monitor rectangle in desktop pixels, as the display reports it.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect& a, const Rect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

// Width and height in pixels.
struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; }
};

}  // namespace ostrevan
