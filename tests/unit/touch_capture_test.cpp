/*
 * Feeds presses by hand into a calibrator state and checks how they gather into sets of five
 * touches per device. Each press goes through record_press, which files it under the device id and
 * hands back the whole list on the fifth, while forget_pending_touches drops an unfinished list.
 * The tests check the returned values as well as the state's maps, including their order, because
 * one state carries over from press to press.
 */
#include "calibrator/touch_capture.hpp"

#include <gtest/gtest.h>

namespace ostrevan {
namespace {

DeviceRecord device(DeviceId did, std::string name = "Pen") {
    return {std::move(name), "0a1b", std::nullopt, did};
}

// Ids come out in the map's iteration order, so comparing them with a vector pins the order of the
// devices as well as their presence.
std::vector<DeviceId> keys(const InsertionOrderedMap<DeviceId, TouchList>& map) {
    std::vector<DeviceId> ids;
    for (const auto& entry : map) {
        ids.push_back(entry.first);
    }
    return ids;
}

class TouchCapture : public ::testing::Test {
protected:
    CalibratorState state = make_calibrator_state({{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, 1, 8);
};

TEST(TouchPoint, IsTheDesktopPositionInTheMonitorThatReceivedThePress) {
    // Three monitors, the last one lower down; the calibration monitor is the middle one.
    CalibratorState state =
        make_calibrator_state({{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}, {3200, 200, 1366, 768}}, 1, 8);
    const struct {
        std::size_t monitor;
        Point press;  // inside that monitor's window
        Point touch;  // on the desktop
    } cases[] = {
        {0, {100, 50}, {100, 50}},
        {1, {100, 50}, {1380, 50}},
        {2, {100, 50}, {3300, 250}},
        {2, {0.5, 767.75}, {3200.5, 967.75}},
    };
    // All four presses come from device 4, one short of a full set, so the list is still pending
    // when it is compared as a whole. A fifth case would complete it and take it out of POINTS.
    TouchList expected;
    for (const auto& c : cases) {
        record_press(state, device(4), c.monitor, c.press);
        expected.push_back(c.touch);
        EXPECT_EQ(state.POINTS.find(4)->back(), c.touch)
            << "monitor " << c.monitor << " press " << c.press.x << ", " << c.press.y;
    }
    EXPECT_EQ(*state.POINTS.find(4), expected);
}

TEST_F(TouchCapture, TwoDevicesInterleaveAndTheSixthPressStartsANewListAtTheEnd) {
    for (int press = 0; press < 4; ++press) {
        EXPECT_FALSE(record_press(state, device(12), 1, {double(press), 0}));
        EXPECT_FALSE(record_press(state, device(14), 1, {0, double(press)}));
    }
    // Device 12's fifth press completes its set although device 14's four presses came in between.
    // Monitor 1 starts at x = 1920, so a press at x = 4 is returned as 1924.
    const auto completed = record_press(state, device(12), 1, {4, 0});
    ASSERT_TRUE(completed);
    EXPECT_EQ(*completed, (TouchList{{1920, 0}, {1921, 0}, {1922, 0}, {1923, 0}, {1924, 0}}));
    EXPECT_EQ(keys(state.POINTS), (std::vector<DeviceId>{14}));
    EXPECT_EQ(state.POINTS.find(14)->size(), 4u);

    EXPECT_FALSE(record_press(state, device(12), 1, {7, 7}));
    EXPECT_EQ(keys(state.POINTS), (std::vector<DeviceId>{14, 12}));
    EXPECT_EQ(*state.POINTS.find(12), (TouchList{{1927, 7}}));
    // The device record is refreshed at every press and keeps its first place.
    record_press(state, device(14, "Renamed"), 1, {0, 0});
    EXPECT_EQ(state.DEVICES.find(14)->name, "Renamed");
    EXPECT_EQ(state.DEVICES.begin()->first, 12);
}

TEST_F(TouchCapture, ARemovedDeviceTakesItsPendingTouchesAndTheNextDeviceOfItsIdStartsAfresh) {
    // Put in by hand so that there is a result which forgetting the touches must leave alone.
    state.MATRICES[12].push_back({1.5, "M"});
    for (int press = 0; press < 3; ++press) {
        record_press(state, device(12, "Gone"), 1, {double(press), 0});
        record_press(state, device(14), 1, {0, double(press)});
    }
    EXPECT_TRUE(forget_pending_touches(state, 12));
    EXPECT_FALSE(forget_pending_touches(state, 12)) << "nothing left to forget";
    EXPECT_FALSE(forget_pending_touches(state, 99)) << "a device that never pressed";
    EXPECT_EQ(keys(state.POINTS), (std::vector<DeviceId>{14}));
    EXPECT_EQ(state.POINTS.find(14)->size(), 3u) << "other devices keep theirs";
    EXPECT_EQ(state.MATRICES.find(12)->size(), 1u) << "results stay";
    EXPECT_EQ(state.DEVICES.find(12)->name, "Gone");

    // A new device given id 12 completes a set of its own five touches only.
    std::optional<TouchList> completed;
    // Were the three old touches still there, the second new press would make five and the check
    // at the start of the third round would fail.
    for (int press = 0; press < 5; ++press) {
        EXPECT_FALSE(completed);
        completed = record_press(state, device(12, "New"), 1, {100.0 + press, 0});
    }
    ASSERT_TRUE(completed);
    EXPECT_EQ(*completed, (TouchList{{2020, 0}, {2021, 0}, {2022, 0}, {2023, 0}, {2024, 0}}));
}

TEST(TouchCaptureWithoutCalibrationMonitor, KeepsTheDeviceButRecordsNoTouch) {
    CalibratorState state = make_calibrator_state({{0, 0, 1920, 1080}}, 1, 8);
    // Index 1 is past the end of a one-monitor list. Building the state still succeeds; the press
    // is what throws.
    try {
        record_press(state, device(4), 0, {10, 10});
        FAIL() << "a press without a calibration monitor must fail";
    } catch (const NoCalibrationMonitor& error) {
        EXPECT_NE(std::string(error.what()).find("the desktop has 1 monitor and the calibration monitor is monitor 1"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(state.DEVICES.find(4));
    EXPECT_TRUE(state.POINTS.empty());
}

}  // namespace
}  // namespace ostrevan
