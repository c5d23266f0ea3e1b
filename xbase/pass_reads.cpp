#include "xbase/pass_reads.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "xbase/mapped_copy.h"

namespace kz {

PassReads::PassReads(PassReads&& other) noexcept { *this = std::move(other); }

PassReads& PassReads::operator=(PassReads&& other) noexcept {
    if (this == &other) return *this;
    drop();
    pass_ = other.pass_;
    checked_ = other.checked_;
    locked_ = other.locked_;
    checkedAt_ = other.checkedAt_;
    stamp_ = other.stamp_;
    map_ = other.map_;
    mapLength_ = other.mapLength_;
    mappedFd_ = other.mappedFd_;
    mapRefused_ = other.mapRefused_;
    other.map_ = nullptr;
    other.mapLength_ = 0;
    other.mappedFd_ = -1;
    return *this;
}

PassReads::~PassReads() { drop(); }

void PassReads::beginPass() {
    drop();
    pass_ = true;
    checked_ = false;
    locked_ = false;
}

void PassReads::endPass() {
    drop();
    pass_ = false;
    checked_ = false;
    locked_ = false;
}

void PassReads::drop() {
    if (map_) ::munmap(const_cast<std::uint8_t*>(map_), mapLength_);
    map_ = nullptr;
    mapLength_ = 0;
    mappedFd_ = -1;
}

PassReads::Stamp PassReads::stampOf(const XbFile& file) {
    Stamp s;
    struct stat st {};
    if (!file.isOpen() || ::fstat(file.handle(), &st) != 0) return s;
    s.size = static_cast<std::int64_t>(st.st_size);
    s.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

bool PassReads::unlocked(const XbFile& file) {
    const auto now = std::chrono::steady_clock::now();
    if (checked_ && now - checkedAt_ < kRecheck && mappedFd_ == file.handle()) return !locked_;
    const Stamp s = stampOf(file);
    if (!(s == stamp_) || mappedFd_ != file.handle()) drop();
    stamp_ = s;
    // A lock anywhere in the file's bytes: from now until the next look,
    // every read asks for its own range, as outside a pass.
    locked_ = s.size < 0 || file.rangeLocked(0, static_cast<std::size_t>(s.size > 0 ? s.size : 1));
    if (locked_) drop();
    checked_ = true;
    checkedAt_ = now;
    mapRefused_ = false;
    // The descriptor the look was made for: a mapping, when one is made,
    // is made from it.
    mappedFd_ = file.handle();
    return !locked_;
}

bool PassReads::mayMap(const XbFile& file) {
    if (!unlocked(file) || stamp_.size <= 0 || mapRefused_) return false;
    if (!map_) {
        void* m = ::mmap(nullptr, static_cast<std::size_t>(stamp_.size), PROT_READ, MAP_SHARED, file.handle(), 0);
        // A file that cannot be mapped is read as outside a pass, until the
        // next look.
        if (m == MAP_FAILED) {
            mapRefused_ = true;
            return false;
        }
        map_ = static_cast<const std::uint8_t*>(m);
        mapLength_ = static_cast<std::size_t>(stamp_.size);
    }
    return true;
}

void PassReads::prefetch(std::int64_t offset, std::size_t count) const {
    if (!pass_ || !map_ || offset < 0 || count == 0 || static_cast<std::size_t>(offset) + count > mapLength_) return;
    // Each cache line of the bytes, up to the first eight (a longer record's
    // first lines are what its read waits on first).
    constexpr std::size_t kLine = 64;
    const std::uint8_t* at = map_ + offset;
    const std::uint8_t* end = at + std::min(count, 8 * kLine);
    for (const std::uint8_t* p = at; p < end; p += kLine) __builtin_prefetch(p);
    __builtin_prefetch(end - 1);  // the last line, when the steps passed over it
}

std::int64_t PassReads::read(XbFile& file, std::int64_t offset, void* buffer, std::size_t count) {
    if (offset < 0) return -1;
    // What lies past the file's size at the last look (a record another
    // program appended since) is read from the file.
    if (pass_ && mayMap(file) && offset + static_cast<std::int64_t>(count) <= stamp_.size) {
        if (copyFromMapping(buffer, map_ + offset, count)) return static_cast<std::int64_t>(count);
        // The file was cut short since the last look: this read goes to the
        // file, and the next one looks again.
        checked_ = false;
        drop();
    }
    if (!file.seek(offset)) return -1;
    return zread(file, buffer, count);
}

std::int64_t PassReads::readInOrder(XbFile& file, std::int64_t offset, void* buffer, std::size_t count) {
    if (offset < 0 || !file.seek(offset)) return -1;
    if (pass_ && unlocked(file)) {
        int error = 0;
        const std::int64_t got = file.rawRead(buffer, count, &error);
        if (got >= 0) return got;
        // A failed read: the guarded read below tries again, and asks or
        // waits when another program locked the range since the last look.
        checked_ = false;
        if (!file.seek(offset)) return -1;
    }
    return zread(file, buffer, count);
}

}  // namespace kz
