#pragma once
// Our programs hold a password while they connect (typed, from the environment or from the data link file), and the
// window keeps one for as long as it may reconnect.

namespace app {

// Makes the process non-dumpable, first thing in main: it writes no core file, and no process of the same user
// may attach to it or read its memory (/proc/PID/mem), which only root may do then.
void keepMemoryPrivate();

}  // namespace app
