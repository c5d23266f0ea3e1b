#pragma once
// A write lock on a file held by another process (a child made for it) for
// as long as the object lives, as another program holding a table would:
// the locks of this process's own opens would not stand for it. The whole
// file, or the bytes from start on (a table's records past its header).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace kz::test {

class OtherProgramsLock {
public:
    explicit OtherProgramsLock(const std::filesystem::path& file, off_t start = 0) {
        if (::pipe(locked_) != 0 || ::pipe(done_) != 0) return;
        holder_ = ::fork();
        if (holder_ == 0) {
            const int fd = ::open(file.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = start;
            char c = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            (void)!::write(locked_[1], &c, 1);
            (void)!::read(done_[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        held_ = holder_ > 0 && ::read(locked_[0], &c, 1) == 1 && c == 'y';
    }
    ~OtherProgramsLock() {
        if (holder_ > 0) {
            (void)!::write(done_[1], "x", 1);
            ::waitpid(holder_, nullptr, 0);
        }
        for (int fd : {locked_[0], locked_[1], done_[0], done_[1]})
            if (fd >= 0) ::close(fd);
    }
    OtherProgramsLock(const OtherProgramsLock&) = delete;
    OtherProgramsLock& operator=(const OtherProgramsLock&) = delete;
    // Whether the other process got the lock.
    bool held() const { return held_; }

private:
    int locked_[2] = {-1, -1}, done_[2] = {-1, -1};
    pid_t holder_ = -1;
    bool held_ = false;
};

}  // namespace kz::test
