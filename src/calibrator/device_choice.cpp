/*
 * Finds, in a list of X devices, the one whose calibration matrix stands for the device that was
 * pressed. The answer starts as the pressing device itself; if the list still has it, its use is
 * taken from there and a search for a holder may replace it. The helpers hand around pointers into
 * the caller's vector, with null for no match, so they hold only while that vector is unchanged.
 */
#include "calibrator/device_choice.hpp"

#include <algorithm>

namespace ostrevan {
namespace {

const XDevice* find(const std::vector<XDevice>& devices, DeviceId did) {
    const auto found = std::find_if(devices.begin(), devices.end(), [&](const XDevice& d) { return d.id == did; });
    return found == devices.end() ? nullptr : &*found;
}

// Requires the matrix as well as the driver's mark. has_property requires it too, so
// calibration_target can dereference the calibration of whatever holder returns.
bool driver_holds(const XDevice& device) {
    return device.calibration && device.driver_calibration;
}

bool has_property(const XDevice& device) {
    return device.calibration.has_value();
}

using Holds = bool (*)(const XDevice&);

// The one device other than `pressing` that drives the same kernel device and `holds`.
const XDevice* sibling(const std::vector<XDevice>& devices, const XDevice& pressing, Holds holds) {
    const XDevice* chosen = nullptr;
    for (const XDevice& device : devices) {
        // The check that pressing has a node matters: two absent nodes compare equal, so unrelated
        // devices without one would otherwise pass as siblings.
        if (device.id != pressing.id && pressing.device_node && device.device_node == pressing.device_node &&
            holds(device)) {
            if (chosen) {
                return nullptr;
            }
            chosen = &device;
        }
    }
    return chosen;
}

const XDevice* holder(const std::vector<XDevice>& devices, const XDevice& pressing) {
    for (const Holds holds : {driver_holds, has_property}) {
        if (holds(pressing)) {
            return &pressing;
        }
        if (const XDevice* other = sibling(devices, pressing, holds)) {
            return other;
        }
    }
    return nullptr;
}

bool name_shared(const std::vector<XDevice>& devices, DeviceId did, const std::string& name) {
    // The device is left out by its id, since it would always match its own name.
    return std::any_of(devices.begin(), devices.end(), [&](const XDevice& d) { return d.id != did && d.name == name; });
}

}  // namespace

CalibrationTarget calibration_target(const std::vector<XDevice>& devices, const DeviceRecord& pressing) {
    CalibrationTarget target;
    // The press record carries no use, so slave_pointer stands until the list supplies the real
    // one.
    target.device = {pressing.did, pressing.name, DeviceUse::slave_pointer,
                     name_shared(devices, pressing.did, pressing.name)};
    const XDevice* listed = find(devices, pressing.did);
    if (!listed) {
        return target;  // gone since its press: nothing holds a calibration for it any more
    }
    target.device.use = listed->use;
    if (const XDevice* chosen = holder(devices, *listed)) {
        target.device = {chosen->id, chosen->name, chosen->use, name_shared(devices, chosen->id, chosen->name)};
        target.held = true;
        target.current = *chosen->calibration;
    }
    return target;
}

bool reports_absolute_positions(const std::vector<XDevice>& devices, DeviceId did) {
    const XDevice* device = find(devices, did);
    return device && device->absolute;
}

}  // namespace ostrevan
