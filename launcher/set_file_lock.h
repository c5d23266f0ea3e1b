#pragma once
// The lock on the open set file: while one launcher has a set open, the
// file stays open with an exclusive advisory lock (flock), so that a
// second launcher opening the same set finds it taken and works
// read-only. Programs that do not ask for the lock are not stopped.
#include <filesystem>

namespace kz::launcher {

class SetFileLock {
public:
    // Why a file was not locked.
    enum class Refusal {
        None,      // locked
        ReadOnly,  // the file cannot be opened for writing (its mode, the file system)
        Taken,     // another holder has it locked
    };

    SetFileLock() = default;
    ~SetFileLock();
    SetFileLock(const SetFileLock&) = delete;
    SetFileLock& operator=(const SetFileLock&) = delete;

    // OpenAndLockFile: closes the handle held, opens the file again and
    // keeps it open; answers whether it could be opened for writing and
    // locked (else it is held open for reading only, without the lock, and
    // refusal() says why).
    bool OpenAndLockFile(const std::filesystem::path& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool locked() const { return locked_; }
    Refusal refusal() const { return refusal_; }
    // Whether the lock held is on the file now at path.
    bool holds(const std::filesystem::path& path) const;

    // Saving: the new file is locked before it takes the set's name, so
    // that the set is never without its lock. lockReplacement locks the
    // temporary file (false when it cannot); once it has been renamed over
    // the set, takeReplacement makes it the file held and lets the old one
    // go; dropReplacement forgets it after a failed save.
    bool lockReplacement(const std::filesystem::path& temp);
    void takeReplacement();
    void dropReplacement();

    // Whether another holder has the file locked now.
    static bool lockedByOther(const std::filesystem::path& path);

private:
    int fd_ = -1;
    int next_ = -1;
    bool locked_ = false;
    Refusal refusal_ = Refusal::None;
};

}  // namespace kz::launcher
