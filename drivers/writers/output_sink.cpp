/*
 * Buffers an export's bytes and writes them with plain system calls. Small pieces collect in the
 * buffer, while pieces as large as the buffer bypass it after a flush, which keeps the order. The
 * descriptor's own file position stays at the end, so writes and appends follow each other and
 * writeAt can patch earlier bytes without disturbing them.
 */
#include "drivers/writers/output_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kz::exportw {

// Closes without flushing: bytes still buffered are lost unless flush or close ran before.
OutputSink::~OutputSink() {
    if (fd_ >= 0) ::close(fd_);
}

bool OutputSink::open(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    failed_ = fd_ < 0;
    return !failed_;
}

void OutputSink::adopt(int fd) {
    fd_ = fd;
    failed_ = fd < 0;
}

void OutputSink::flushBuffer() {
    std::size_t done = 0;
    while (!failed_ && done < used_) {
        const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
        // An interrupted call is repeated, a short write goes on from done, and a result of zero
        // counts as failure so the loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    total_ += used_;
    // Emptied even after a failure, so write and put have room in the buffer.
    used_ = 0;
}

void OutputSink::write(std::string_view bytes) {
    // An empty piece may have no address at all, which memcpy must not get.
    if (bytes.empty()) return;
    if (bytes.size() >= sizeof buffer_) {
        flushBuffer();
        used_ = 0;
        // Large pieces go straight through.
        std::size_t done = 0;
        while (!failed_ && done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed_ = true;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        total_ += bytes.size();
        return;
    }
    // With 65000 bytes held, a piece of 600 would pass 65536, so the buffer is flushed first.
    if (used_ + bytes.size() > sizeof buffer_) flushBuffer();
    std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

bool OutputSink::append(OutputSink& other) {
    if (!other.flush()) return false;
    flushBuffer();
    const std::size_t length = other.written();
    std::size_t done = 0;
    off_t from = 0;
    // In the kernel first; a file system that cannot copy so is read.
    while (!failed_ && done < length) {
        // The kernel advances from along with done, so the read loop below resumes at the right
        // byte after a partial copy.
        const ssize_t n = ::copy_file_range(other.fd_, &from, fd_, nullptr, length - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    total_ += done;  // the rest counts as it goes through the buffer
    while (!failed_ && done < length) {
        const ssize_t n = ::pread(other.fd_, buffer_, std::min(sizeof buffer_, length - done), from);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        from += n;
        done += static_cast<std::size_t>(n);
        used_ = static_cast<std::size_t>(n);
        flushBuffer();
    }
    return ok() && done == length;
}

bool OutputSink::writeAt(std::uint64_t offset, std::string_view bytes) {
    // The patched bytes may still sit in the buffer, so they must reach the file first.
    if (!flush()) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool OutputSink::close() {
    if (fd_ < 0) return false;
    flushBuffer();
    if (::close(fd_) != 0) failed_ = true;
    fd_ = -1;
    return !failed_;
}

}  // namespace kz::exportw
