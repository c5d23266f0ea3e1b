#include "xbase/index/index_file.h"

namespace kz {

bool IndexFile::open(const std::string& path) { return file_.openRead(path); }

bool IndexFile::close() {
    file_.close();
    return true;
}

long IndexFile::readAt(std::int64_t offset, void* buffer, long count) {
    if (!file_.isOpen() || offset < 0 || count < 0) return -1;
    if (!file_.seek(offset)) return -1;
    return static_cast<long>(zread(file_, buffer, static_cast<std::size_t>(count)));
}

}  // namespace kz
