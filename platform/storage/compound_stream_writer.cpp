/*
 * Writes a compound file holding one stream from front to back, so the stream's length need not be
 * known beforehand. Bytes given to write collect in a buffer, and flushSectors puts them out as
 * whole sectors behind the space kept for the 512-byte header. finish pads the stream, works out
 * how many table sectors are needed, then writes the FAT, DIFAT, directory and, last, the header.
 * A failed stream write sets failed_, which stops later writes and makes finish fail; finish comes
 * once, after the last write.
 */
#include "platform/storage/compound_stream_writer.h"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

namespace kz::storage {

namespace {

constexpr std::size_t kSector = 512;
constexpr std::size_t kBufferedSectors = 128;
constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint64_t kMiniCutoff = 4096;
// These slots fill the header to its end: 76 + 4 * 109 = 512 bytes.
constexpr std::uint32_t kHeaderDifat = 109;
constexpr std::uint32_t kEntriesPerSector = kSector / 4;

void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    put16(p, static_cast<std::uint16_t>(v));
    put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}
void put64(unsigned char* p, std::uint64_t v) {
    put32(p, static_cast<std::uint32_t>(v));
    put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// Works with explicit offsets, so the descriptor's own position plays no part. A short write goes
// on from where it stopped, an interrupted one is repeated, and a result of 0 counts as failure so
// that the loop cannot spin.
bool writeAll(int fd, const unsigned char* p, std::size_t n, off_t at) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
        at += w;
    }
    return true;
}

// One directory entry (128 bytes).
void directoryEntry(unsigned char* e, std::string_view name, std::uint8_t type, std::uint32_t child,
                    std::uint32_t start, std::uint64_t size) {
    std::memset(e, 0, 128);
    for (std::size_t i = 0; i < name.size() && i < 31; ++i) put16(e + 2 * i, static_cast<unsigned char>(name[i]));
    // The length is in bytes and counts the terminator: "Root Entry" has 10 characters, so (10 +
    // 1) * 2 = 22. An empty name leaves 0.
    if (!name.empty()) put16(e + 64, static_cast<std::uint16_t>((std::min<std::size_t>(name.size(), 31) + 1) * 2));
    e[66] = type;
    e[67] = 1;  // black
    put32(e + 68, kNoStream);
    put32(e + 72, kNoStream);
    put32(e + 76, child);
    put32(e + 116, start);
    put64(e + 120, size);
}

}  // namespace

CompoundStreamWriter::CompoundStreamWriter(int fd, std::string streamName)
    : fd_(fd), name_(std::move(streamName)), buffer_(kBufferedSectors * kSector) {}

// The buffered sectors go out in one write; the last one, when partly
// filled, padded with zeros.
bool CompoundStreamWriter::flushSectors() {
    // Rounds up: 700 used bytes make 2 sectors with 324 zeros at the end. Such padding in
    // mid-stream would corrupt the data, so put flushes only a full buffer and finish alone
    // flushes a partly filled one.
    const std::size_t count = (used_ + kSector - 1) / kSector;
    std::memset(buffer_.data() + used_, 0, count * kSector - used_);
    const off_t at = static_cast<off_t>(kSector) * (static_cast<off_t>(sectors_) + 1);
    if (!writeAll(fd_, buffer_.data(), count * kSector, at)) failed_ = true;
    sectors_ += static_cast<std::uint32_t>(count);
    used_ = 0;
    return !failed_;
}

bool CompoundStreamWriter::put(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0 && !failed_) {
        const std::size_t n = std::min(size, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, p, n);
        used_ += n;
        p += n;
        size -= n;
        if (used_ == buffer_.size()) flushSectors();
    }
    return !failed_;
}

bool CompoundStreamWriter::write(const void* data, std::size_t size) {
    if (failed_) return false;
    size_ += size;
    return put(data, size);
}

bool CompoundStreamWriter::finish(std::string* error) {
    const auto fail = [error](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (failed_) return fail("the stream could not be written");
    // Padding: at least the small-stream cut-off, then whole sectors.
    static const unsigned char zeros[kSector] = {};
    // The zeros count towards size_, so the directory records the padded length: a 5-byte stream
    // is stored as 4096 bytes. size_ grows even when put fails, so the loop still ends.
    while (size_ < kMiniCutoff) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kMiniCutoff - size_, kSector));
        size_ += n;
        put(zeros, n);
    }
    if (used_ > 0) flushSectors();
    if (failed_) return fail("the stream could not be written");

    // Layout after the stream: FAT sectors, DIFAT sectors, one directory sector.
    const std::uint32_t n = sectors_;
    std::uint32_t fat = 1, difat = 0;
    // The FAT must also cover its own sectors, the DIFAT's and the directory, so it grows until
    // all fit. With n = 126 the total is 128 and one FAT sector is enough; n = 127 gives 129, so a
    // second is added.
    for (;;) {
        // Division by 127, rounded up: 110 FAT sectors need one DIFAT sector, 237 need two.
        difat = fat > kHeaderDifat ? (fat - kHeaderDifat + kEntriesPerSector - 2) / (kEntriesPerSector - 1) : 0;
        const std::uint64_t total = std::uint64_t{n} + fat + difat + 1;
        if (std::uint64_t{fat} * kEntriesPerSector >= total) break;
        ++fat;
    }
    const std::uint32_t firstFat = n, firstDifat = n + fat, dirSector = n + fat + difat;
    const std::uint32_t total = dirSector + 1;

    std::vector<unsigned char> buf(kSector);
    std::uint32_t entry = 0;
    const auto fatValue = [&](std::uint32_t i) -> std::uint32_t {
        // The stream lies in consecutive sectors from 0, so an entry simply names the next sector
        // and the last one ends the chain.
        if (i < n) return i + 1 < n ? i + 1 : kEnd;
        if (i < firstDifat) return kFatSect;
        if (i < dirSector) return kDifSect;
        if (i == dirSector) return kEnd;
        return kFree;
    };
    for (std::uint32_t s = 0; s < fat; ++s) {
        for (std::uint32_t k = 0; k < kEntriesPerSector; ++k, ++entry) put32(&buf[4 * k], fatValue(entry));
        if (!writeAll(fd_, buf.data(), kSector, static_cast<off_t>(kSector) * (firstFat + s + 1)))
            return fail("the allocation table could not be written");
    }
    // DIFAT sectors: the FAT sectors past the header's 109, 127 a sector and a link.
    std::uint32_t nextFat = kHeaderDifat;
    for (std::uint32_t s = 0; s < difat; ++s) {
        for (std::uint32_t k = 0; k < kEntriesPerSector - 1; ++k, ++nextFat)
            put32(&buf[4 * k], nextFat < fat ? firstFat + nextFat : kFree);
        put32(&buf[4 * (kEntriesPerSector - 1)], s + 1 < difat ? firstDifat + s + 1 : kEnd);
        if (!writeAll(fd_, buf.data(), kSector, static_cast<off_t>(kSector) * (firstDifat + s + 1)))
            return fail("the allocation table could not be written");
    }
    std::memset(buf.data(), 0, kSector);
    // Child 1 is the index of the stream's entry, written next. The root has no small-stream area,
    // hence no start sector and size 0.
    directoryEntry(&buf[0], "Root Entry", 5, 1, kEnd, 0);
    directoryEntry(&buf[128], name_, 2, kNoStream, 0, size_);
    for (int i = 2; i < 4; ++i) directoryEntry(&buf[128 * static_cast<std::size_t>(i)], "", 0, kNoStream, 0, 0);
    if (!writeAll(fd_, buf.data(), kSector, static_cast<off_t>(kSector) * (dirSector + 1)))
        return fail("the directory could not be written");

    std::vector<unsigned char> h(kSector, 0);
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(h.data(), signature, 8);
    put16(&h[24], 0x003E);
    put16(&h[26], 3);
    put16(&h[28], 0xFFFE);
    // Sector sizes are stored as powers of two: 2^9 = 512, which must agree with kSector, and 2^6
    // = 64 for mini sectors.
    put16(&h[30], 9);
    put16(&h[32], 6);
    put32(&h[44], fat);
    put32(&h[48], dirSector);
    put32(&h[56], static_cast<std::uint32_t>(kMiniCutoff));
    put32(&h[60], kEnd);
    put32(&h[64], 0);
    put32(&h[68], difat ? firstDifat : kEnd);
    put32(&h[72], difat);
    for (std::uint32_t k = 0; k < kHeaderDifat; ++k) put32(&h[76 + 4 * k], k < fat ? firstFat + k : kFree);
    // The header goes last, so a run that fails earlier has not yet put a signature over
    // half-written tables.
    if (!writeAll(fd_, h.data(), kSector, 0)) return fail("the header could not be written");
    // Cuts off what a longer earlier content may have left behind the directory; the 1 added is
    // the header's 512 bytes.
    if (::ftruncate(fd_, static_cast<off_t>(kSector) * (total + 1)) != 0) return fail("the file could not be sized");
    return true;
}

}  // namespace kz::storage
