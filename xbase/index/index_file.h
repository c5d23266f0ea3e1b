#pragma once
// The read-only file under an index, a WDX tag file or a look-up table: the
// engine's file object, read at absolute offsets through the guarded read
// (ranges locked by another program are retried as the program's policy
// says). A short count or -1 is the caller's read error.
#include <cstdint>
#include <string>
#include <cstring>

#include "platform/files/xb_file.h"

namespace kz {

class IndexFile {
public:
    // Opens for reading with others' writes allowed; false when it cannot.
    bool open(const std::string& path);
    // False when closing reported an error; the file is closed all the same.
    bool close();
    bool isOpen() const { return file_.isOpen(); }
    const std::string& path() const { return file_.path(); }

    // Bytes read at the offset (fewer at the end of the file), or -1.
    long readAt(std::int64_t offset, void* buffer, long count);
    // The file's length, or -1 when it cannot be measured.
    std::int64_t length() const { return file_.length(); }
    // Forgets the block read ahead: another program may rewrite the file
    // between two passes, and nothing read before may then be served again.
    void dropReadAhead();
    // Drops the block read ahead when the file's size or change time moved
    // since it was read; answers whether it did.
    bool dropReadAheadIfChanged();

private:
    struct Stamp {
        std::int64_t size = -1, modified = 0, changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp() const;

    // Pages read one after another (a walk along the leaves) come from one
    // read of a larger block; any other read goes to the file as asked.
    static constexpr long kReadAhead = 16384;
    std::string ahead_;
    std::int64_t aheadAt_ = -1;
    std::int64_t lastEnd_ = -1;
    Stamp aheadStamp_;
    XbFile file_;
};

}  // namespace kz
