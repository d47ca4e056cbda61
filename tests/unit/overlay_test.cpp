/*
 * Checks the coloured text lines that overlay_lines builds from a calibrator state. The fixture
 * registers two devices, each test fills MATRICES and POINTS under their ids, and the returned
 * lines are compared by baseline, colour and text. Baselines start at 15 and step by 15, so the
 * position of a line depends only on how many lines come before it.
 */
#include "calibrator/overlay.hpp"

#include <gtest/gtest.h>

namespace ostrevan {
namespace {

const Rgb blue = overlay_result_colour;
const Rgb green = overlay_pending_colour;

struct Expected {
    int baseline;
    Rgb colour;
    std::string text;
};

void expect_lines(const CalibratorState& state, const std::vector<Expected>& expected) {
    const std::vector<OverlayLine> lines = overlay_lines(state);
    // Fatal on purpose: with unequal sizes the loop below would index past the end of expected.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].baseline, expected[i].baseline) << "line " << i;
        EXPECT_EQ(lines[i].colour, expected[i].colour) << "line " << i << ": " << lines[i].text;
        EXPECT_EQ(lines[i].text, expected[i].text) << "line " << i;
    }
}

class Overlay : public ::testing::Test {
protected:
    Overlay() {
        state.DEVICES.insert_or_assign(12, {"Example Touch Panel", "0a1b", "2c3d", 12});
        // A device without vendor and product ids, whose heading shows None:None in their place.
        state.DEVICES.insert_or_assign(14, {"Pen", std::nullopt, std::nullopt, 14});
    }
    CalibratorState state = make_calibrator_state({{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, 1, 8);
};

TEST_F(Overlay, EmptyStateHasNoLines) {
    expect_lines(state, {});
}

TEST_F(Overlay, PendingTouchesOfOneDevice) {
    // Whole coordinates keep a ".0" and tiny ones switch to exponent form: 935 shows as 935.0 and
    // 0.00001 as 1e-05.
    state.POINTS[12] = {{935, 135.5}, {0.00001, 2160}};
    expect_lines(state, {{15, green, "0a1b:2c3d  Example Touch Panel  12: "},
                         {30, green, "1 (935.0, 135.5)"},
                         {45, green, "2 (1e-05, 2160.0)"}});
}

TEST_F(Overlay, ResultsComeFirstThenPendingDevicesEachNumberedFromOne) {
    // 0.125 lies exactly between two hundredths and comes out as 0.12, while 12.3456 rounds up to
    // 12.35.
    state.MATRICES[12] = {{0.125, "M1"}, {12.3456, "M2"}};
    state.POINTS[14] = {{1, 2}, {3, 4}, {5, 6}};
    // The literals are split after \x96 because a hex escape swallows every hex digit that follows
    // it, here the line number.
    expect_lines(state, {{15, blue, "Calibration Matrix 12: "},
                         {30, blue,
                          "\xE2\x84\x96"
                          "1 accuracy 0.12 ['M1']"},
                         {45, blue,
                          "\xE2\x84\x96"
                          "2 accuracy 12.35 ['M2']"},
                         {60, green, "None:None  Pen  14: "},
                         {75, green, "1 (1.0, 2.0)"},
                         {90, green, "2 (3.0, 4.0)"},
                         {105, green, "3 (5.0, 6.0)"}});
}

TEST_F(Overlay, TwoResultsAndFourTouchesMakeNineLines) {
    // The double nearest to 1.005 lies just below it, hence 1.00 and not 1.01.
    state.MATRICES[12] = {{1.005, "A"}};
    state.MATRICES[14] = {{2.5, "B"}};
    state.POINTS[12] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    const std::vector<OverlayLine> lines = overlay_lines(state);
    // Two results with a heading each make 4 lines, one device heading and its 4 touches make 5
    // more, and 9 * 15 puts the last baseline at 135.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines.back().baseline, 135);
    EXPECT_EQ(lines[1].text,
              "\xE2\x84\x96"
              "1 accuracy 1.00 ['A']");
    EXPECT_EQ(lines[3].text,
              "\xE2\x84\x96"
              "1 accuracy 2.50 ['B']");
}

TEST_F(Overlay, LinesBelowTheLowestBaselineAreLeftOut) {
    state.MATRICES[12] = std::vector<ResultRecord>(100, {1.0, "M"});
    state.POINTS[14] = {{1, 2}};
    const std::vector<OverlayLine> all = overlay_lines(state);
    // One heading and 100 results, then one device heading and one touch.
    ASSERT_EQ(all.size(), 103u);
    for (const int lowest : {0, 14, 15, 44, 45, 1500, 1530, 1545, 100000}) {
        const std::vector<OverlayLine> shown = overlay_lines(state, lowest);
        // A line is kept when its baseline is at most the limit, so the integer division counts
        // them: 44 / 15 keeps 2 lines, 45 / 15 keeps 3, and 100000 / 15 is capped at all 103.
        const std::size_t expected = std::min<std::size_t>(all.size(), lowest / 15);
        ASSERT_EQ(shown.size(), expected) << "lowest baseline " << lowest;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].text, all[i].text) << "lowest baseline " << lowest;
            EXPECT_EQ(shown[i].baseline, all[i].baseline);
        }
    }
}

TEST_F(Overlay, NamesThatAreNotUtf8AreShownWithReplacementCharacters) {
    // \xFF can start no character and \xC3 is followed by "(" instead of a continuation byte, so
    // each becomes one U+FFFD; the "(" and the well-formed character after it stay.
    state.DEVICES.insert_or_assign(12, {"Pen\xFF\xC3(\xE2\x84\x96", std::nullopt, std::nullopt, 12});
    state.POINTS[12] = {{1, 1}};
    EXPECT_EQ(overlay_lines(state)[0].text, "None:None  Pen\xEF\xBF\xBD\xEF\xBF\xBD(\xE2\x84\x96  12: ");
}

}  // namespace
}  // namespace ostrevan
