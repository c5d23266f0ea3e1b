#include "xbase/index/index_file.h"

namespace kz {

bool IndexFile::open(const std::string& path) { return file_.openRead(path); }

bool IndexFile::close() {
    ahead_.clear();
    aheadAt_ = lastEnd_ = -1;
    file_.close();
    return true;
}

long IndexFile::readAt(std::int64_t offset, void* buffer, long count) {
    if (!file_.isOpen() || offset < 0 || count < 0) return -1;
    if (aheadAt_ >= 0 && offset >= aheadAt_ && offset + count <= aheadAt_ + static_cast<std::int64_t>(ahead_.size())) {
        std::memcpy(buffer, ahead_.data() + (offset - aheadAt_), static_cast<std::size_t>(count));
        lastEnd_ = offset + count;
        return count;
    }
    // Reading ahead must not meet a range another program locks when the
    // page asked for is free: that would wait or ask for nothing.
    const bool sequential = lastEnd_ >= 0 && offset >= lastEnd_ && offset - lastEnd_ <= 4096 && count <= 4096 &&
                            !file_.rangeLocked(offset, static_cast<std::size_t>(kReadAhead));
    lastEnd_ = offset + count;
    if (sequential) {
        ahead_.resize(kReadAhead);
        if (file_.seek(offset)) {
            const auto got = zread(file_, ahead_.data(), ahead_.size());
            if (got >= count) {
                ahead_.resize(static_cast<std::size_t>(got));
                aheadAt_ = offset;
                std::memcpy(buffer, ahead_.data(), static_cast<std::size_t>(count));
                return count;
            }
        }
        aheadAt_ = -1;
    }
    if (!file_.seek(offset)) return -1;
    return static_cast<long>(zread(file_, buffer, static_cast<std::size_t>(count)));
}

}  // namespace kz
