/*
 * Writes a file under a temporary name and puts it in place of the target only when it is
 * complete. open() makes the temporary file and wraps its descriptor in a QFile, the caller writes
 * through device(), and commit() or discard() ends the work. Whatever writes to the device must
 * have finished before commit().
 */
#include "drivers/kzpd/output_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/file_ops.h"
#include "platform/files/process_temp_file.h"

namespace kz::kzpd {

bool OutputFile::open(std::string* error) {
    discard();
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    auto temp = files::createProcessTempFile(folder, "." + target_.filename().string() + ".", "tmp", error);
    if (!temp) return false;
    fd_ = temp->fd;
    temp_ = temp->path;
    // The finished file gets the old target's permission bits, or those a
    // new file of this user would get.
    struct stat st {};
    mode_t mode = 0;
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With a umask of 022 a new file gets 0644.
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
    file_ = std::make_unique<QFile>();
    // QFile must leave the descriptor open when it closes, because commit() still has to sync it.
    if (!file_->open(fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        if (error) *error = file_->errorString().toStdString();
        discard();
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string* error) {
    if (!file_ || fd_ < 0) return false;
    bool ok = file_->flush() && file_->error() == QFileDevice::NoError;
    if (!ok && file_->error() == QFileDevice::WriteError) diskFull_ = true;
    file_->close();
    // The data reaches the disk before the rename, so the target's name does not come to stand for
    // a half-written file.
    if (ok && ::fsync(fd_) != 0) {
        diskFull_ = errno == ENOSPC || errno == EDQUOT;
        ok = false;
    }
    if (ok && ::close(fd_) != 0) ok = false;
    fd_ = ok ? -1 : fd_;
    if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) ok = false;
    if (!ok) {
        if (error) *error = std::strerror(errno);
        discard();
        return false;
    }
    // With the name cleared, the discard() in the destructor has nothing to remove.
    temp_.clear();
    file_.reset();
    return true;
}

void OutputFile::discard() {
    if (file_) file_->close();
    file_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    std::error_code ec;
    if (!temp_.empty()) std::filesystem::remove(temp_, ec);
    temp_.clear();
}

}  // namespace kz::kzpd
