/*
 * Fills a new state's layout values from one monitor list; whatever is not assigned here keeps its
 * default.
 */
#include "calibrator/calibrator_state.hpp"

namespace ostrevan {

CalibratorState make_calibrator_state(const std::vector<Rect>& monitors, int n, double a) {
    CalibratorState state;
    state.screen_size = get_screen_size(monitors);
    state.monitors = monitors;
    state.calibration_index = n;
    state.calibration = calibration_monitor(monitors, n, a);
    return state;
}

}  // namespace ostrevan
