// Writes and flushes of the files the programs keep, with the fault plan
// that tests use to make the Nth of them fail or end the process there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/files/file_ops.h"

namespace kz::files {

namespace {

std::mutex planLock;
WriteFaultPlan plan;
std::atomic<long> counted{0};

// Counts one write or flush; true when the plan makes this one fail (errno
// set). A plan that ends the process ends it here, before the write.
bool faultHere() {
    const long n = ++counted;
    WriteFaultPlan p;
    {
        std::lock_guard<std::mutex> guard(planLock);
        p = plan;
    }
    if (p.mode == WriteFaultPlan::Mode::None) return false;
    const bool hit = p.mode == WriteFaultPlan::Mode::FailFromThen ? n >= p.at : n == p.at;
    if (!hit) return false;
    if (p.mode == WriteFaultPlan::Mode::EndProcess) ::_exit(kFaultExitStatus);
    errno = p.error;
    return true;
}

}  // namespace

void setWriteFaultPlan(const WriteFaultPlan& p) {
    std::lock_guard<std::mutex> guard(planLock);
    plan = p;
    counted = 0;
}

long writeCount() { return counted; }

bool writeAllAt(int fd, const void* data, std::size_t n, std::int64_t offset) {
    if (faultHere()) return false;
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = offset < 0 ? ::write(fd, p + done, n - done)
                                     : ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return false;
        if (w == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool writeAll(int fd, const void* data, std::size_t n) { return writeAllAt(fd, data, n, -1); }

bool syncData(int fd) { return !faultHere() && ::fdatasync(fd) == 0; }

bool syncFile(int fd) { return !faultHere() && ::fsync(fd) == 0; }

std::filesystem::path finalTarget(const std::filesystem::path& path) {
    std::filesystem::path p = path;
    for (int i = 0; i < 40; ++i) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::error_code ec;
        const auto next = std::filesystem::read_symlink(p, ec);
        if (ec) return p;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;
}

}  // namespace kz::files
