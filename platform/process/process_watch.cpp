/*
 * Lets an event loop learn of endings through descriptors: a pidfd for another process, and for
 * this one a pipe that the signal handler fills, made once and then kept.
 */
#include "platform/process/process_watch.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <sys/syscall.h>
#include <unistd.h>

namespace kz::process {

namespace {

int requestPipe[2] = {-1, -1};

// Runs in signal context, so it calls only the async-signal-safe write and puts errno back for the
// code it interrupted.
void onTerminationRequest(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a request: one is enough.
    [[maybe_unused]] const ssize_t n = ::write(requestPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

int watchProcessEnd(pid_t pid) {
    if (pid <= 0) {
        errno = ESRCH;
        return -1;
    }
#ifdef SYS_pidfd_open
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        return fd;
    }
    return -1;
#else
    errno = ENOSYS;
    return -1;
#endif
}

int terminationRequests() {
    if (requestPipe[0] >= 0) return requestPipe[0];
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    // Both ends are stored before the handlers are installed, because the handler writes to
    // requestPipe[1].
    requestPipe[0] = fds[0];
    requestPipe[1] = fds[1];
    struct sigaction a {};
    a.sa_handler = onTerminationRequest;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESTART;
    for (const int s : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(s, &a, nullptr);
    return requestPipe[0];
}

}  // namespace kz::process
