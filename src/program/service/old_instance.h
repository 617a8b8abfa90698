#pragma once

#include <sys/types.h>

#include <functional>

#include "util/clock.h"

// The hand-over from an older instance of the program ("CLOSEOLD <pid>"):
// the old instance starts us and then ends itself; we give it time to go
// before we take its port and files.
namespace vardbro {

// True while the process runs: it exists (even when it belongs to another
// user) and is not a zombie that only waits to be reaped. False for 0 and
// negative ids, which name process groups rather than a process.
bool ProcessExists(pid_t pid);

// Returns at once for pid 0. Otherwise waits in steps of 100 ms while the
// process exists, at most 10 s from the start of the wait, and then another
// 1000 ms. Sends the old process nothing: it ends by itself, and a signal to
// a process id taken from the command line could hit an unrelated process.
void WaitForOldInstance(pid_t pid, Clock& clock, const std::function<bool(pid_t)>& exists = ProcessExists);

}  // namespace vardbro
