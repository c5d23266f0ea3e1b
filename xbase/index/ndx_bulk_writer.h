#pragma once
// Writes a whole dBASE NDX index in one go from its keys: the keys are
// sorted in memory and the B+ tree is written bottom-up, every page as full
// as the format allows (leaves first, then each level of interior pages,
// the root last). The file goes to a temporary name beside the target and
// is renamed over it, so a failed build leaves the old index whole.
//
// The layout is the one the Xbase DBMS library writes and reads: 512-byte
// pages, a header page with the root page, the page count, the key count
// plus one, the key length, keys per page, the key type (0 character,
// 1 numeric: 8-byte little-endian doubles), the entry size (key length plus
// 8, rounded up to 4), the unique flag and the key expression. The
// library steps through a page by the key length plus 8, so it reads only
// key lengths that are multiples of 4 as dBASE does. An entry is
// the child page (0 in a leaf), the record number and the key; an interior
// page holds one more child than keys, each key the last key under its
// child.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kz {

struct NdxLayout {
    std::string expression;  // kept in the header: at most kNdxMaxExpression bytes
    int keyLength = 0;       // 1 to kNdxMaxKeyLength; 8 for numeric keys
    bool numeric = false;    // keys are doubles (numbers, dates as julian days)
    bool unique = false;
};

inline constexpr int kNdxPageSize = 512;
inline constexpr int kNdxMaxKeyLength = 100;
inline constexpr std::size_t kNdxMaxExpression = 487;

// The bytes of one entry (child, record, key padded) and how many fit a page.
int ndxEntrySize(int keyLength);
int ndxKeysPerPage(int keyLength);

// The keys of an index being built: key bytes and record numbers, sorted
// once every key is in.
class NdxKeys {
public:
    explicit NdxKeys(int keyLength = 0) : keyLength_(keyLength) {}
    int keyLength() const { return keyLength_; }
    void reserve(std::size_t count);
    // A key of exactly keyLength bytes.
    void add(const char* key, std::uint32_t record);
    std::size_t size() const { return records_.size(); }
    // Character keys in byte order, numeric keys by value (the doubles the
    // keys hold); equal keys in record-number order.
    void sort(bool numeric);
    // The i-th key and its record in sorted order (added order before sort).
    std::string_view key(std::size_t i) const;
    std::uint32_t record(std::size_t i) const;

private:
    std::size_t at(std::size_t i) const { return order_.empty() ? i : order_[i]; }

    int keyLength_ = 0;
    std::string bytes_;
    std::vector<std::uint32_t> records_;
    std::vector<std::uint32_t> order_;
};

enum class NdxWriteResult {
    Ok,
    BadLayout,    // key length or expression the format cannot hold
    WriteFailed,  // the file could not be written (the old one is kept)
};

// Writes the sorted keys as an NDX file at target (through a temporary
// file renamed over it); the reason of a failure in *reason.
NdxWriteResult WriteNdxFile(const std::filesystem::path& target, const NdxLayout& layout, const NdxKeys& keys,
                            std::string* reason = nullptr);

}  // namespace kz
