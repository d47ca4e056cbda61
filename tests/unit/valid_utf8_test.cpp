/*
 * Checks that well-formed UTF-8 passes through unchanged and that malformed input is replaced byte
 * by byte.
 */
#include "calibrator/valid_utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ostrevan {
namespace {

TEST(ValidUtf8, ReplacesEachMalformedByte) {
    // EF BF BD is U+FFFD in UTF-8. The count matters: the cut-off E2 84 must give two of them, not
    // one for the whole sequence.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"Stift \xC3\xBC \xF0\x9F\x96\x8A", "Stift \xC3\xBC \xF0\x9F\x96\x8A"},
        {"\x80", "\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
        {"end\xE2\x84", "end\xEF\xBF\xBD\xEF\xBF\xBD"},                            // truncated
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace ostrevan
