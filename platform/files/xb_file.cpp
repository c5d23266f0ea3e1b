/*
 * Opens regular files through POSIX descriptors and reads and writes them at a position kept in
 * the object, with pread and pwrite, so the descriptor's own offset plays no part. openRegular
 * sets descriptor, position, path and opening stamp together once all its checks have passed.
 * zread sits on top: it asks rangeLocked before each rawRead and, when the range is locked, asks
 * the user or waits as the shared ReadGuard says.
 */
#include "platform/files/xb_file.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"

namespace kz {

namespace {

// The string-table id of "Error reading file %s".
constexpr unsigned kStrErrorReadingFile = 783;

}  // namespace

XbFile::~XbFile() { close(); }

namespace {

XbFileStamp stampOf(const struct stat& st) {
    XbFileStamp s;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::int64_t>(st.st_size);
    // Seconds are widened to 64 bits before they are multiplied, then the nanoseconds are added: 2
    // s and 5 ns give 2000000005.
    s.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

}  // namespace

std::optional<XbFileStamp> fileStampOf(const std::string& path) {
    struct stat st {};
    // stat follows a symbolic link, as openRead does, so both see the same target.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return stampOf(st);
}

XbFile::XbFile(XbFile&& other) noexcept
    : fd_(other.fd_), pos_(other.pos_), path_(std::move(other.path_)), opened_(other.opened_) {
    // The source gives up its descriptor; otherwise its destructor would close the file this
    // object now owns.
    other.fd_ = -1;
    other.pos_ = 0;
}

XbFile& XbFile::operator=(XbFile&& other) noexcept {
    // Without this test, a move onto itself would close the very descriptor it is about to keep.
    if (this != &other) {
        close();
        fd_ = other.fd_;
        pos_ = other.pos_;
        path_ = std::move(other.path_);
        opened_ = other.opened_;
        other.fd_ = -1;
        other.pos_ = 0;
    }
    return *this;
}

bool XbFile::openRegular(const std::string& path, int flags) {
    // The earlier file goes first, so a failed open leaves the object closed rather than still on
    // the old file.
    close();
    // O_NONBLOCK: the open of a pipe would wait for a writer; it is
    // refused below with any other file that is not a regular one.
    int fd = ::open(path.c_str(), flags | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // The check is made on the open descriptor, not on the path, so it concerns the file really
    // opened even if the path is given to another one meanwhile. The same look supplies the
    // opening stamp.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (const int fileFlags = ::fcntl(fd, F_GETFL); fileFlags >= 0) ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK);
    fd_ = fd;
    pos_ = 0;
    path_ = path;
    opened_ = stampOf(st);
    return true;
}

bool XbFile::openRead(const std::string& path) { return openRegular(path, O_RDONLY | O_CLOEXEC); }

// O_NOFOLLOW makes the open fail when the last component is a symbolic link, and without O_CREAT a
// missing file is not made.
bool XbFile::openReadWrite(const std::string& path) { return openRegular(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW); }

bool XbFile::write(const void* buffer, std::size_t count) {
    if (fd_ < 0) return false;
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // pwrite may take fewer bytes than asked, so the loop goes on with the rest. After an
        // error pos_ stays where it was, although some bytes may already be in the file.
        ssize_t n = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(pos_ + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    pos_ += static_cast<std::int64_t>(done);
    return true;
}

void XbFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pos_ = 0;
    opened_ = XbFileStamp{};
}

bool XbFile::seek(std::int64_t offset) {
    // An offset past the end is accepted; a read there simply answers 0 bytes.
    if (fd_ < 0 || offset < 0) return false;
    pos_ = offset;  // reads use pread at this position
    return true;
}

std::int64_t XbFile::length() const {
    if (fd_ < 0) return -1;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

XbFileStamp XbFile::stamp() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return XbFileStamp{};
    return stampOf(st);
}

std::int64_t XbFile::rawRead(void* buffer, std::size_t count, int* errnoOut) {
    if (errnoOut) *errnoOut = 0;
    if (fd_ < 0) {
        if (errnoOut) *errnoOut = EBADF;
        return -1;
    }
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(pos_ + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errnoOut) *errnoOut = errno;
            // An error after some bytes is a short read, not a failure: if 60 of 100 bytes came
            // first, the answer is 60, the position moves by 60 and errnoOut still holds the
            // error.
            if (done == 0) return -1;
            break;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    pos_ += static_cast<std::int64_t>(done);
    return static_cast<std::int64_t>(done);
}

bool XbFile::rangeLocked(std::int64_t offset, std::size_t count) const {
    // A count of 0 must stop here, since a lock length of 0 means "to the end of the file" to
    // fcntl.
    if (fd_ < 0 || count == 0) return false;
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(count);
    // The open-file-description lock commands require a zero l_pid and fail otherwise.
    fl.l_pid = 0;
    // Open-file-description locks see the locks of other programs and of
    // other opens in this process alike.
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return false;
    // The kernel sets l_type to F_UNLCK when a read lock could be placed; otherwise it describes
    // the lock in the way. A query that fails counts as not locked, and the read itself then
    // decides.
    return fl.l_type != F_UNLCK;
}

ReadGuard& readGuard() {
    static ReadGuard guard;
    return guard;
}

namespace {

std::string_view baseName(const std::string& path) {
    // The colon counts as a separator as well, so "C:X.DBF" is shown as "X.DBF".
    auto p = path.find_last_of("/\\:");
    return p == std::string::npos ? std::string_view(path) : std::string_view(path).substr(p + 1);
}

bool defaultAskRetry(std::string_view fileName) {
    return showMessage(kMsgOkCancel, messageText(kStrErrorReadingFile, {fileName})) == kIdOk;
}

}  // namespace

std::int64_t zread(XbFile& file, void* buffer, std::size_t count) {
    ReadGuard& guard = readGuard();
    int waits = 0;
    for (;;) {
        bool lockViolation = false;
        std::int64_t start = file.position();
        // Such locks are advisory: pread would read through them without an error, so the range
        // has to be asked about first.
        if (file.rangeLocked(start, count)) {
            lockViolation = true;
        } else {
            int err = 0;
            std::int64_t n = file.rawRead(buffer, count, &err);
            if (n >= 0) return n;
            // These errors are treated like a lock and go through the same asking or waiting;
            // other errors end the call with -1.
            if (err == EAGAIN || err == EACCES || err == EDEADLK) lockViolation = true;
            file.seek(start);
        }
        if (!lockViolation) return -1;
        // Asking has no limit on tries: the loop runs until the read succeeds, fails otherwise or
        // the user declines.
        if (guard.mode == ReadGuard::kAsk) {
            bool retry =
                guard.askRetry ? guard.askRetry(baseName(file.path())) : defaultAskRetry(baseName(file.path()));
            if (!retry) return -1;
            continue;
        }
        // The first look costs no wait. With the defaults 60 rounds of 5 pauses follow, 300
        // seconds in all, before this gives up; with waitRetries 0 it gives up at once.
        if (waits >= guard.waitRetries) {
            // The wait is over: the run says what it waited for and how long.
            const long seconds = static_cast<long>(guard.waitRetries) * guard.pausesPerRetry;
            showMessage(kMsgError, messageText(kStrErrorReadingFile, {baseName(file.path())}) +
                                       ": locked by another program; waited " + std::to_string(seconds) +
                                       " seconds in " + std::to_string(guard.waitRetries) + " tries");
            return -1;
        }
        ++waits;
        // The pause is cut into seconds so that a cancel is noticed after the current one, not at
        // the end of the round.
        for (int i = 0; i < guard.pausesPerRetry; ++i) {
            if (guard.pauseOneSecond)
                guard.pauseOneSecond();
            else
                std::this_thread::sleep_for(std::chrono::seconds(1));
            if (guard.pumpOne && guard.pumpOne()) return -1;
        }
    }
}

}  // namespace kz
