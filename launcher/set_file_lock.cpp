#include "launcher/set_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kz::launcher {

SetFileLock::~SetFileLock() { close(); }

void SetFileLock::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    locked_ = false;
}

bool SetFileLock::OpenAndLockFile(const std::filesystem::path& path) {
    close();
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            locked_ = true;
            return true;
        }
        ::close(fd);
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return false;
}

bool SetFileLock::lockedByOther(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return taken;
}

}  // namespace kz::launcher
