#pragma once

namespace ostrevan {

// The program paints with Cairo alone, yet GTK probes GL when it opens a display on which no
// GTK program ran before (a kiosk or a bare X session, where touch screens are often
// calibrated): some 56 MiB of peak memory, and a crash inside the GL driver when the X server
// goes away meanwhile. GTK's own switch, the flag "disable" in GDK_GL, turns that off; it is
// added to whatever GDK_GL flags the user set, which GTK still reads. Call before GTK starts,
// while the program has one thread. The program starts no other program, so nothing inherits it.
void keep_gtk_from_probing_gl();

}  // namespace ostrevan
