#pragma once
// Painting of the canvases with Cairo alone, so that the same code paints a monitor window and,
// in tests and benchmarks, an image surface. Only the font size and the source colour are ever
// set: the context's default font face, line width and line cap apply.

#include <cairo.h>

#include "calibrator/calibrator_state.hpp"

namespace ostrevan {

// Paints monitor number n on a canvas `height` pixels high. Leaves the path empty.
void print_n(cairo_t* ctx, int n, int height);

// Paints the label of target i centred on (x, y) and adds its cross to the current path,
// unstroked, with the source left red: one stroke after the last target paints every cross.
void draw_x(cairo_t* ctx, double x, double y, int i);

// Everything a monitor other than the calibration monitor shows.
void paint_monitor_canvas(cairo_t* ctx, int n, int height);

// The calibration monitor: its number, the results and pending touches, and the five targets.
void paint_calibration_canvas(cairo_t* ctx, const CalibratorState& state, int height);

}  // namespace ostrevan
