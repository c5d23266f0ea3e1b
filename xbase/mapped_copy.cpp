#include "xbase/mapped_copy.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

namespace kz {

namespace {

// Volatile, with signal fences around the copy: the compiler would else drop
// the store before the copy, which reads nothing of it.
thread_local sigjmp_buf* volatile tCopying = nullptr;
struct sigaction gBefore {};

void onBusError(int signal, siginfo_t* info, void* context) {
    if (sigjmp_buf* back = tCopying) {
        tCopying = nullptr;
        siglongjmp(*back, 1);
    }
    // Not a copy of ours: as if this handler had never been installed.
    if (gBefore.sa_flags & SA_SIGINFO) {
        gBefore.sa_sigaction(signal, info, context);
        return;
    }
    if (gBefore.sa_handler != SIG_DFL && gBefore.sa_handler != SIG_IGN) {
        gBefore.sa_handler(signal);
        return;
    }
    ::sigaction(SIGBUS, &gBefore, nullptr);
    ::raise(SIGBUS);
}

void installOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction a {};
        a.sa_sigaction = onBusError;
        // SA_NODEFER: the jump back out of the handler leaves SIGBUS
        // unblocked without restoring the signal mask, which would cost a
        // system call on every copy.
        a.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&a.sa_mask);
        ::sigaction(SIGBUS, &a, &gBefore);
    });
}

}  // namespace

bool copyFromMapping(void* to, const void* from, std::size_t count) {
    installOnce();
    sigjmp_buf back;
    if (sigsetjmp(back, 0) != 0) return false;
    tCopying = &back;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(to, from, count);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tCopying = nullptr;
    return true;
}

}  // namespace kz
