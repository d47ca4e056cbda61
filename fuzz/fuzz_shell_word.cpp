// Takes the input as a device name. Its shell word must open and close with a double quote and
// read back, by the POSIX quoting rules, as exactly the name's bytes, with nothing a shell
// would expand but the printf substitutions that spell control characters: no other $, no
// unescaped backquote, no ! inside double quotes (bash and zsh expand it there), nothing
// unquoted, and no raw control character a terminal would act on (C0, DEL, and C1: U+0080 to
// U+009F in UTF-8 or a byte 0x80 to 0x9F outside a well-formed sequence), except the newlines
// that end the name; a well-formed name without controls or shell characters is written as it
// is, every script's characters whole. The name shown on screen must be valid UTF-8, equal to
// the name when that is valid already, and otherwise the name with every byte outside a
// well-formed sequence replaced by U+FFFD.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "calibrator/report.hpp"
#include "calibrator/valid_utf8.hpp"

namespace {

[[noreturn]] void fail(std::string_view name, const std::string& word, const char* what) {
    std::fprintf(stderr, "fuzz_shell_word: %s\nname:", what);
    for (const char c : name)
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\nword: %s\n", word.c_str());
    std::abort();
}

// What `$(printf '...')` at `at` expands to, given a format of three-digit octal escapes only,
// and where the substitution ends; nothing for any other form. Like every command
// substitution, it drops the newlines that end its output.
std::optional<std::pair<std::string, std::size_t>> substitution(std::string_view word, std::size_t at) {
    const std::string_view open = "$(printf '";
    if (word.substr(at, open.size()) != open)
        return std::nullopt;
    std::string output;
    std::size_t i = at + open.size();
    while (i < word.size() && word[i] == '\\') {
        if (i + 3 >= word.size())
            return std::nullopt;
        unsigned value = 0;
        for (std::size_t k = 1; k <= 3; ++k) {
            if (word[i + k] < '0' || word[i + k] > '7')
                return std::nullopt;
            value = value * 8 + static_cast<unsigned>(word[i + k] - '0');
        }
        if (value > 0xFF)
            return std::nullopt;
        output += static_cast<char>(value);
        i += 4;
    }
    if (word.substr(i, 2) != "')")
        return std::nullopt;
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return std::make_pair(output, i + 2);
}

// The bytes a shell makes of `word`, or nothing when it would expand, split or glob any of it
// in another way: double-quoted parts, where a backslash escapes " \ $ and ` and the only
// expansion is a printf substitution, and single-quoted parts taken literally.
std::optional<std::string> unquote(std::string_view word) {
    std::string bytes;
    std::size_t i = 0;
    while (i < word.size()) {
        if (word[i] == '\'') {
            const std::size_t close = word.find('\'', i + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            bytes.append(word.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (word[i] == '"') {
            for (++i;;) {
                if (i >= word.size())
                    return std::nullopt;
                const char c = word[i];
                if (c == '"')
                    break;
                if (c == '$') {
                    const auto expanded = substitution(word, i);
                    if (!expanded)
                        return std::nullopt;
                    bytes += expanded->first;
                    i = expanded->second;
                    continue;
                }
                if (c == '`' || c == '!')
                    return std::nullopt;
                if (c == '\\') {
                    // Every backslash of the name is escaped, so one here always escapes one of
                    // the four; a lone one (literal, or a line continuation before a newline)
                    // means the name's own backslash went out bare.
                    const char next = i + 1 < word.size() ? word[i + 1] : '\0';
                    if (next != '"' && next != '\\' && next != '$' && next != '`')
                        return std::nullopt;
                    bytes += next;
                    i += 2;
                    continue;
                }
                bytes += c;
                ++i;
            }
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0: decoded to its code point, which
// must need exactly that many bytes and be no surrogate and no higher than U+10FFFF.
std::size_t well_formed(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    std::uint32_t point;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        point = point << 6 | (byte(at + i) & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

bool valid(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = well_formed(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// The code point of the well-formed sequence of `length` bytes at `at`.
std::uint32_t code_point(std::string_view text, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (length == 1)
        return byte(0);
    std::uint32_t point = byte(0) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        point = point << 6 | (byte(i) & 0x3F);
    return point;
}

// Whether `text` holds a control character a terminal would act on, before `end`.
bool has_control(std::string_view text, std::size_t end) {
    for (std::size_t at = 0; at < end;) {
        const std::size_t length = well_formed(text, at);
        if (length == 0) {
            if (static_cast<unsigned char>(text[at]) <= 0x9F)
                return true;  // 0x80..0x9F outside a sequence; the others are above the C1 range
            ++at;
            continue;
        }
        const std::uint32_t point = code_point(text, at, length);
        if (point < 0x20 || (point >= 0x7F && point <= 0x9F))
            return true;
        at += length;
    }
    return false;
}

// Raw control characters in the word: only the name's final newlines, just before the closing
// quote, may stay as they are.
bool controls_spelled_out(std::string_view word) {
    std::size_t end = word.size() - 1;
    while (end > 0 && word[end - 1] == '\n')
        --end;
    return !has_control(word, end);
}

std::string replaced(std::string_view text) {
    std::string result;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = well_formed(text, at);
        result += length == 0 ? std::string_view("\xEF\xBF\xBD") : text.substr(at, length);
        at += length == 0 ? 1 : length;
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);

    const std::string word = ostrevan::shell_quoted_name(name);
    if (word.size() < 2 || word.front() != '"' || word.back() != '"')
        fail(name, word, "the word is not between double quotes");
    const std::optional<std::string> bytes = unquote(word);
    if (!bytes)
        fail(name, word, "a shell would expand or split the word");
    if (*bytes != name)
        fail(name, word, "the word does not read back as the name");
    if (!controls_spelled_out(word))
        fail(name, word, "a control character stays raw in the word");
    const bool plain =
        valid(name) && !has_control(name, name.size()) && name.find_first_of("\"\\$`!") == std::string_view::npos;
    if (plain && word != "\"" + std::string(name) + "\"")
        fail(name, word, "a name of plain characters is not written as it is");

    const std::string shown = ostrevan::valid_utf8(name);
    if (!valid(shown))
        fail(name, shown, "the shown name is not valid UTF-8");
    if (valid(name) && shown != name)
        fail(name, shown, "a valid name is not shown as it is");
    if (shown != replaced(name))
        fail(name, shown, "the shown name does not replace exactly the malformed bytes");
    return 0;
}
