/*
 * Checks which device calibration commands must address after a press, and whether the pressing
 * device reports absolute positions. calibration_target gets the device list and the record of the
 * press; a single device on the same node with the driver's property wins, even over a property on
 * the pressing device itself. Without a holder the target stays the pressing device, with held
 * false and the identity as its current matrix.
 */
#include "calibrator/device_choice.hpp"

#include <gtest/gtest.h>

namespace ostrevan {
namespace {

// The two matrices differ from each other and from the identity, so the current matrix in a result
// shows whose property was read.
const Matrix3 parent_matrix{{{{1.01, 0, -0.002}, {0, 0.99, 0.004}, {0, 0, 1}}}};
const Matrix3 stray_matrix{{{{2, 0, 0}, {0, 2, 0}, {0, 0, 1}}}};
constexpr auto pointer = DeviceUse::slave_pointer;
constexpr auto keyboard = DeviceUse::slave_keyboard;

// {id, name, use, device node, calibration, the driver's (with its Default), absolute}
XDevice driver_device(DeviceId id, std::string name, DeviceUse use, const char* node, Matrix3 calibration) {
    return {id, std::move(name), use, std::string(node), calibration, true, true};
}
// The sixth field is false: a calibration given here is a property that did not come from the
// driver, as on a tool where a client created it.
XDevice plain_device(DeviceId id, std::string name, DeviceUse use, std::optional<std::string> node,
                     std::optional<Matrix3> calibration = std::nullopt) {
    return {id, std::move(name), use, std::move(node), calibration, false, true};
}

TEST(DeviceChoice, TheCommandsAddressTheDeviceThatHoldsTheCalibration) {
    // Stands first in each list and must not be chosen in any case.
    const XDevice core{2, "Virtual core pointer", DeviceUse::master_pointer, std::nullopt, std::nullopt, false, false};
    // The holder is a keyboard here, so a search among pointers alone would miss it.
    const XDevice pen_parent = driver_device(10, "Example Pen Display", keyboard, "/dev/input/event5", parent_matrix);
    // Only the shared node ties the tool to its parent; the names differ.
    const XDevice pen_tool = plain_device(11, "Example Pen Display Pen (0)", pointer, "/dev/input/event5");
    const XDevice touch = driver_device(12, "Example Touch Panel", pointer, "/dev/input/event6", identity_matrix);
    // Has the touch panel's exact name, which makes name_shared true in the first case. The pen's
    // name merely begins with its parent's, and that does not count as shared.
    const XDevice touch_keys = plain_device(13, "Example Touch Panel", keyboard, "/dev/input/event6");
    const struct {
        const char* what;
        std::vector<XDevice> devices;
        DeviceId pressing;
        std::optional<DeviceId> holder;  // none: the commands address the pressing device
        // Where there is no holder this is the identity, and use is pointer even for a device no
        // longer in the list.
        Matrix3 current;
        DeviceUse use;
        bool name_shared;
    } cases[] = {
        {"a touch screen holds its own", {core, touch, touch_keys}, 12, 12, identity_matrix, pointer, true},
        {"a pen's tool: its parent of the same node holds it, a keyboard to xinput",
         {core, pen_parent, pen_tool},
         11,
         10,
         parent_matrix,
         keyboard,
         false},
        {"a tool on which a client created the property: the parent's driver property wins",
         {core, pen_parent,
          plain_device(11, "Example Pen Display Pen (0)", pointer, "/dev/input/event5", stray_matrix)},
         11,
         10,
         parent_matrix,
         keyboard,
         false},
        {"another driver's device (or a test server's) with the property, and no node",
         {core, plain_device(4, "Virtual core XTEST pointer", pointer, std::nullopt, stray_matrix)},
         4,
         4,
         stray_matrix,
         pointer,
         false},
        {"a tool whose node two devices hold the driver's property for: no choice",
         {core, pen_parent, driver_device(14, "Second parent", keyboard, "/dev/input/event5", stray_matrix), pen_tool},
         11,
         std::nullopt,
         identity_matrix,
         pointer,
         false},
        {"nobody has the property",
         {core, plain_device(4, "Virtual core XTEST pointer", pointer, std::nullopt)},
         4,
         std::nullopt,
         identity_matrix,
         pointer,
         false},
        {"a tool without a node does not look for a parent",
         {core, pen_parent, plain_device(11, "Example Pen Display Pen (0)", pointer, std::nullopt)},
         11,
         std::nullopt,
         identity_matrix,
         pointer,
         false},
        {"a device gone since its press", {core, pen_parent}, 11, std::nullopt, identity_matrix, pointer, false},
    };
    for (const auto& c : cases) {
        // Ids other than 11 get a name that no listed device has, so a holder's name has to come
        // from the list and not from this record.
        const DeviceRecord pressing{c.pressing == 11 ? "Example Pen Display Pen (0)" : "Pressing", "0a1b", "3e4f",
                                    c.pressing};
        const CalibrationTarget target = calibration_target(c.devices, pressing);
        EXPECT_EQ(target.held, c.holder.has_value()) << c.what;
        // For the pen tool, 11 pressed gives 10; with two possible parents the answer falls back
        // to 11.
        EXPECT_EQ(target.device.did, c.holder.value_or(c.pressing)) << c.what;
        EXPECT_EQ(target.current, c.current) << c.what;
        EXPECT_EQ(target.device.use, c.use) << c.what;
        EXPECT_EQ(target.device.name_shared, c.name_shared) << c.what;
        // Without a holder there is no listed device whose name the target must carry.
        if (c.holder) {
            for (const XDevice& device : c.devices) {
                if (device.id == *c.holder) {
                    EXPECT_EQ(target.device.name, device.name) << c.what;
                }
            }
        }
    }
}

TEST(DeviceChoice, AbsolutePositionsAreThePressingDevicesOwn) {
    // The two devices differ in id, name and the last field only, so that field must decide the
    // answer.
    const std::vector<XDevice> devices{{4, "XTEST", pointer, std::nullopt, std::nullopt, false, false},
                                       {6, "Panel", pointer, std::nullopt, std::nullopt, false, true}};
    EXPECT_FALSE(reports_absolute_positions(devices, 4));
    EXPECT_TRUE(reports_absolute_positions(devices, 6));
    // An id that is not in the list counts as not absolute and must not throw.
    EXPECT_FALSE(reports_absolute_positions(devices, 7)) << "a device that has gone";
}

}  // namespace
}  // namespace ostrevan
