#pragma once
// The calibrator window system: one full-screen window per monitor, the press handler that
// feeds the capture and the solve, and the painting of every canvas. The logic lives in the
// core (calibrator_state.hpp and its neighbours); this class reads GDK and paints with Cairo.

#include <gtk/gtk.h>

#include <deque>
#include <string>
#include <vector>

#include "calibrator/calibrator_state.hpp"
#include "calibrator/display_layout.hpp"
#include "calibrator/display_session.hpp"

namespace ostrevan {

class Calibrator {
public:
    // Reads the monitor layout of the default display and builds a hidden window on every
    // monitor, monitor n showing the targets with margin divisor a. Throws when there is no
    // display or no monitor.
    explicit Calibrator(int n = 1, double a = 8);
    Calibrator(const Calibrator&) = delete;
    Calibrator& operator=(const Calibrator&) = delete;

    // Shows every window and runs the main loop until close.
    void main();
    // Hides every window at once and quits the main loop; what waits on standard output is
    // written after that (entry_point).
    void close();

private:
    // The user data of one monitor's connections, "draw" of its canvas and "button-press-event"
    // of its event box: the monitor index travels with them.
    struct Canvas {
        Calibrator* calibrator;
        int n;
        gboolean on_draw(GtkWidget* area, cairo_t* ctx);              // every monitor but the calibration monitor
        gboolean on_draw_main(GtkWidget* area, cairo_t* ctx);         // the calibration monitor
        gboolean on_click(GtkWidget* widget, GdkEventButton* event);  // the press handler
    };

    void watch_device_removals(GdkDisplay* display);
    void on_seat_added(GdkDisplay* display, GdkSeat* seat);
    void on_device_removed(GdkSeat* seat, GdkDevice* device);  // its pending touches go with it
    void redraw();                                             // asks every canvas to repaint
    // A window closed: close them all.
    void on_window_destroyed(GtkWidget* window);

    DisplaySession session;           // presses are taken on X11 only
    CalibratorState state;            // the layout, POINTS, MATRICES, DEVICES
    std::vector<GtkWidget*> windows;  // one per monitor, in monitor order; they live as long as the process
    std::vector<GtkWidget*> draws;    // the drawing area inside each window
    std::deque<Canvas> canvases;      // stable addresses for the "draw" and press connections
    std::string calibration_output;   // the calibration monitor's RandR output, as GDK names it on X11
    bool closed = false;
    // Says so when the monitors change after start.
    LayoutChangeNotice layout_notice;
};

// Builds the calibrator with its defaults and runs it.
void entry_point();

}  // namespace ostrevan
