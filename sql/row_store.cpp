// Rows kept in a temporary file for reading again by number.
#include "sql/row_store.h"

#include <cstring>

#include "platform/files/file_ops.h"

namespace kz::sql {

namespace {

// Keeps each row as a run of cells, an eight-byte length before that cell's bytes, in a scratch
// file. append writes rows one after another and notes where each starts; read takes row n's span
// from those offsets and points the cells into the caller's buffer. A length of -1 marks a NULL
// cell, which has no bytes.
constexpr std::int64_t kNullLength = -1;

}  // namespace

bool RowStore::append(const std::vector<FetchedCell>& cells, const std::vector<bool>& text) {
    if (!file_) {
        file_.reset(files::openScratchFile());
        end_ = 0;
        offsets_.clear();
        if (!file_) return false;
    }
    std::vector<char> row;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const FetchedCell& c = cells[i];
        std::int64_t length = kNullLength;
        std::size_t bytes = 0;
        if (c.data && c.length != kNullLength) {
            // A text cell keeps only its own bytes and any other cell its full capacity; the
            // length stored is that byte count, not the driver's indicator.
            if (i < text.size() && text[i])
                bytes = c.length < 0 ? strnlen(c.data, c.capacity)
                                     : std::min<std::size_t>(static_cast<std::size_t>(c.length), c.capacity - 1);
            else
                bytes = c.capacity;
            length = static_cast<std::int64_t>(bytes);
        }
        const std::size_t at = row.size();
        row.resize(at + sizeof length + bytes);
        std::memcpy(row.data() + at, &length, sizeof length);
        if (bytes) std::memcpy(row.data() + at + sizeof length, c.data, bytes);
    }
    // Seeks before each write, as a read in between moves the file position.
    if (std::fseek(file_.get(), static_cast<long>(end_), SEEK_SET) != 0 ||
        std::fwrite(row.data(), 1, row.size(), file_.get()) != row.size()) {
        // A failed write drops all rows, so numbering restarts at 1.
        clear();
        return false;
    }
    offsets_.push_back(end_);
    end_ += row.size();
    return true;
}

bool RowStore::read(std::uint32_t n, std::vector<FetchedCell>& cells, std::vector<char>& buffer) {
    if (n == 0 || n > rows() || !file_) return false;
    const std::uint64_t start = offsets_[n - 1];
    // The last row has no following offset, so it ends at end_.
    const std::uint64_t stop = n < rows() ? offsets_[n] : end_;
    // One byte more: a text's bytes end with a NUL as the driver's do.
    buffer.assign(static_cast<std::size_t>(stop - start) + 1, 0);
    if (std::fflush(file_.get()) != 0 || std::fseek(file_.get(), static_cast<long>(start), SEEK_SET) != 0 ||
        std::fread(buffer.data(), 1, buffer.size() - 1, file_.get()) != buffer.size() - 1)
        return false;
    std::size_t at = 0;
    for (FetchedCell& c : cells) {
        std::int64_t length = 0;
        if (at + sizeof length > buffer.size() - 1) return false;
        std::memcpy(&length, buffer.data() + at, sizeof length);
        at += sizeof length;
        const std::size_t bytes = length > 0 ? static_cast<std::size_t>(length) : 0;
        if (at + bytes > buffer.size() - 1) return false;
        // These pointers hold only until buffer is refilled or freed.
        c.data = buffer.data() + at;
        c.length = length;
        c.capacity = bytes + 1;
        at += bytes;
    }
    return true;
}

void RowStore::clear() {
    file_.reset();
    offsets_.clear();
    end_ = 0;
}

}  // namespace kz::sql
