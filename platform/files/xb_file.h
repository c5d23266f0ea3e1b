#pragma once
// The engine's file object: one open table, memo, index or container file,
// read-only, shared with other programs. A closed file has the invalid
// handle -1. Reads go through zread, which deals with ranges that another
// program has locked.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kz {

// What one look at a file sees of it: which file it is (device and inode),
// its size (-1 when it could not be looked at) and the times of its last
// change of content and of status, in nanoseconds. Another program that
// rewrites the file changes one of them, and one that puts another file in
// its place changes its identity.
struct XbFileStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = -1, modified = 0, changed = 0;
    bool operator==(const XbFileStamp&) const = default;
};

// The stamp of the file a path names now (the path's own look, the same
// as an open of it would see); nothing when there is no such file.
std::optional<XbFileStamp> fileStampOf(const std::string& path);

class XbFile {
public:
    XbFile() = default;
    ~XbFile();
    XbFile(const XbFile&) = delete;
    XbFile& operator=(const XbFile&) = delete;
    XbFile(XbFile&& other) noexcept;
    XbFile& operator=(XbFile&& other) noexcept;

    // Opens for reading (other programs may read and write). False when the
    // file cannot be opened; the file stays closed then.
    bool openRead(const std::string& path);
    // Opens an existing file (a work file of the run) for reading and writing.
    bool openReadWrite(const std::string& path);
    // Writes at the current position; false unless every byte was written.
    bool write(const void* buffer, std::size_t count);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int handle() const { return fd_; }
    const std::string& path() const { return path_; }

    // Seeks to an absolute offset; false on failure.
    bool seek(std::int64_t offset);
    std::int64_t position() const { return pos_; }
    // Length of the file, -1 when unknown.
    std::int64_t length() const;
    // The file's stamp as it is now (one look), and as its open saw it (the
    // open looks at the file anyway, to refuse what is not a regular file).
    XbFileStamp stamp() const;
    const XbFileStamp& openedStamp() const { return opened_; }

    // One plain read at the current position (no lock handling; use zread).
    // Answers the bytes read, 0 at the end, -1 on an error; errnoOut gets
    // the error number.
    std::int64_t rawRead(void* buffer, std::size_t count, int* errnoOut);
    // Whether another holder locks part of [offset, offset+count) against
    // reading (a write lock held by another program or open file).
    bool rangeLocked(std::int64_t offset, std::size_t count) const;

private:
    // Opens only a regular file (never a directory or device) with the flags.
    bool openRegular(const std::string& path, int flags);

    int fd_ = -1;
    std::int64_t pos_ = 0;
    std::string path_;
    XbFileStamp opened_;
};

// How zread meets a locked range. The designer asks the user (Retry or
// Cancel); the viewer waits and tries again by itself, 60 times with a
// pause of five one-second steps, dispatching one waiting paint or cancel
// event after each second (never a command).
struct ReadGuard {
    enum Mode { kAsk, kWait };
    Mode mode = kAsk;
    // Asks whether to retry a read of the named file (the name alone, no
    // folder). Default: the message "Error reading file %s" in an OK/Cancel
    // box; OK retries.
    std::function<bool(std::string_view fileName)> askRetry;
    // One pause of a second; default sleeps.
    std::function<void()> pauseOneSecond;
    // Serves the program's waiting paint and input events after each pause
    // (default: none); true when the user asked to stop waiting (Cancel):
    // the read then fails at once, the cancel having said why.
    std::function<bool()> pumpOne;
    int waitRetries = 60;
    int pausesPerRetry = 5;
};

// The process-wide guard policy (set once by the program at start-up).
ReadGuard& readGuard();

// zread: reads from a table, memo or index file that other programs share,
// waiting or asking while another program locks the range. Reads up to
// count bytes at the file's position; answers the bytes read (fewer at the
// end of the file) or -1 when the read failed and was not, or not
// successfully, repeated.
std::int64_t zread(XbFile& file, void* buffer, std::size_t count);

}  // namespace kz
