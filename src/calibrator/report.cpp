#include "calibrator/report.hpp"

#include "matrix/number_text.hpp"

namespace ostrevan {
namespace {

const char* const matrix_property = " \"libinput Calibration Matrix\" \\";

std::vector<std::string> xinput_lines(const std::string& device_word, const std::string& matrix) {
    return {"xinput set-float-prop " + device_word + matrix_property, " " + matrix};
}

}  // namespace

std::string matrix_text(const std::vector<double>& nine_numbers) {
    std::string text;
    for (const double number : nine_numbers) {
        if (!text.empty()) {
            text += ' ';
        }
        text += fixed_text(number, 10);
    }
    return text;
}

std::string offsets_line(double dx, double dy) {
    return shortest_text(dx) + " " + shortest_text(dy);
}

std::string accuracy_line(double accuracy) {
    return "# Accuracy: " + shortest_text(accuracy);
}

std::string shell_quoted_name(std::string_view name) {
    std::string word = "\"";
    for (const char c : name) {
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

std::vector<std::string> xinput_by_name_lines(std::string_view name, const std::string& matrix) {
    return xinput_lines(shell_quoted_name(name), matrix);
}

std::string udev_rule_line(const DeviceRecord& device, const std::string& matrix) {
    return "ACTION==\"add|change\", KERNEL==\"event[0-9]*\", ENV{ID_SEAT}==\"seat0\", ENV{ID_VENDOR_ID}==\"" +
           id_text(device.vid) + "\", ENV{ID_MODEL_ID}==\"" + id_text(device.pid) +
           "\", ENV{LIBINPUT_CALIBRATION_MATRIX}=\"" + matrix + "\"";
}

std::vector<std::string> result_lines(const DeviceRecord& device, double accuracy, const std::string& matrix) {
    std::vector<std::string> lines{accuracy_line(accuracy)};
    for (auto&& command : {xinput_by_id_lines(device.did, matrix), xinput_by_name_lines(device.name, matrix)}) {
        lines.insert(lines.end(), command.begin(), command.end());
    }
    lines.push_back(udev_rule_line(device, matrix));
    return lines;
}

}  // namespace ostrevan
