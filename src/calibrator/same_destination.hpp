#pragma once

namespace ostrevan {

// Whether writes to the two descriptors land in the same place, so that the order of their lines
// matters: the same file or pipe (the same device and inode, through one open description or
// two), or the same terminal, which its own node, /dev/tty and /dev/console all name, each by an
// inode of its own. Only descriptors open for writing count: a read-only placeholder for a
// closed descriptor must not take the other one's lines.
bool same_destination(int a, int b);

}  // namespace ostrevan
