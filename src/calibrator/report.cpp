#include "calibrator/report.hpp"

#include <algorithm>

#include "calibrator/valid_utf8.hpp"
#include "matrix/number_text.hpp"

namespace ostrevan {
namespace {

const char* const matrix_property = " \"libinput Calibration Matrix\" \\";
constexpr std::string_view pointer_prefix = "pointer:";
constexpr std::string_view keyboard_prefix = "keyboard:";

// What xinput reads as the kind of device wanted, for a device of this use.
std::string_view kind_prefix(DeviceUse use) {
    switch (use) {
        case DeviceUse::master_keyboard:
        case DeviceUse::slave_keyboard:
            return keyboard_prefix;
        case DeviceUse::floating_slave:
            return "";
        default:
            return pointer_prefix;
    }
}

bool starts_with(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// The length of the control character at the start of `rest`, or 0 when another character
// starts there. Controls are the C0 set and DEL (bytes below 0x20, and 0x7f), and the C1 set,
// which a terminal acts on as it does on escape sequences (0x9d opens an operating system
// command in an 8-bit xterm, 0x9b a control sequence): U+0080 to U+009F encoded in UTF-8 (0xc2
// 0x80 to 0xc2 0x9f), and each byte 0x80 to 0x9f that is no part of a well-formed UTF-8
// sequence.
std::size_t control_length(std::string_view rest) {
    const auto lead = static_cast<unsigned char>(rest[0]);
    if (lead < 0x20 || lead == 0x7f) {
        return 1;
    }
    const std::size_t sequence = utf8_sequence_length(rest);
    if (sequence == 2 && lead == 0xc2 && static_cast<unsigned char>(rest[1]) <= 0x9f) {
        return 2;
    }
    return sequence == 0 && lead >= 0x80 && lead <= 0x9f ? 1 : 0;
}

// The length of the character at the start of `rest`: a well-formed UTF-8 sequence, kept whole,
// or a single byte.
std::size_t character_length(std::string_view rest) {
    return std::max<std::size_t>(utf8_sequence_length(rest), 1);
}

// Control characters in a pasted command are eaten or acted on by the terminal and the line
// editor, so they are written as printf substitutions of their bytes, which sh, bash and zsh
// all expand inside double quotes: "Tab$(printf '\011')Pen". A substitution drops the newlines
// that end its output, so a run ending in a newline takes the next character of the name along,
// all its bytes; newlines that end the whole name stay as they are, since no substitution can
// produce them.
std::size_t control_run_end(std::string_view name, std::size_t start) {
    std::size_t end = start;
    for (std::size_t length; end < name.size() && (length = control_length(name.substr(end))) > 0;) {
        end += length;
    }
    if (name[end - 1] == '\n' && end < name.size()) {
        end += character_length(name.substr(end));
    }
    return end;
}

std::string control_characters(std::string_view run) {
    const std::size_t last_kept = run.find_last_not_of('\n');
    const std::size_t printable_end = last_kept == std::string_view::npos ? 0 : last_kept + 1;
    std::string text;
    if (printable_end > 0) {
        text += "$(printf '";
        for (const char c : run.substr(0, printable_end)) {
            const auto byte = static_cast<unsigned char>(c);
            text += {'\\', char('0' + (byte >> 6)), char('0' + (byte >> 3 & 7)), char('0' + (byte & 7))};
        }
        text += "')";
    }
    text.append(run.size() - printable_end, '\n');
    return text;
}

std::vector<std::string> xinput_lines(const std::string& device_word, const std::string& matrix) {
    return {"xinput set-float-prop " + device_word + matrix_property, " " + matrix};
}

}  // namespace

std::string matrix_text(const std::array<double, 9>& nine_numbers) {
    std::string text;
    for (const double number : nine_numbers) {
        if (!text.empty()) {
            text += ' ';
        }
        text += fixed_text(number, 10);
    }
    return text;
}

std::string target_matrix_line(const Matrix& targets) {
    return targets.text();
}

std::string offsets_line(double dx, double dy) {
    return shortest_text(dx) + " " + shortest_text(dy);
}

std::string accuracy_line(double accuracy) {
    return "# Accuracy: " + shortest_text(accuracy);
}

std::string shell_quoted_name(std::string_view name) {
    std::string word = "\"";
    for (std::size_t i = 0; i < name.size();) {
        if (control_length(name.substr(i)) > 0) {
            const std::size_t end = control_run_end(name, i);
            word += control_characters(name.substr(i, end - i));
            i = end;
            continue;
        }
        if (const std::size_t length = character_length(name.substr(i)); length > 1) {
            word.append(name.substr(i, length));  // any other character of any script, as it is
            i += length;
            continue;
        }
        const char c = name[i++];
        switch (c) {
            case '"':
            case '\\':
            case '$':
            case '`':
                word += '\\';
                word += c;
                break;
            case '!':
                word += "\"'!'\"";
                break;
            default:
                word += c;
        }
    }
    word += '"';
    return word;
}

std::vector<std::string> xinput_by_id_lines(DeviceId did, const std::string& matrix) {
    return xinput_lines(integer_text(did), matrix);
}

std::string xinput_device_name(const CommandDevice& device) {
    const std::string_view name = device.name;
    const bool read_as_id = name.find_first_not_of("0123456789") == std::string_view::npos;
    const bool read_as_kind = starts_with(name, pointer_prefix) || starts_with(name, keyboard_prefix);
    if (device.name_shared || read_as_id || read_as_kind) {
        return std::string(kind_prefix(device.use)) + device.name;
    }
    return device.name;
}

std::vector<std::string> xinput_by_name_lines(const CommandDevice& device, const std::string& matrix) {
    return xinput_lines(shell_quoted_name(xinput_device_name(device)), matrix);
}

std::string udev_rule_line(const DeviceRecord& device, const std::string& matrix) {
    return "ACTION==\"add|change\", KERNEL==\"event[0-9]*\", ATTRS{id/vendor}==\"" + id_text(device.vid) +
           "\", ATTRS{id/product}==\"" + id_text(device.pid) + "\", ENV{LIBINPUT_CALIBRATION_MATRIX}=\"" + matrix +
           "\"";
}

std::vector<std::string> result_lines(const DeviceRecord& pressing, const CommandDevice& commands, double accuracy,
                                      const std::string& matrix) {
    std::vector<std::string> lines{accuracy_line(accuracy)};
    for (auto&& command : {xinput_by_id_lines(commands.did, matrix), xinput_by_name_lines(commands, matrix)}) {
        lines.insert(lines.end(), command.begin(), command.end());
    }
    lines.push_back(udev_rule_line(pressing, matrix));
    return lines;
}

std::vector<std::string> report_block(const Solved& solved, const DeviceRecord& pressing,
                                      const CommandDevice& commands) {
    std::vector<std::string> lines = solved.progress;
    if (const auto* result = std::get_if<ResultRecord>(&solved.outcome)) {
        const std::vector<std::string> end = result_lines(pressing, commands, result->accuracy, result->matrix_text);
        lines.insert(lines.end(), end.begin(), end.end());
    }
    return lines;
}

}  // namespace ostrevan
