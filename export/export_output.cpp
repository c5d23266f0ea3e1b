/*
 * Takes an export from a temporary file to the finished target. After create, the drivers write
 * the temporary file, and then commit syncs it, sets its mode and renames it, or abort removes it.
 * done_ marks that one of these has happened or that the object was moved from, which keeps the
 * destructor from removing anything then.
 */
#include "export/export_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/file_ops.h"
#include "platform/files/process_temp_file.h"

namespace kz {

namespace fs = std::filesystem;

std::optional<ExportOutputFile> ExportOutputFile::create(const fs::path& target, std::string* error) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (error) *error = "not a regular file";
        return std::nullopt;
    }
    // The temporary file shares the target's folder, so the final rename stays within one file
    // system. For "out/sales.dbf" the folder is "out", the prefix ".sales." and the extension
    // "dbf".
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::string ext = target.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    const std::string prefix = "." + target.stem().string() + ".";
    auto temp = files::createProcessTempFile(folder, prefix, ext.empty() ? "tmp" : ext, error);
    if (!temp) return std::nullopt;
    ExportOutputFile out;
    out.target_ = target;
    out.temp_ = temp->path;
    out.fd_ = temp->fd;
    return out;
}

ExportOutputFile::ExportOutputFile(ExportOutputFile&& o) noexcept
    : target_(std::move(o.target_)), temp_(std::move(o.temp_)), fd_(o.fd_), done_(o.done_) {
    o.fd_ = -1;
    // Without this the moved-from object's destructor could act on an output it no longer owns.
    o.done_ = true;
}

ExportOutputFile::~ExportOutputFile() { abort(); }

int ExportOutputFile::releaseDescriptor() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// May be called repeatedly: after a commit or an earlier abort there is no descriptor to close and
// no file to remove.
void ExportOutputFile::abort() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!done_ && !temp_.empty()) files::removeFile(temp_);
    done_ = true;
}

bool ExportOutputFile::commit(std::string* error) {
    if (done_) {
        if (error) *error = "the output was already ended";
        return false;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    mode_t mode = 0666;
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is set to 0 and put back at once. It
        // belongs to the whole process. With a mask of 022 a new file gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    // Opened again by name because the descriptor may have been handed to a driver. Syncing before
    // the rename keeps a crash from leaving the target's name on data that never reached the disk.
    const int fd = ::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    // The mode is set before the rename, so the target never shows up with the temporary file's
    // narrow permissions.
    ok = ok && ::chmod(temp_.c_str(), mode) == 0 && ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        // The reason is read before abort, whose own system calls could change errno.
        if (error) *error = std::strerror(errno);
        abort();
        return false;
    }
    done_ = true;
    return true;
}

}  // namespace kz
