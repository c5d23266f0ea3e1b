#pragma once
// The lock on the open set file: while one launcher has a set open, the
// file stays open with an exclusive advisory lock (flock), so that a
// second launcher opening the same set finds it taken and works
// read-only. Programs that do not ask for the lock are not stopped.
#include <filesystem>

namespace kz::launcher {

class SetFileLock {
public:
    SetFileLock() = default;
    ~SetFileLock();
    SetFileLock(const SetFileLock&) = delete;
    SetFileLock& operator=(const SetFileLock&) = delete;

    // OpenAndLockFile: closes the handle held, opens the file again and
    // keeps it open; answers whether it could be opened for writing and
    // locked (else it is held open for reading only, without the lock).
    bool OpenAndLockFile(const std::filesystem::path& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool locked() const { return locked_; }

    // Whether another holder has the file locked now.
    static bool lockedByOther(const std::filesystem::path& path);

private:
    int fd_ = -1;
    bool locked_ = false;
};

}  // namespace kz::launcher
