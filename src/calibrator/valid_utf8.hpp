#pragma once

#include <string>
#include <string_view>

namespace ostrevan {

// `text` as valid UTF-8, each byte that does not belong to a well-formed sequence replaced by
// U+FFFD. Cairo refuses malformed text and then stops painting on that context, so device
// names (which are bytes from the hardware) pass through here before they are shown.
std::string valid_utf8(std::string_view text);

}  // namespace ostrevan
