// Core costs of the calibrator, each beside a reference measured in the same run:
//
//   Solve                  one solve of a completed set, with its eleven report lines
//   SolvePlainDoubles      reference: the same fit in plain doubles (Gauss-Jordan inverses, the
//                          average, the normalisation, the accuracy), the same eleven lines
//                          written with snprintf
//   PaintCalibration/N     paint_calibration_canvas on a 1920x1080 image surface whose state
//                          holds N results of one device (N result lines and their header)
//   PaintBackground        reference: filling that surface with the window background, which
//                          GTK does before every repaint of a window
//   OverlayLines/N         the overlay's texts alone for N results (no painting), to tell the
//                          text from the drawing

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calibrator/calibrator_state.hpp"
#include "calibrator/canvas_paint.hpp"
#include "calibrator/overlay.hpp"
#include "calibrator/report.hpp"
#include "calibrator/solve.hpp"

namespace {

using namespace ostrevan;

// Times the calibrator's solving, painting and overlay text against references that do comparable
// work. Each benchmark builds its state once before its loop, so that the set-up stays out of the
// timing, and then repeats the work on unchanged input. The two solve benchmarks take the same
// state, touches and device and send their lines through the same counting sink, so their counters
// can be compared. The painting and overlay benchmarks take a state whose stored results are
// copies of one solved record.
const std::vector<Rect> two_monitors{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
constexpr DeviceId core_pointer = 4;

CalibratorState fresh_state() {
    CalibratorState state = make_calibrator_state(two_monitors, 1, 8);
    // The key and the id in the record are the same, and the solve benchmarks dereference the
    // lookup of this key unchecked, so the entry must exist.
    state.DEVICES.insert_or_assign(core_pointer, DeviceRecord{"Virtual core XTEST pointer", {}, {}, core_pointer});
    return state;
}

// Touches a few pixels off the targets, as a hand makes them.
TouchList touches(const CalibrationMonitor& monitor) {
    // Whole-pixel offsets, one per target: a target at (192.4, 107.6) rounds to (192, 108) and is
    // touched at (193, 106).
    const std::array<Point, target_count> offsets{{{1, -2}, {-3, 1}, {2, 2}, {-1, 3}, {4, -1}}};
    TouchList tp;
    for (std::size_t i = 0; i < target_count; ++i) {
        tp.push_back({std::round(monitor.sp[i].x) + offsets[i].x, std::round(monitor.sp[i].y) + offsets[i].y});
    }
    return tp;
}

// Holds pointers, so that the const call operator can still add to the caller's totals; both
// counters must outlive the sink.
struct CountingSink {
    std::size_t* lines;
    std::size_t* bytes;
    void operator()(const std::string& line) const {
        ++*lines;
        *bytes += line.size();
    }
};

void Solve(benchmark::State& bench) {
    const CalibratorState state = fresh_state();
    const TouchList tp = touches(*state.layout.calibration);
    const DeviceRecord& device = *state.DEVICES.find(core_pointer);
    const CommandDevice commands{device.did, device.name};
    std::size_t lines = 0, bytes = 0;
    const CountingSink print{&lines, &bytes};
    for (auto _ : bench) {
        const Solved solved = solve(tp, state, {});
        for (const std::string& line : report_block(solved, device, commands)) {
            print(line);
        }
        benchmark::DoNotOptimize(solved);
    }
    // The totals run over all iterations, so dividing gives the figure for one solve: 11000 lines
    // in 1000 iterations show as 11.
    bench.counters["lines"] = benchmark::Counter(double(lines) / double(bench.iterations()));
    bench.counters["bytes"] = benchmark::Counter(double(bytes) / double(bench.iterations()));
}
BENCHMARK(Solve);

// ---- the plain-double reference ----

using M3 = std::array<std::array<double, 3>, 3>;

// One point per column with a third row of ones, so that a matrix product can carry a translation
// as well as scaling and rotation.
M3 columns(const std::array<Point, 3>& p) {
    return {{{p[0].x, p[1].x, p[2].x}, {p[0].y, p[1].y, p[2].y}, {1, 1, 1}}};
}

M3 product(const M3& a, const M3& b) {
    M3 c{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                c[i][k] = c[i][k] + a[i][j] * b[j][k];
    return c;
}

// Reduces w to the identity while applying the same row steps to v, which ends as the inverse.
// Taking w by value gives it a scratch copy. Rows are not exchanged, so each pivot must be nonzero
// when its turn comes; the first is the x of the first point.
M3 inverse(M3 w) {
    M3 v{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int p = 0; p < 3; ++p) {
        // Taken before the loop, because the loop overwrites the pivot itself with 1.
        const double scaler = 1.0 / w[p][p];
        for (int j = 0; j < 3; ++j) {
            w[p][j] *= scaler;
            v[p][j] *= scaler;
        }
        for (int r = 0; r < 3; ++r) {
            if (r == p)
                continue;
            // Copied first for the same reason: the step at j == p turns w[r][p] into 0, and the
            // later columns still need the old factor.
            const double c = w[r][p];
            for (int j = 0; j < 3; ++j) {
                w[r][j] -= c * w[p][j];
                v[r][j] -= c * v[p][j];
            }
        }
    }
    return v;
}

// Takes double conversions only, at most three; arguments the format does not use are ignored.
// Three %.17g values with their brackets and commas need at most 80 characters, which fits the
// buffer.
std::string formatted(const char* format, double a, double b = 0, double c = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

void SolvePlainDoubles(benchmark::State& bench) {
    const CalibratorState state = fresh_state();
    const CalibrationMonitor& monitor = *state.layout.calibration;
    const TouchList tp = touches(monitor);
    const DeviceRecord& device = *state.DEVICES.find(core_pointer);
    std::size_t lines = 0, bytes = 0;
    const CountingSink print{&lines, &bytes};
    // The four ways to choose three of the first four points. The fifth is left out of the fit and
    // serves to measure its accuracy.
    constexpr std::array<std::array<int, 3>, 4> triples{{{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}}};
    for (auto _ : bench) {
        M3 sum{};
        for (const auto& t : triples) {
            const M3 s = columns({monitor.sp[t[0]], monitor.sp[t[1]], monitor.sp[t[2]]});
            print("[" + formatted("(%.17g, %.17g, %.17g), ", s[0][0], s[0][1], s[0][2]) +
                  formatted("(%.17g, %.17g, %.17g), ", s[1][0], s[1][1], s[1][2]) + "(1, 1, 1)]");
            // Targets times the inverse of the touches: the matrix that takes these three touches
            // onto their three targets.
            const M3 m = product(s, inverse(columns({tp[t[0]], tp[t[1]], tp[t[2]]})));
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    sum[i][j] += m[i][j];
        }
        M3 c = sum;
        for (auto& row : c)
            for (double& e : row)
                e /= 4;
        // Maps the fifth touch while the matrix is still in pixels; the scaling below changes c,
        // so this must come first.
        const double px = c[0][0] * tp[4].x + c[0][1] * tp[4].y + c[0][2];
        const double py = c[1][0] * tp[4].x + c[1][1] * tp[4].y + c[1][2];
        const double sw = state.layout.screen_size.width, sh = state.layout.screen_size.height;
        const double dx = monitor.monitor_geometry.x / sw, dy = monitor.monitor_geometry.y / sh;
        print(formatted("%.17g %.17g", dx, dy));
        // Converts the matrix to coordinates divided by the screen size; the diagonal stays as it
        // is. On a 3840x1080 screen c[0][1] is multiplied by 0.28125, and an x offset of 19.2
        // pixels becomes 0.005.
        c[0][1] *= sh / sw;
        c[0][2] *= 1 / sw;
        c[1][0] *= sw / sh;
        c[1][2] *= 1 / sh;
        const double delta = std::pow(std::pow(px - monitor.sp[4].x, 2.0) + std::pow(py - monitor.sp[4].y, 2.0), 0.5);
        std::string matrix;
        for (const auto& row : c)
            for (const double e : row)
                matrix += (matrix.empty() ? "" : " ") + formatted("%.10f", e);
        print(formatted("# Accuracy: %.17g", delta));
        print("xinput set-float-prop " + std::to_string(device.did) + " \"libinput Calibration Matrix\" \\");
        print(" " + matrix);
        print("xinput set-float-prop \"" + device.name + "\" \"libinput Calibration Matrix\" \\");
        print(" " + matrix);
        print(
            "ACTION==\"add|change\", KERNEL==\"event[0-9]*\", ATTRS{id/vendor}==\"None\", "
            "ATTRS{id/product}==\"None\", ENV{LIBINPUT_CALIBRATION_MATRIX}=\"" +
            matrix + "\"");
        benchmark::DoNotOptimize(delta);
    }
    bench.counters["lines"] = benchmark::Counter(double(lines) / double(bench.iterations()));
    bench.counters["bytes"] = benchmark::Counter(double(bytes) / double(bench.iterations()));
}
BENCHMARK(SolvePlainDoubles);

// ---- painting ----

CalibratorState state_with_results(long count) {
    CalibratorState state = fresh_state();
    if (count > 0) {
        const Solved solved = solve(touches(*state.layout.calibration), state, {});
        // Needs a solve that succeeded: std::get throws if the outcome holds anything else. With a
        // count of 0 this is skipped and the state stays as fresh_state made it.
        state.MATRICES[core_pointer].assign(static_cast<std::size_t>(count), std::get<ResultRecord>(solved.outcome));
    }
    return state;
}

// Owns the Cairo surface and frees it at the end of the benchmark. Do not copy it: both copies
// would destroy the same surface.
struct Surface {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
    ~Surface() { cairo_surface_destroy(surface); }
};

void PaintCalibration(benchmark::State& bench) {
    const CalibratorState state = state_with_results(bench.range(0));
    Surface canvas;
    // Once untimed: the first paint loads the font and fills Cairo's glyph caches, as a
    // window's first paint does; the loop measures every repaint after it.
    cairo_t* first = cairo_create(canvas.surface);
    paint_calibration_canvas(first, state, 1080);
    cairo_destroy(first);
    for (auto _ : bench) {
        cairo_t* ctx = cairo_create(canvas.surface);
        paint_calibration_canvas(ctx, state, 1080);
        cairo_destroy(ctx);
        // Completes any pending drawing inside the timed loop, so that its cost is counted.
        cairo_surface_flush(canvas.surface);
    }
    bench.counters["lines"] = benchmark::Counter(double(overlay_lines(state).size()));
}
BENCHMARK(PaintCalibration)->Arg(0)->Arg(10)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

void PaintBackground(benchmark::State& bench) {
    Surface canvas;
    for (auto _ : bench) {
        cairo_t* ctx = cairo_create(canvas.surface);
        // The doubles keep the division from truncating to 0. The colour is f6f5f4, which xwatch
        // also expects by default.
        cairo_set_source_rgb(ctx, 246 / 255.0, 245 / 255.0, 244 / 255.0);
        cairo_paint(ctx);
        cairo_destroy(ctx);
        cairo_surface_flush(canvas.surface);
    }
}
BENCHMARK(PaintBackground)->Unit(benchmark::kMicrosecond);

void OverlayLines(benchmark::State& bench) {
    const CalibratorState state = state_with_results(bench.range(0));
    for (auto _ : bench) {
        std::vector<OverlayLine> lines = overlay_lines(state);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(OverlayLines)->Arg(0)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
