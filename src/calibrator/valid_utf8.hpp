#pragma once

#include <string>
#include <string_view>

namespace ostrevan {

// `text` as valid UTF-8, each byte that does not belong to a well-formed sequence replaced by
// U+FFFD. Cairo refuses malformed text and then stops painting on that context, so device
// names (which are bytes from the hardware) pass through here before they are shown.
std::string valid_utf8(std::string_view text);

// The length of the well-formed UTF-8 sequence at the start of `text` (1 for ASCII), or 0 when
// none starts there. Well-formed as Unicode defines it: no overlong forms, no surrogates, no
// code point above U+10FFFF, no sequence cut short.
std::size_t utf8_sequence_length(std::string_view text);

}  // namespace ostrevan
