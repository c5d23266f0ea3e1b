#pragma once
// The output file of an export driver: bytes gathered in a 64 KB buffer and
// written in large pieces. A failed write is remembered; every later call
// does nothing and ok() answers false, so a driver checks once at the end.
#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <string>
#include <string_view>

namespace kz::exportw {

class OutputSink {
public:
    OutputSink() = default;
    ~OutputSink();
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    // Opens a file the host made for the export (never follows a link; an
    // existing file is emptied).
    bool open(const std::filesystem::path& path);
    // Takes a descriptor the host opened; the sink closes it.
    void adopt(int fd);
    void write(std::string_view bytes);
    void put(char c) {
        if (used_ == sizeof buffer_) flushBuffer();
        buffer_[used_++] = c;
    }
    // Writes what is buffered: false when any write failed.
    bool flush() {
        flushBuffer();
        return ok();
    }
    // Writes what is buffered and closes the file: false when any write failed.
    bool close();
    // Writes what is buffered, then rewrites bytes already written (a
    // header whose counts are known only at the end); the next write still
    // goes to the end.
    bool writeAt(std::uint64_t offset, std::string_view bytes);
    // Appends the whole of what another sink wrote to its file (flushed,
    // and open for reading), copied by the kernel where it can: false when
    // a read or write failed.
    bool append(OutputSink& other);
    bool ok() const { return fd_ >= 0 && !failed_; }
    std::size_t written() const { return total_ + used_; }

private:
    void flushBuffer();
    int fd_ = -1;
    bool failed_ = false;
    std::size_t used_ = 0;
    std::size_t total_ = 0;
    char buffer_[64 * 1024];
};

}  // namespace kz::exportw
