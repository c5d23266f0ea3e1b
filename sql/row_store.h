#pragma once
// The rows of a pass kept for reading again by their number: a run that
// sorts the records itself, or replays the records its totals pass read,
// reads each row by the number the first reading gave it, which the data
// source's forward-only result cannot give again. The cells go to a
// nameless temporary file as the driver gave them; only the offsets stay
// in memory.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kz::sql {

// One cell of a row: the bytes the driver gave, its length indicator (the
// statement's, NULL included) and the room the bytes had.
struct FetchedCell {
    const char* data = nullptr;
    std::int64_t length = 0;
    std::size_t capacity = 0;
};

class RowStore {
public:
    // Rows kept so far (row n is the n-th, from 1).
    std::uint32_t rows() const { return static_cast<std::uint32_t>(offsets_.size()); }
    // Adds the next row; text cells (text[i]) are kept up to their end.
    // False when the file cannot be written (the store is then empty).
    bool append(const std::vector<FetchedCell>& cells, const std::vector<bool>& text);
    // Row n's cells, pointing into buffer; false when it is not kept.
    bool read(std::uint32_t n, std::vector<FetchedCell>& cells, std::vector<char>& buffer);
    void clear();

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::vector<std::uint64_t> offsets_;  // each row's start, and the end after the last
    std::uint64_t end_ = 0;
};

}  // namespace kz::sql
