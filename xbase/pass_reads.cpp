#include "xbase/pass_reads.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace kz {

void PassReads::beginPass() {
    drop();
    pass_ = true;
    checked_ = false;
    locked_ = false;
}

void PassReads::endPass() {
    drop();
    bytes_.clear();
    bytes_.shrink_to_fit();
    numbers_.clear();
    numbers_.shrink_to_fit();
    lengths_.clear();
    lengths_.shrink_to_fit();
    placeOf_.clear();
    placeOf_.shrink_to_fit();
    pass_ = false;
    checked_ = false;
    locked_ = false;
}

void PassReads::drop() {
    std::fill(placeOf_.begin(), placeOf_.end(), -1);
    std::fill(numbers_.begin(), numbers_.end(), -1);
    next_ = 0;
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

bool PassReads::mayKeep(const XbFile& file) {
    const auto now = std::chrono::steady_clock::now();
    if (checked_ && now - checkedAt_ < kRecheck) return !locked_;
    const Stamp s = stampOf(file);
    if (!(s == stamp_)) drop();
    stamp_ = s;
    // A lock anywhere in the file's bytes: from now until the next look,
    // every read asks for its own range, as outside a pass.
    locked_ = s.size < 0 || file.rangeLocked(0, static_cast<std::size_t>(s.size > 0 ? s.size : 1));
    if (locked_) drop();
    checked_ = true;
    checkedAt_ = now;
    return !locked_;
}

const std::uint8_t* PassReads::block(XbFile& file, std::int64_t number, std::size_t& length, bool& failed) {
    failed = false;
    // Only blocks within the file's size at the last look get here.
    const auto index = static_cast<std::size_t>(number);
    if (placeOf_.size() <= index) placeOf_.resize(static_cast<std::size_t>(stamp_.size / kBlockSize) + 1, -1);
    if (const std::int32_t held = placeOf_[index]; held >= 0) {
        length = lengths_[static_cast<std::size_t>(held)];
        return bytes_.data() + static_cast<std::size_t>(held) * kBlockSize;
    }
    std::size_t place;
    if (numbers_.size() < kMostBlocks) {
        place = numbers_.size();
        numbers_.push_back(-1);
        lengths_.push_back(0);
        bytes_.resize(numbers_.size() * kBlockSize);
    } else {
        place = next_;
        next_ = (next_ + 1) % kMostBlocks;
        if (numbers_[place] >= 0) placeOf_[static_cast<std::size_t>(numbers_[place])] = -1;
        numbers_[place] = -1;
    }
    std::uint8_t* at = bytes_.data() + place * kBlockSize;
    int error = 0;
    if (!file.seek(number * static_cast<std::int64_t>(kBlockSize))) {
        failed = true;
        return nullptr;
    }
    const std::int64_t got = file.rawRead(at, kBlockSize, &error);
    if (got < 0) {
        failed = true;
        return nullptr;
    }
    numbers_[place] = number;
    lengths_[place] = static_cast<std::uint32_t>(got);
    placeOf_[index] = static_cast<std::int32_t>(place);
    length = static_cast<std::size_t>(got);
    return at;
}

std::int64_t PassReads::read(XbFile& file, std::int64_t offset, void* buffer, std::size_t count) {
    if (offset < 0) return -1;
    // What lies past the file's size at the last look (a record another
    // program appended since) is read from the file.
    if (pass_ && mayKeep(file) && offset + static_cast<std::int64_t>(count) <= stamp_.size) {
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::size_t got = 0;
        bool failed = false;
        while (got < count) {
            const std::int64_t at = offset + static_cast<std::int64_t>(got);
            const std::int64_t number = at / static_cast<std::int64_t>(kBlockSize);
            const auto within = static_cast<std::size_t>(at % static_cast<std::int64_t>(kBlockSize));
            std::size_t length = 0;
            const std::uint8_t* b = block(file, number, length, failed);
            if (failed) break;
            if (within >= length) break;  // the end of the file
            const std::size_t n = std::min(count - got, length - within);
            std::memcpy(out + got, b + within, n);
            got += n;
            if (length < kBlockSize) break;
        }
        if (!failed) return static_cast<std::int64_t>(got);
        // A read that failed after all (a lock the look did not see, or an
        // error): this one and those until the next look are guarded.
        locked_ = true;
        drop();
    }
    if (!file.seek(offset)) return -1;
    return zread(file, buffer, count);
}

}  // namespace kz
