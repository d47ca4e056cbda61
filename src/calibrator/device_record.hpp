#pragma once

#include <optional>
#include <string>

namespace ostrevan {

// The XInput 2 id of the physical device behind a press: the key of every per-device map.
using DeviceId = int;

// A device as GDK described it at its latest press. Vendor and product id are absent when GDK
// reports none (XTEST devices have neither).
struct DeviceRecord {
    std::string name;
    std::optional<std::string> vid;
    std::optional<std::string> pid;
    DeviceId did = 0;
};

// A vendor or product id as text: the id itself, or None when there is none.
inline std::string id_text(const std::optional<std::string>& id) {
    return id.value_or("None");
}

}  // namespace ostrevan
