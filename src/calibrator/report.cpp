#include "calibrator/report.hpp"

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

bool is_control(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// Control characters in a pasted command are eaten or acted on by the terminal and the line
// editor, so they are written as printf substitutions, which sh, bash and zsh all expand inside
// double quotes: "Tab$(printf '\011')Pen". A substitution drops the newlines that end its
// output, so a run ending in a newline takes the next character of the name along; newlines
// that end the whole name stay as they are, since no substitution can produce them.
std::size_t control_run_end(std::string_view name, std::size_t start) {
    std::size_t end = start;
    while (end < name.size() && is_control(name[end])) {
        ++end;
    }
    if (name[end - 1] == '\n' && end < name.size()) {
        ++end;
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
        if (is_control(name[i])) {
            const std::size_t end = control_run_end(name, i);
            word += control_characters(name.substr(i, end - i));
            i = end;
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
