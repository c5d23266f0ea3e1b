#include "xbase/index/index_file.h"

#include <sys/stat.h>

namespace kz {

bool IndexFile::open(const std::string& path) { return file_.openRead(path); }

bool IndexFile::close() {
    dropReadAhead();
    file_.close();
    return true;
}

void IndexFile::dropReadAhead() {
    ahead_.clear();
    aheadAt_ = lastEnd_ = -1;
}

IndexFile::Stamp IndexFile::stamp() const {
    Stamp s;
    struct stat st {};
    if (!file_.isOpen() || ::fstat(file_.handle(), &st) != 0) return s;
    s.size = static_cast<std::int64_t>(st.st_size);
    s.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

bool IndexFile::dropReadAheadIfChanged() {
    if (aheadAt_ < 0) return false;
    if (stamp() == aheadStamp_) return false;
    dropReadAhead();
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
                aheadStamp_ = stamp();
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
