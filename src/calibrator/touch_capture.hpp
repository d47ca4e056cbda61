#pragma once
// Touch capture, per device:
//
//   no set in progress --press--> collecting 1
//   collecting k       --press--> collecting k + 1        (k = 1 .. 3)
//   collecting 4       --press--> set complete: the list leaves POINTS and is solved
//   collecting k       --device removed--> no set in progress (its touches are dropped)
//
// Devices interleave freely; each press advances only its own device.

#include <optional>
#include <stdexcept>

#include "calibrator/calibrator_state.hpp"

namespace ostrevan {

// A press while no monitor shows the targets: the device is known, but no touch is recorded.
class NoCalibrationMonitor : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Records one press of `device` at `press`, in pixels inside the window of monitor `monitor`
// (its index), which received it. The device record is stored first, whatever follows. The
// touch point is where the press lies on the desktop: that monitor's origin plus the press
// position. Returns the five touches when this press completed the device's set; they have
// then left POINTS already.
std::optional<TouchList> record_press(CalibratorState& state, const DeviceRecord& device, std::size_t monitor,
                                      Point press);

// A device that went away (unplugged, disabled, or removed with its master pointer; not one that only
// moved to another master or was floated) takes its pending touches
// with it, since X hands its id to the next device that comes, which must start a set of its
// own. Its results and its device record stay. Returns whether it had touches pending.
bool forget_pending_touches(CalibratorState& state, DeviceId did);

}  // namespace ostrevan
