/*
 * Keeps one open descriptor and takes the lock with flock without waiting, so the lock lasts as
 * long as that descriptor stays open. A save uses a second descriptor: lockReplacement locks the
 * temporary file, the caller renames it, and takeReplacement then moves it into the first place.
 */
#include "launcher/set_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kz::launcher {

SetFileLock::~SetFileLock() {
    dropReplacement();
    close();
}

void SetFileLock::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    locked_ = false;
}

bool SetFileLock::OpenAndLockFile(const std::filesystem::path& path) {
    close();
    refusal_ = Refusal::ReadOnly;
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            locked_ = true;
            refusal_ = Refusal::None;
            return true;
        }
        refusal_ = Refusal::Taken;
        ::close(fd);
    }
    // Opened again for reading, without a lock; this may fail too, and then isOpen() is false.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return false;
}

bool SetFileLock::holds(const std::filesystem::path& path) const {
    if (!locked_) return false;
    struct stat held {};
    struct stat named {};
    // Device and inode identify the file, so a path renamed over since no longer matches.
    return ::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

bool SetFileLock::lockReplacement(const std::filesystem::path& temp) {
    dropReplacement();
    const int fd = ::open(temp.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    next_ = fd;
    return true;
}

void SetFileLock::takeReplacement() {
    if (next_ < 0) return;
    close();
    fd_ = next_;
    next_ = -1;
    locked_ = true;
    refusal_ = Refusal::None;
}

void SetFileLock::dropReplacement() {
    if (next_ >= 0) ::close(next_);
    next_ = -1;
}

bool SetFileLock::lockedByOther(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The probe takes the lock itself until the close. A lock this process holds through another
    // descriptor counts as taken too.
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return taken;
}

}  // namespace kz::launcher
