// Paints the canvases into image surfaces and reads the pixels back, as a screen would show them.
#include "calibrator/canvas_paint.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ostrevan {
namespace {

struct Pixel {
    int red, green, blue;
};

class Canvas {
public:
    Canvas(int width, int height)
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy),
          ctx_(cairo_create(surface_.get()), cairo_destroy) {
        cairo_set_source_rgb(ctx_.get(), 1, 1, 1);
        cairo_paint(ctx_.get());
    }
    cairo_t* ctx() { return ctx_.get(); }

    Pixel at(int x, int y) {
        cairo_surface_flush(surface_.get());
        const unsigned char* data = cairo_image_surface_get_data(surface_.get());
        const int stride = cairo_image_surface_get_stride(surface_.get());
        const auto* pixel = reinterpret_cast<const std::uint32_t*>(data + y * stride) + x;
        return {int(*pixel >> 16 & 0xFF), int(*pixel >> 8 & 0xFF), int(*pixel & 0xFF)};
    }
    // The first pixel of the rectangle where the two canvases differ, if any.
    std::optional<std::pair<int, int>> first_difference(Canvas& other, const cairo_rectangle_int_t& r) {
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                const Pixel p = at(x, y);
                const Pixel q = other.at(x, y);
                if (p.red != q.red || p.green != q.green || p.blue != q.blue) {
                    return std::pair{x, y};
                }
            }
        }
        return std::nullopt;
    }
    // Whether any pixel of the rectangle has exactly this colour.
    bool contains(int x0, int y0, int x1, int y1, Pixel colour) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Pixel p = at(x, y);
                if (p.red == colour.red && p.green == colour.green && p.blue == colour.blue) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> ctx_;
};

const Pixel red{255, 0, 0};
const Pixel light_grey{204, 204, 204};
const Pixel dark_grey{51, 51, 51};
const Pixel dark_blue{0, 0, 128};
const Pixel dark_green{0, 128, 0};

void expect_five_crosses(Canvas& canvas, const CalibratorState& state) {
    for (const Point& target : state.layout.calibration->mp) {
        const int x = int(target.x);
        const int y = int(target.y);
        // Both arms, a few pixels from the centre, are solid red; the label sits up and right.
        for (const auto& [px, py] : {std::pair{x - 7, y}, {x + 7, y}, {x, y - 7}, {x, y + 7}}) {
            const Pixel p = canvas.at(px, py);
            EXPECT_TRUE(p.red == 255 && p.green == 0 && p.blue == 0) << "cross at " << x << "," << y;
        }
        EXPECT_TRUE(canvas.contains(x + 10, y - 32, x + 30, y - 10, dark_grey)) << "label at " << x << "," << y;
    }
}

TEST(CanvasPaint, MonitorCanvasShowsOnlyItsNumber) {
    Canvas canvas(400, 300);
    paint_monitor_canvas(canvas.ctx(), 0, 300);
    EXPECT_TRUE(canvas.contains(10, 150, 110, 290, light_grey));
    EXPECT_FALSE(canvas.contains(0, 0, 400, 300, red));
    EXPECT_EQ(cairo_status(canvas.ctx()), CAIRO_STATUS_SUCCESS);
}

TEST(CanvasPaint, CalibrationCanvasShowsResultsPendingTouchesAndTargets) {
    CalibratorState state = make_calibrator_state({{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, 1, 8);
    state.DEVICES.insert_or_assign(12, {"Touch", "0a1b", "2c3d", 12});
    state.DEVICES.insert_or_assign(14, {"Pen", std::nullopt, std::nullopt, 14});
    state.MATRICES[12] = {{0.5, "1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0"}};
    state.POINTS[14] = {{2000, 100}};

    Canvas canvas(1920, 1080);
    paint_calibration_canvas(canvas.ctx(), state, 1080);
    EXPECT_EQ(cairo_status(canvas.ctx()), CAIRO_STATUS_SUCCESS);
    expect_five_crosses(canvas, state);
    EXPECT_TRUE(canvas.contains(15, 5, 200, 32, dark_blue)) << "header and result at baselines 15 and 30";
    EXPECT_FALSE(canvas.contains(15, 5, 400, 32, dark_green));
    EXPECT_TRUE(canvas.contains(15, 36, 200, 62, dark_green)) << "device and touch at baselines 45 and 60";
    EXPECT_FALSE(canvas.contains(15, 36, 400, 62, dark_blue));
    EXPECT_TRUE(canvas.contains(10, 600, 400, 1070, light_grey)) << "the monitor number";
}

// GTK paints only what needs repainting: the context arrives clipped to the damaged region, and
// the overlay leaves out the lines below it. Inside the clip the paint must show exactly what a
// whole paint shows, also the tops of a line whose baseline lies below the clip.
TEST(CanvasPaint, AClippedPaintShowsEveryLineInsideTheClip) {
    CalibratorState state = make_calibrator_state({{0, 0, 1000, 1080}}, 0, 8);
    state.DEVICES.insert_or_assign(12, {"Touch", "0a1b", "2c3d", 12});
    state.DEVICES.insert_or_assign(14, {"Pen", std::nullopt, std::nullopt, 14});
    state.MATRICES[12] = std::vector<ResultRecord>(60, {0.5, "1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0"});
    state.POINTS[14] = {{10, 20}, {30, 40}, {50, 60}};
    Canvas whole(1000, 1080);
    paint_calibration_canvas(whole.ctx(), state, 1080);

    // Line n (from 1) has its baseline at 15 n and its tallest glyphs reach 10 pixels above it: the
    // header and 60 results, then the pen's line (62) and its touches.
    const std::vector<std::vector<cairo_rectangle_int_t>> clips = {
        {{0, 0, 1000, 10}},                        // the top, through the first line
        {{0, 380, 1000, 23}},                      // ends 3 pixels above line 27's baseline
        {{0, 495, 1000, 6}},                       // ends on the row of line 34's tallest glyphs
        {{0, 100, 1000, 20}, {0, 700, 1000, 18}},  // a region of two bands, the lower ends above line 48's
        {{0, 920, 1000, 6}},                       // through the top of the pen's line
    };
    for (const auto& rectangles : clips) {
        Canvas clipped(1000, 1080);
        for (const cairo_rectangle_int_t& r : rectangles) {
            cairo_rectangle(clipped.ctx(), r.x, r.y, r.width, r.height);
        }
        cairo_clip(clipped.ctx());
        paint_calibration_canvas(clipped.ctx(), state, 1080);
        EXPECT_EQ(cairo_status(clipped.ctx()), CAIRO_STATUS_SUCCESS);
        for (const cairo_rectangle_int_t& r : rectangles) {
            const auto differs = clipped.first_difference(whole, r);
            EXPECT_FALSE(differs) << "clip " << r.x << "," << r.y << " " << r.width << "x" << r.height
                                  << ": differs at " << differs->first << "," << differs->second;
        }
    }
}

TEST(CanvasPaint, ANameThatIsNotUtf8DoesNotStopThePainting) {
    CalibratorState state = make_calibrator_state({{0, 0, 1366, 768}}, 0, 8);
    state.DEVICES.insert_or_assign(9, {"Pen \xFF\xFE", std::nullopt, std::nullopt, 9});
    state.POINTS[9] = {{1, 1}, {2, 2}};
    Canvas canvas(1366, 768);
    paint_calibration_canvas(canvas.ctx(), state, 768);
    EXPECT_EQ(cairo_status(canvas.ctx()), CAIRO_STATUS_SUCCESS);
    expect_five_crosses(canvas, state);
}

}  // namespace
}  // namespace ostrevan
