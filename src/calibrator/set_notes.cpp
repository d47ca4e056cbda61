/*
 * Words the warnings for a calibration that cannot work as printed, and finds out whether a
 * device's area reaches desktop outside every monitor. That check turns the mapping's corners into
 * a pixel rectangle, cuts it at the monitor edges and tests one point per cell. The notes name the
 * device by its id and, where a command is suggested, give the output name as a shell word.
 */
#include "calibrator/set_notes.hpp"

#include <algorithm>
#include <cmath>

#include "calibrator/report.hpp"
#include "matrix/number_text.hpp"

namespace ostrevan {
namespace {

// The left and top edges belong to the monitor, the right and bottom ones do not, so a point on
// the border of two adjoining monitors is inside one only.
bool inside(const Rect& monitor, double x, double y) {
    return monitor.x <= x && x < monitor.x + monitor.width && monitor.y <= y && y < monitor.y + monitor.height;
}

// The output's name as one shell word: as it is when it is made of the characters output names
// are made of (HDMI-1, DP-2.1), quoted otherwise.
std::string output_word(const std::string& output) {
    const bool plain = !output.empty() && std::all_of(output.begin(), output.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
    return plain ? output : shell_quoted_name(output);
}

}  // namespace

std::string no_calibration_holder_note(const DeviceRecord& pressing) {
    // Both ids are needed, since the udev rule matches on vendor and product together.
    const bool has_ids = pressing.vid && pressing.pid;
    return "no X input device holds \"libinput Calibration Matrix\" for device " + integer_text(pressing.did) +
           ", so the xinput commands above cannot take effect on it; " +
           (has_ids ? "the udev rule can" : "nor can the udev rule, since the device reports no vendor and product id");
}

bool covers_unshown_desktop(const Matrix3& mapping, Size root, const std::vector<Rect>& monitors) {
    // The mapping yields fractions of the root window, and the scaling turns them into pixels:
    // with a root 3200 wide, 0.6 becomes 1920.
    const Matrix3 shown = scaling(root.width, root.height) * mapping;
    std::vector<double> xs;
    std::vector<double> ys;
    for (const auto& [u, v] : {std::array<double, 2>{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        const std::array<double, 2> corner = apply(shown, u, v);
        // Without rounding, a corner at 1920.0000001 would leave a sliver beyond a monitor's edge
        // and count as unshown.
        xs.push_back(std::round(corner[0]));
        ys.push_back(std::round(corner[1]));
    }
    // The covered rectangle, cut into cells at every monitor edge inside it: it is shown whole when
    // the middle of every cell is on a monitor.
    const auto [left, right] = std::minmax_element(xs.begin(), xs.end());
    // Smallest and largest values are searched for because a flipped or rotated mapping can put
    // any corner at the left or top.
    const auto [top, bottom] = std::minmax_element(ys.begin(), ys.end());
    std::vector<double> columns{*left, *right};
    std::vector<double> rows{*top, *bottom};
    for (const Rect& monitor : monitors) {
        for (const double x : {double(monitor.x), double(monitor.x + monitor.width)}) {
            if (*left < x && x < *right) {
                columns.push_back(x);
            }
        }
        for (const double y : {double(monitor.y), double(monitor.y + monitor.height)}) {
            if (*top < y && y < *bottom) {
                rows.push_back(y);
            }
        }
    }
    std::sort(columns.begin(), columns.end());
    std::sort(rows.begin(), rows.end());
    for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
        for (std::size_t j = 0; j + 1 < rows.size(); ++j) {
            // No monitor edge runs through a cell, so its middle answers for all of it. With
            // monitors of 1920x1080 at 0,0 and 1280x1024 at 1920,0 and a device covering all
            // 3200x1080, the cell from 1920,1024 to 3200,1080 has its middle at 2560,1052, on
            // neither monitor, and the result is true.
            const double x = (columns[i] + columns[i + 1]) / 2;
            const double y = (rows[j] + rows[j + 1]) / 2;
            // Adjoining monitors enter a shared edge twice, which makes cells of no width or
            // height; these hold no desktop and are skipped.
            if (columns[i] < columns[i + 1] && rows[j] < rows[j + 1] &&
                std::none_of(monitors.begin(), monitors.end(), [&](const Rect& m) { return inside(m, x, y); })) {
                return true;
            }
        }
    }
    return false;
}

std::string unshown_desktop_note(DeviceId did, const std::string& output) {
    const std::string id = integer_text(did);
    return "device " + id +
           " covers desktop that no monitor shows: X moves touches there onto a monitor, and they cannot be "
           "calibrated; map the device to its monitor first with xinput map-to-output " +
           id + " " + output_word(output) + ", then calibrate again";
}

}  // namespace ostrevan
