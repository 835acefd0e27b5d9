#pragma once

// A core dump of the process would hold the passwords it has in memory in the clear. Turns core
// dumps off for the process (and its children): not dumpable (which also keeps other processes of
// the user from attaching a debugger or reading its memory) and a core size limit of 0. True when
// both took effect.
bool DisableCoreDumps() noexcept;
