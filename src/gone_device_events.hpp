#pragma once

#include <gdk/gdk.h>

namespace ostrevan {

// Input events of a device that GDK has already forgotten, such as the last presses of a master
// pointer removed while they were on their way (xinput remove-master). GDK 3 looks a press's
// source device up by its id and dereferences what it finds without a check, so such a press ends
// the program with a segmentation fault (3 of 96 runs of the removal race in the end-to-end
// tests). They are dropped before GDK translates them: no device that GDK knows made them. Call
// once, after GTK has opened the display (X11 only).
void drop_events_of_gone_devices(GdkDisplay* display);

}  // namespace ostrevan
