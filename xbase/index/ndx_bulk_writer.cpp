// The NDX bulk writer: sort, then write the tree level by level.
#include "xbase/index/ndx_bulk_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/files/file_ops.h"

namespace kz {

namespace {

void putLe16(char* at, unsigned v) {
    at[0] = static_cast<char>(v & 0xFF);
    at[1] = static_cast<char>((v >> 8) & 0xFF);
}

void putLe32(char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A double as a number whose unsigned order is the double's order (both
// zeros alike).
std::uint64_t orderedBits(double d) {
    if (d == 0) d = 0;
    const auto bits = std::bit_cast<std::uint64_t>(d);
    return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

// The first eight bytes of a character key as a big-endian number, so that
// most comparisons end without looking at the bytes.
std::uint64_t prefixOf(const char* key, int length) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | (i < length ? static_cast<unsigned char>(key[i]) : 0u);
    return v;
}

// How many entries go to each page of a level: full pages, and never a last
// page with a single child (an interior page needs two), taken from the page
// before it.
std::vector<std::uint32_t> pageFills(std::uint64_t count, std::uint32_t perPage) {
    std::vector<std::uint32_t> fills;
    if (count == 0) return {0};
    for (std::uint64_t left = count; left > 0;) {
        const auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, perPage));
        fills.push_back(take);
        left -= take;
    }
    if (fills.size() > 1 && fills.back() == 1) {
        --fills[fills.size() - 2];
        ++fills.back();
    }
    return fills;
}

// Pages on their way to the file, written in large pieces.
class PageSink {
public:
    explicit PageSink(files::AtomicFile& file) : file_(file) { buffer_.reserve(kChunk); }
    char* next() {
        if (buffer_.size() + kNdxPageSize > kChunk && !flush()) ok_ = false;
        buffer_.append(kNdxPageSize, '\0');
        return buffer_.data() + buffer_.size() - kNdxPageSize;
    }
    bool flush() {
        if (!buffer_.empty() && !file_.write(buffer_)) ok_ = false;
        buffer_.clear();
        return ok_;
    }

private:
    static constexpr std::size_t kChunk = 1 << 20;
    files::AtomicFile& file_;
    std::string buffer_;
    bool ok_ = true;
};

}  // namespace

int ndxEntrySize(int keyLength) { return (keyLength + 8 + 3) & ~3; }

// The Xbase DBMS library takes a page to be 1024 bytes once the entries
// would pass 496 bytes (and then reads past the end), so the pages keep
// that many at most, as its own writer does.
int ndxKeysPerPage(int keyLength) { return (kNdxPageSize - 16) / ndxEntrySize(keyLength); }

void NdxKeys::reserve(std::size_t count) {
    bytes_.reserve(count * static_cast<std::size_t>(keyLength_));
    records_.reserve(count);
}

void NdxKeys::add(const char* key, std::uint32_t record) {
    bytes_.append(key, static_cast<std::size_t>(keyLength_));
    records_.push_back(record);
}

void NdxKeys::sort(bool numeric) {
    struct Item {
        std::uint64_t prefix;
        std::uint32_t index;
    };
    const std::size_t n = records_.size();
    const auto len = static_cast<std::size_t>(keyLength_);
    std::vector<Item> items(n);
    for (std::size_t i = 0; i < n; ++i) {
        const char* k = bytes_.data() + i * len;
        if (numeric) {
            double d = 0;
            std::memcpy(&d, k, std::min<std::size_t>(len, 8));
            items[i] = {orderedBits(d), static_cast<std::uint32_t>(i)};
        } else {
            items[i] = {prefixOf(k, keyLength_), static_cast<std::uint32_t>(i)};
        }
    }
    const bool longKeys = !numeric && len > 8;
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (longKeys) {
            const int c = std::memcmp(bytes_.data() + a.index * len + 8, bytes_.data() + b.index * len + 8, len - 8);
            if (c != 0) return c < 0;
        }
        return records_[a.index] < records_[b.index];
    });
    order_.resize(n);
    for (std::size_t i = 0; i < n; ++i) order_[i] = items[i].index;
}

std::string_view NdxKeys::key(std::size_t i) const {
    const auto len = static_cast<std::size_t>(keyLength_);
    return {bytes_.data() + at(i) * len, len};
}

std::uint32_t NdxKeys::record(std::size_t i) const { return records_[at(i)]; }

NdxWriteResult WriteNdxFile(const std::filesystem::path& target, const NdxLayout& layout, const NdxKeys& keys,
                            std::string* reason) {
    auto fail = [&](NdxWriteResult r, const char* why) {
        if (reason) *reason = why;
        return r;
    };
    if (layout.keyLength < 1 || layout.keyLength > kNdxMaxKeyLength || keys.keyLength() != layout.keyLength ||
        (layout.numeric && layout.keyLength != 8))
        return fail(NdxWriteResult::BadLayout, "key length not possible in an NDX index");
    if (layout.expression.empty() || layout.expression.size() > kNdxMaxExpression)
        return fail(NdxWriteResult::BadLayout, "key expression too long for an NDX index");
    const int entry = ndxEntrySize(layout.keyLength);
    const auto perPage = static_cast<std::uint32_t>(ndxKeysPerPage(layout.keyLength));
    const std::uint64_t n = keys.size();
    if (n >= 0xFFFFFFFFull) return fail(NdxWriteResult::BadLayout, "too many keys for an NDX index");

    // The shape of the tree: entries per page of every level, leaves first.
    std::vector<std::vector<std::uint32_t>> levels{pageFills(n, perPage)};
    while (levels.back().size() > 1) levels.push_back(pageFills(levels.back().size(), perPage));
    std::uint64_t pages = 1;
    for (const auto& level : levels) pages += level.size();
    if (pages >= 0xFFFFFFFFull / kNdxPageSize) return fail(NdxWriteResult::BadLayout, "index too large");

    files::AtomicFile file(target);
    // The index is a work file made again before every output: readers see
    // the old file or the new one whole, and a lost one is built again.
    file.setDurable(false);
    std::string error;
    if (!file.open(&error)) {
        if (reason) *reason = error;
        return NdxWriteResult::WriteFailed;
    }
    PageSink sink(file);

    char* head = sink.next();
    putLe32(head, static_cast<std::uint32_t>(pages - 1));  // the root is the last page
    putLe32(head + 4, static_cast<std::uint32_t>(pages));
    putLe32(head + 8, static_cast<std::uint32_t>(n + 1));
    putLe16(head + 12, static_cast<unsigned>(layout.keyLength));
    putLe16(head + 14, perPage);
    putLe16(head + 16, layout.numeric ? 1 : 0);
    putLe32(head + 18, static_cast<std::uint32_t>(entry));
    head[23] = layout.unique ? 1 : 0;
    std::memcpy(head + 24, layout.expression.data(), layout.expression.size());

    // Leaves: each remembers the sorted position of its last key.
    std::uint32_t page = 1;
    std::vector<std::uint64_t> lastKeyOf;  // of each page of the level just written
    lastKeyOf.reserve(levels[0].size());
    std::uint64_t k = 0;
    for (std::uint32_t fill : levels[0]) {
        char* p = sink.next();
        putLe32(p, fill);
        for (std::uint32_t i = 0; i < fill; ++i, ++k) {
            char* e = p + 4 + static_cast<std::size_t>(i) * static_cast<std::size_t>(entry);
            putLe32(e + 4, keys.record(k));
            const std::string_view key = keys.key(k);
            std::memcpy(e + 8, key.data(), key.size());
        }
        lastKeyOf.push_back(k == 0 ? 0 : k - 1);
        ++page;
    }
    // Interior levels: a child page and the last key under it per entry;
    // the last child of a page carries no key.
    std::uint32_t firstChild = 1;
    for (std::size_t l = 1; l < levels.size(); ++l) {
        std::vector<std::uint64_t> upper;
        upper.reserve(levels[l].size());
        std::uint32_t child = 0;
        for (std::uint32_t fill : levels[l]) {
            char* p = sink.next();
            putLe32(p, fill - 1);
            for (std::uint32_t i = 0; i < fill; ++i, ++child) {
                char* e = p + 4 + static_cast<std::size_t>(i) * static_cast<std::size_t>(entry);
                putLe32(e, firstChild + child);
                if (i + 1 < fill) {
                    const std::string_view key = keys.key(lastKeyOf[child]);
                    std::memcpy(e + 8, key.data(), key.size());
                }
            }
            upper.push_back(lastKeyOf[child - 1]);
            ++page;
        }
        firstChild += static_cast<std::uint32_t>(levels[l - 1].size());
        lastKeyOf = std::move(upper);
    }
    if (!sink.flush()) return fail(NdxWriteResult::WriteFailed, "cannot write the index file");
    if (!file.commit(&error)) {
        if (reason) *reason = error;
        return NdxWriteResult::WriteFailed;
    }
    return NdxWriteResult::Ok;
}

}  // namespace kz
