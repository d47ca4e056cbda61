/*
 * Tests the notes shown when a calibration cannot work as it stands. covers_unshown_desktop is
 * given a device mapping, the root size and the monitor rectangles, and must tell whether the
 * device reaches root area outside every monitor. The other tests pin the wording of the notes,
 * including the command the user is to paste and how the advice changes with the device's ids.
 */
#include "calibrator/set_notes.hpp"

#include <gtest/gtest.h>

namespace ostrevan {
namespace {

// Together exactly 3840 x 1080, so a root of that size has no gap and one of 3940 has a strip of
// 100 px at the right.
const std::vector<Rect> side_by_side{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};

TEST(SetNotes, ADesktopThatNoMonitorShowsUnderTheDevice) {
    const struct {
        const char* what;
        std::vector<Rect> monitors;
        Size root;
        // Maps device coordinates from 0 to 1 to fractions of the root. With 1920/3940 as both
        // scale and shift, x runs from 1920 to 3840 px, which is the second monitor without the
        // strip.
        Matrix3 mapping;
        bool unshown;
    } cases[] = {
        {"spanning two monitors that fill the root", side_by_side, {3840, 1080}, identity_matrix, false},
        {"spanning a root 100 px wider than the monitors", side_by_side, {3940, 1080}, identity_matrix, true},
        {"mapped to a monitor of that root (xinput map-to-output)",
         side_by_side,
         {3940, 1080},
         Matrix3{{{{float(1920.0 / 3940), 0, float(1920.0 / 3940)}, {0, 1, 0}, {0, 0, 1}}}},
         false},
        {"spanning monitors of unequal heights",
         {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}},
         {3200, 1080},
         identity_matrix,
         true},
        {"spanning a portrait monitor beside a landscape one",
         {{0, 0, 1080, 1920}, {1080, 0, 1920, 1080}},
         {3000, 1920},
         identity_matrix,
         true},
        {"mapped to the landscape one, a quarter turn",
         {{0, 0, 1080, 1920}, {1080, 0, 1920, 1080}},
         {3000, 1920},
         Matrix3{{{{0, -float(1920.0 / 3000), float(3000.0 / 3000)}, {float(1080.0 / 1920), 0, 0}, {0, 0, 1}}}},
         false},
        {"three monitors in a row that fill the root",
         {{0, 0, 1280, 1024}, {1280, 0, 1280, 1024}, {2560, 0, 1280, 1024}},
         {3840, 1024},
         identity_matrix,
         false},
        {"two stacked, the lower one narrower",
         {{0, 0, 1920, 1080}, {0, 1080, 1366, 768}},
         {1920, 1848},
         identity_matrix,
         true},
    };
    // In the quarter turn, x falls from 3000 to 1080 px as the device's y grows and y runs from 0
    // to 1080, just the landscape monitor. Unequal monitors leave gaps: 1024 rows beside 1080 miss
    // 56.
    for (const auto& c : cases) {
        EXPECT_EQ(covers_unshown_desktop(c.mapping, c.root, c.monitors), c.unshown) << c.what;
    }
}

TEST(SetNotes, TheLinesSayWhatToDo) {
    EXPECT_EQ(unshown_desktop_note(12, "DUMMY1"),
              "device 12 covers desktop that no monitor shows: X moves touches there onto a monitor, and they "
              "cannot be calibrated; map the device to its monitor first with xinput map-to-output 12 DUMMY1, then "
              "calibrate again");
    // A name with a space or $ must be quoted in the command; searching up to ", then" also shows
    // that nothing follows the closing quote.
    EXPECT_NE(unshown_desktop_note(12, "Odd $name").find("xinput map-to-output 12 \"Odd \\$name\", then"),
              std::string::npos);
    EXPECT_EQ(no_calibration_holder_note({"Panel", "0a1b", "2c3d", 6}),
              "no X input device holds \"libinput Calibration Matrix\" for device 6, so the xinput commands above "
              "cannot take effect on it; the udev rule can");
    // Without a vendor and product id a udev rule has nothing to match, so the last clause turns
    // from advice into a second refusal.
    EXPECT_EQ(no_calibration_holder_note({"XTEST", std::nullopt, std::nullopt, 4}),
              "no X input device holds \"libinput Calibration Matrix\" for device 4, so the xinput commands above "
              "cannot take effect on it; nor can the udev rule, since the device reports no vendor and product id");
}

}  // namespace
}  // namespace ostrevan
