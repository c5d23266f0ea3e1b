/*
 * Writes the listing in steps where each depends on the one before: check the folder, fill a
 * temporary file in it, flush, close, then rename over the target. The first failure skips the
 * later steps except the close, and its errno is the one reported.
 */
#include "listing/listing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "listing/spec_listing.h"
#include "platform/files/file_ops.h"

namespace kz::listing {

namespace {

void setError(std::string* error, const std::string& what, int code) {
    if (error) *error = what + ": " + std::strerror(code);
}

// Writes all of it, going on after short writes and interruptions.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Without this a write that takes nothing would repeat for ever; errno is set because the
        // caller reads it.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

// The folder must be the user's own real folder (made, private, when missing).
static bool ownFolder(const std::filesystem::path& folder, std::string* error) {
    struct stat st {};
    // lstat does not follow a link, so a link standing at the folder's name fails the directory
    // test below.
    if (::lstat(folder.c_str(), &st) != 0) {
        // The second lstat fills st for the new folder, which the tests below read.
        if (errno != ENOENT || ::mkdir(folder.c_str(), 0700) != 0 || ::lstat(folder.c_str(), &st) != 0) {
            setError(error, "cannot make " + folder.string(), errno);
            return false;
        }
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        if (error) *error = folder.string() + " is not a folder of this user";
        return false;
    }
    return true;
}

bool writeListingFile(const std::filesystem::path& folder, const std::vector<std::string>& lines, std::string* error) {
    if (!ownFolder(folder, error)) return false;
    const std::filesystem::path target = folder / kListingFileName;
    auto temp = files::createTempFile(folder, ".rptspec.", "tmp", error);
    if (!temp) return false;
    const std::string text = listingText(lines);
    bool ok = writeAll(temp->fd, text);
    int code = errno;
    // Flushed before the rename, so that the name does not pass to data still unwritten.
    if (ok && ::fsync(temp->fd) != 0) ok = false, code = errno;
    // Closed even after a failure, but then its own error does not replace the earlier code.
    if (::close(temp->fd) != 0 && ok) ok = false, code = errno;
    if (ok && std::rename(temp->path.c_str(), target.c_str()) != 0) ok = false, code = errno;
    if (!ok) {
        setError(error, "cannot write " + target.string(), code);
        ::unlink(temp->path.c_str());
        return false;
    }
    return true;
}

}  // namespace kz::listing
