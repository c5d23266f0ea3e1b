#pragma once
// Learning of ends without polling: another process's end, and the
// requests to end this one (SIGTERM, SIGHUP, SIGINT), each as a descriptor
// that an event loop watches and that becomes readable when it happened.
#include <sys/types.h>

namespace kz::process {

// A descriptor that becomes readable once the process has ended (also
// while nobody has collected it yet); the caller closes it. -1 when the
// process is gone already (errno ESRCH) or the system cannot watch it.
int watchProcessEnd(pid_t pid);

// SIGTERM, SIGHUP and SIGINT no longer end the process at once: each is
// written to a pipe whose reading end this answers (the same one on every
// call), so that the program ends in its own way. -1 when the pipe cannot
// be made. Programs started later get the default handling back.
int terminationRequests();

}  // namespace kz::process
