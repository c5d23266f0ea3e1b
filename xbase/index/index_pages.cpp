// Index pages: where a page lies in the file, the page cache of the levels,
// and the readers of every kind's node layout, including the two compressed
// leaf forms. Every offset taken from a page is checked against the page
// before it is used: a damaged page is an index error, never a read outside.
#include <algorithm>
#include <cstring>
#include <new>

#include "xbase/index/index_bytes.h"
#include "xbase/index/index_engine.h"
#include "xbase/index/key_forms.h"

namespace kz {

using namespace index_bytes;

namespace {

// Lets go of the pages each level of an index holds for itself, with the
// remembered key that was read from them.
void releaseOwnPages(IndexHandle& h) {
    for (auto& level : h.levels) {
        level.ownBuffer.clear();
        level.ownBuffer.shrink_to_fit();
        level.ownHoldsPage = false;
        level.keptHeld = false;
        level.lastKey.clear();
        level.lastKeyIndex = -1;
    }
}

}  // namespace

// The buffer of the levels that hold no page of their own (as large as the
// largest page of any kind); false, with the error noted, when memory is out.
bool IndexEngine::ensureSharedBuffer() {
    if (!sharedBuffer_.empty()) return true;
    try {
        sharedBuffer_.assign(1024, 0);
    } catch (const std::bad_alloc&) {
        fail(kIndexNoMemory);
        return false;
    }
    sharedOwner_ = 0;
    return true;
}

std::int64_t IndexEngine::pagePosition(const IndexHandle& h, std::uint32_t page) const {
    switch (h.kind) {
    case NdxIndex:
    case WdxIndex:
    case MdxIndex: return static_cast<std::int64_t>(page) * 512;
    case Sig8410Index: return (static_cast<std::int64_t>(page) + 1) * 1024;
    default: return page;
    }
}

int IndexEngine::ShareIndexCachePages(const std::vector<IndexHandle*>& handles) {
    if (!ensureSharedBuffer()) return 1;
    int count = 0;
    for (IndexHandle* h : handles) {
        if (!h || count == kIndexSlotCount) break;
        ++count;
    }
    for (int i = 0; i < count; ++i) {
        IndexHandle* h = handles[static_cast<std::size_t>(i)];
        releaseOwnPages(*h);
        // A file rewritten by another program since the last pass is read afresh.
        h->file.dropReadAheadIfChanged();
        h->file.beginPass();
        h->pageAllowance = kIndexCacheBudget / count + (i < kIndexCacheBudget % count ? 1 : 0);
    }
    return 0;
}

int IndexEngine::FreeIndexCachePages(const std::vector<IndexHandle*>& handles, bool keepSharedBuffer) {
    for (IndexHandle* h : handles) {
        if (!h) break;
        releaseOwnPages(*h);
        h->file.dropReadAhead();
        h->pageAllowance = 0;
        if (sharedOwner_ == h->id) sharedOwner_ = 0;
    }
    if (keepSharedBuffer) return 0;
    sharedBuffer_.clear();
    sharedBuffer_.shrink_to_fit();
    sharedOwner_ = 0;
    return 0;
}

int IndexEngine::MakeIndexCurrent(IndexHandle* handle, bool withoutReload) {
    if (!handle) return fail(kIndexNoHandle);
    if (current_ && current_ != handle) current_->savedDepth = currentDepth_;
    if (current_ != handle) {
        current_ = handle;
        currentDepth_ = handle->savedDepth;
    }
    if (!withoutReload && handle->levels[static_cast<std::size_t>(currentDepth_)].hasPage)
        if (!pageAt(*handle, currentDepth_)) return 1;
    return 0;
}

// The bytes of the page a level holds, read again when the level works
// through the shared buffer and that buffer holds another page.
const std::uint8_t* IndexEngine::heldPage(const IndexHandle& h, const IndexLevel& level) const {
    if (level.ownHoldsPage && !level.ownBuffer.empty()) return level.ownBuffer.data();
    if (level.keptHeld) return h.file.keptView(pagePosition(h, level.pageNo), h.pageSize);
    return nullptr;
}

const std::uint8_t* IndexEngine::pageAt(IndexHandle& h, int depth) {
    IndexLevel& level = h.levels[static_cast<std::size_t>(depth)];
    if (!level.hasPage) {
        fail(kIndexInvalid);
        return nullptr;
    }
    if (const std::uint8_t* held = heldPage(h, level)) return held;
    level.keptHeld = false;
    if (!ensureSharedBuffer()) return nullptr;
    if (sharedOwner_ == h.id && sharedPage_ == level.pageNo) return sharedBuffer_.data();
    sharedOwner_ = 0;
    if (h.file.readAt(pagePosition(h, level.pageNo), sharedBuffer_.data(), h.pageSize) != h.pageSize) {
        fail(kIndexReadError);
        return nullptr;
    }
    sharedOwner_ = h.id;
    sharedPage_ = level.pageNo;
    return sharedBuffer_.data();
}

int IndexEngine::LoadIndexPage(std::uint32_t page, bool resetPosition, bool mayStealBuffer) {
    IndexHandle& h = *current_;
    IndexLevel& level = h.levels[static_cast<std::size_t>(currentDepth_)];
    const std::uint8_t* data = nullptr;
    const std::uint8_t* kept = nullptr;
    // A page that lies outside the file, or is cut short, is a read error.
    const std::int64_t at = pagePosition(h, page);
    const bool noPage =
        page == 0 && h.kind != NdxIndex && h.kind != WdxIndex && h.kind != MdxIndex && h.kind != Sig8410Index;
    const bool outside = at < 0 || at + h.pageSize > h.fileLength + 1;
    if (!level.ownBuffer.empty() && level.ownHoldsPage && level.hasPage && level.pageNo == page) {
        data = level.ownBuffer.data();
    } else if (!noPage && !outside && (kept = h.file.keptView(at, h.pageSize)) != nullptr) {
        // A page kept during the pass is read where it is kept: seeks at
        // random pass through such pages, and copying each was much of
        // their time.
        level.ownHoldsPage = false;
        level.keptHeld = true;
        data = kept;
    } else {
        level.keptHeld = false;
        if (level.ownBuffer.empty()) {
            if (h.pageAllowance > 0) {
                --h.pageAllowance;
                try {
                    level.ownBuffer.assign(static_cast<std::size_t>(h.pageSize), 0);
                } catch (const std::bad_alloc&) {
                    level.ownBuffer.clear();
                }
            } else if (mayStealBuffer) {
                for (int d = 0; d < currentDepth_; ++d) {
                    IndexLevel& above = h.levels[static_cast<std::size_t>(d)];
                    if (!above.ownBuffer.empty()) {
                        level.ownBuffer.swap(above.ownBuffer);
                        above.ownBuffer.clear();
                        above.ownHoldsPage = false;
                        break;
                    }
                }
            }
        }
        std::uint8_t* target;
        if (!level.ownBuffer.empty()) {
            target = level.ownBuffer.data();
            level.ownHoldsPage = false;
        } else {
            if (!ensureSharedBuffer()) return 1;
            target = sharedBuffer_.data();
            sharedOwner_ = 0;
        }
        if (noPage) return fail(kIndexInvalid);
        if (outside || h.file.readAt(at, target, h.pageSize) != h.pageSize) return fail(kIndexReadError);
        if (!level.ownBuffer.empty())
            level.ownHoldsPage = true;
        else {
            sharedOwner_ = h.id;
            sharedPage_ = page;
        }
        data = target;
    }
    level.hasPage = true;
    level.pageNo = page;
    level.keyCount = NodeKeyCount(h, data);
    // A key count that cannot fit in the page is a damaged page.
    const bool leaf = IsLeafNode(h, data);
    level.leaf = leaf;
    int most = 0;
    switch (h.kind) {
    case NdxIndex:
    case WdxIndex: most = (h.pageSize - 4) / h.keyInfo - (leaf ? 0 : 1); break;
    case NtxIndex: most = (h.pageSize - 2) / 2 - 1; break;
    case IdxIndex: most = (h.pageSize - 12) / (h.keyLength + 4); break;
    case CompactIdxIndex:
    case CdxIndex: most = leaf ? (h.pageSize - 24) : (h.pageSize - 12) / (h.keyLength + 8); break;
    case MdxIndex: most = (h.pageSize - 8) / h.keyInfo - (leaf ? 0 : 1); break;
    case Sig8410Index: most = (h.pageSize - 2) / h.keyInfo - (leaf ? 0 : 1); break;
    case NsxIndex: most = leaf ? h.pageSize - 6 : (h.pageSize - 8) / (h.keyLength + 5); break;
    }
    if (level.keyCount < 0 || level.keyCount > most) return fail(kIndexInvalid);
    if (resetPosition) {
        level.current = 0;
        level.lastKeyIndex = -1;
        if (static_cast<int>(level.lastKey.size()) != h.keyLength)
            level.lastKey.assign(static_cast<std::size_t>(h.keyLength), '\0');
    }
    return 0;
}

bool IndexEngine::IsLeafNode(const IndexHandle& h, const std::uint8_t* page) const {
    switch (h.kind) {
    case NdxIndex:
    case WdxIndex: return le32(page + 4) == 0;
    case NtxIndex: {
        const std::uint32_t off = le16(page + 2);
        return off + 4 > static_cast<std::uint32_t>(h.pageSize) || le32(page + off) == 0;
    }
    case IdxIndex:
    case CompactIdxIndex:
    case CdxIndex: return le16(page) & 0x02;
    case MdxIndex: {
        const std::int64_t at = 8 + static_cast<std::int64_t>(le16(page)) * h.keyInfo;
        return at + 4 > h.pageSize || le32(page + at) == 0;
    }
    case Sig8410Index: return page[0] != 0;
    case NsxIndex: return page[0] & 0x02;
    }
    return true;
}

int IndexEngine::NodeKeyCount(const IndexHandle& h, const std::uint8_t* page) const {
    switch (h.kind) {
    case NdxIndex:
    case WdxIndex:
    case NtxIndex:
    case MdxIndex: return static_cast<int>(le16(page));
    case Sig8410Index: return page[1];
    default: return static_cast<int>(le16(page + 2));
    }
}

namespace {

// Whether a key holds neither a zero byte nor a byte above 0x7F, tested a
// word at a time: such a key is the same in every code page and needs no
// cutting, as most keys of a walk are.
// The page's bytes are tested, not the key's fresh copy: reading that back
// a word at a time would wait for its stores to land.
bool plainText(const std::uint8_t* p, std::size_t n) {
    constexpr std::uint64_t kLow = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        // A high bit, or a zero byte (which borrows into its own high bit).
        if ((w | ((w - kLow) & ~w)) & kHigh) return false;
    }
    for (; i < n; ++i)
        if (p[i] == 0 || (p[i] & 0x80)) return false;
    return true;
}

// Size of the record numbers in an interior NSX page.
int nsxInteriorRecSize(const std::uint8_t* page) {
    if (page[0] == 1) return 4;
    return page[1] == 0 ? 4 : page[1];
}

}  // namespace

bool IndexEngine::NodeChildPage(const IndexHandle& h, const std::uint8_t* page, int n, std::uint32_t& child) {
    std::int64_t at = -1;
    bool bigEndian = false;
    const int kl = h.keyLength;
    switch (h.kind) {
    case NdxIndex:
    case WdxIndex: at = 4 + static_cast<std::int64_t>(n - 1) * h.keyInfo; break;
    case NtxIndex: {
        const std::int64_t slotAt = 2 + static_cast<std::int64_t>(n - 1) * 2;
        if (n < 1 || slotAt + 2 > h.pageSize) return fail(kIndexInvalid), false;
        at = le16(page + slotAt);
        break;
    }
    case IdxIndex:
        at = 12 + static_cast<std::int64_t>(n - 1) * (kl + 4) + kl;
        bigEndian = true;
        break;
    case CompactIdxIndex:
    case CdxIndex:
        at = 12 + static_cast<std::int64_t>(n - 1) * (kl + 8) + kl + 4;
        bigEndian = true;
        break;
    case MdxIndex: at = 8 + static_cast<std::int64_t>(n - 1) * h.keyInfo; break;
    case Sig8410Index: at = 2 + static_cast<std::int64_t>(n - 1) * h.keyInfo; break;
    case NsxIndex: {
        const int r = nsxInteriorRecSize(page);
        at = n <= 1 ? 4 : 8 + static_cast<std::int64_t>(n - 2) * (4 + r + kl);
        break;
    }
    }
    if (n < 1 || at < 0 || at + 4 > h.pageSize) return fail(kIndexInvalid), false;
    child = bigEndian ? be32(page + at) : le32(page + at);
    return true;
}

bool IndexEngine::NodeKeyPlace(const IndexHandle& h, const std::uint8_t* page, int n, KeyPlace& place) {
    const int kl = h.keyLength;
    std::int64_t keyAt = -1, recAt = -1;
    int recSize = 4;
    bool bigEndian = false;
    switch (h.kind) {
    case NdxIndex:
    case WdxIndex:
        recAt = 4 + static_cast<std::int64_t>(n - 1) * h.keyInfo + 4;
        keyAt = recAt + 4;
        break;
    case NtxIndex: {
        const std::int64_t slotAt = 2 + static_cast<std::int64_t>(n - 1) * 2;
        if (n < 1 || slotAt + 2 > h.pageSize) return fail(kIndexInvalid), false;
        recAt = le16(page + slotAt) + 4;
        keyAt = recAt + 4;
        break;
    }
    case IdxIndex:
        keyAt = 12 + static_cast<std::int64_t>(n - 1) * (kl + 4);
        recAt = keyAt + kl;
        bigEndian = true;
        break;
    case CompactIdxIndex:
    case CdxIndex:
        keyAt = 12 + static_cast<std::int64_t>(n - 1) * (kl + 8);
        recAt = keyAt + kl;
        bigEndian = true;
        break;
    case MdxIndex:
        recAt = 8 + static_cast<std::int64_t>(n - 1) * h.keyInfo;
        keyAt = recAt + 4;
        break;
    case Sig8410Index:
        recAt = 2 + static_cast<std::int64_t>(n - 1) * h.keyInfo + 4;
        keyAt = recAt + 4;
        break;
    case NsxIndex: {
        recSize = nsxInteriorRecSize(page);
        if (recSize < 1 || recSize > 4) return fail(kIndexInvalid), false;
        const std::int64_t entry = 8 + static_cast<std::int64_t>(n - 1) * (4 + recSize + kl);
        recAt = entry + 4;
        keyAt = recAt + recSize;
        break;
    }
    }
    if (n < 1 || recAt < 0 || keyAt < 0 || recAt + recSize > h.pageSize || keyAt + kl > h.pageSize)
        return fail(kIndexInvalid), false;
    const std::uint8_t* rec = page + recAt;
    if (bigEndian)
        place.recno = be32(rec);
    else if (recSize == 4)
        place.recno = le32(rec);
    else {
        place.recno = 0;
        for (int i = recSize - 1; i >= 0; --i) place.recno = (place.recno << 8) | rec[i];
    }
    if (h.kind == Sig8410Index) place.recno += 1;
    place.key = page + keyAt;
    return true;
}

bool IndexEngine::KeyReadsAsStored(const IndexHandle& h, const std::uint8_t* key) const {
    const std::size_t kl = static_cast<std::size_t>(h.keyLength);
    if (h.keyType != 'C' || plainText(key, kl)) return true;
    // Without a code page turn only a zero byte changes a key: it ends there.
    return (rules_->dbCharsAnsi || storedFormKeys_) && std::memchr(key, 0, kl) == nullptr;
}

bool IndexEngine::NodeKeyAt(const IndexHandle& h, const std::uint8_t* page, int n, std::string& key,
                            std::uint32_t& recno, bool convert) {
    const int kl = h.keyLength;
    KeyPlace place;
    if (!NodeKeyPlace(h, page, n, place)) return false;
    key.assign(reinterpret_cast<const char*>(place.key), static_cast<std::size_t>(kl));
    recno = place.recno;
    if (convert && h.keyType == 'C' && !plainText(place.key, static_cast<std::size_t>(kl))) {
        // A key ends at its first zero byte and is blank-padded from there.
        std::size_t used = 0;
        while (used < key.size() && key[used] != '\0') ++used;
        toAnsi(key, 0, used);
        for (std::size_t i = used; i < key.size(); ++i) key[i] = ' ';
    }
    return true;
}

bool IndexEngine::DecodeCompactLeafKey(IndexHandle& h, int depth, int n, std::string& key, std::uint32_t& recno) {
    IndexLevel& level = h.levels[static_cast<std::size_t>(depth)];
    const std::uint8_t* page = pageAt(h, depth);
    if (!page) return false;
    const char fill = h.typeLetter() == 'C' ? ' ' : '\0';
    if (n < 1 || n > level.keyCount) return fail(kIndexInvalid), false;
    const bool samePage = level.lastKeyPage == level.pageNo && static_cast<int>(level.lastKey.size()) == h.keyLength;
    if (samePage && level.lastKeyIndex == n) {
        key = level.lastKey;
        recno = level.lastRecno;
        if (h.typeLetter() == 'C') toAnsi(key, 0, key.size());
        return true;
    }
    // The cursor works in the level's remembered key, so a walk through a
    // page allocates nothing per key; a failed step leaves that key empty,
    // which makes the next read start from the page's first entry.
    CompactCursor c;
    const bool resume = samePage && level.lastKeyIndex >= 1 && level.lastKeyIndex < n;
    takeCursor(level, c);
    if (!resume) compactStart(c, h.keyLength, fill, h.pageSize);
    std::uint32_t rec = 0;
    while (c.index < n)
        if (!compactStep(page, h.pageSize, h.keyLength, fill, c, rec)) return fail(kIndexInvalid), false;
    keepCursor(level, c, rec);
    recno = rec;
    key = level.lastKey;
    if (h.typeLetter() == 'C') toAnsi(key, 0, key.size());
    return true;
}

void IndexEngine::takeCursor(IndexLevel& level, CompactCursor& c) {
    c.key.swap(level.lastKey);
    c.index = level.lastKeyIndex;
    c.entry = level.entryCursor;
    c.keyArea = level.keyCursor;
    // The level does not keep which trailing bytes hold the fill.
    c.filled = 0;
}

void IndexEngine::keepCursor(IndexLevel& level, CompactCursor& c, std::uint32_t recno) {
    level.lastKey.swap(c.key);
    level.lastKeyPage = level.pageNo;
    level.lastKeyIndex = c.index;
    level.entryCursor = c.entry;
    level.keyCursor = c.keyArea;
    level.lastRecno = recno;
}

bool IndexEngine::DecodeNsxLeafKey(IndexHandle& h, int depth, int n, std::string& key, std::uint32_t& recno) {
    IndexLevel& level = h.levels[static_cast<std::size_t>(depth)];
    const int kl = h.keyLength;
    const char fill = h.typeLetter() == 'C' ? ' ' : '\0';
    if (level.lastKeyIndex == n && level.lastKeyPage == level.pageNo && static_cast<int>(level.lastKey.size()) == kl) {
        key = level.lastKey;
        recno = level.lastRecno;
        if (h.typeLetter() == 'C') toAnsi(key, 0, key.size());
        return true;
    }
    // Decoding works in the level's remembered key (see the compact leaves).
    std::string work;
    work.swap(level.lastKey);
    int index = 0, entry = 6;
    if (level.lastKeyIndex >= 1 && level.lastKeyIndex < n && level.lastKeyPage == level.pageNo &&
        static_cast<int>(work.size()) == kl) {
        index = level.lastKeyIndex;
        entry = level.entryCursor;
    } else {
        // The base key: the separator to the left of this leaf, from the
        // nearest level above whose position is not the first.
        work.assign(static_cast<std::size_t>(kl), fill);
        for (int d = depth - 1; d >= 0; --d) {
            const IndexLevel& above = h.levels[static_cast<std::size_t>(d)];
            if (above.current == 1) continue;
            const std::uint8_t* upper = pageAt(h, d);
            if (!upper) return false;
            std::uint32_t ignored = 0;
            if (!NodeKeyAt(h, upper, above.current - 1, work, ignored, false)) return false;
            break;
        }
    }
    const std::uint8_t* page = pageAt(h, depth);
    if (!page) return false;
    const int r = page[1] == 0 ? 4 : page[1];
    if (r < 2 || r > 4 || n < 1 || n > level.keyCount) return fail(kIndexInvalid), false;
    std::uint32_t rec = 0;
    while (index < n) {
        if (entry + r + 1 > h.pageSize) return fail(kIndexInvalid), false;
        rec = 0;
        for (int i = r - 1; i >= 0; --i) rec = (rec << 8) | page[entry + i];
        const int size = page[entry + r];
        if (size < r + 1 || entry + size > h.pageSize) return fail(kIndexInvalid), false;
        if (size != r + 1) {
            if (size < r + 2) return fail(kIndexInvalid), false;
            int d = page[entry + r + 1];
            if (d > kl) return fail(kIndexInvalid), false;
            int at = entry + r + 2;
            const int end = entry + size;
            while (at < end) {
                const std::uint8_t b = page[at];
                if (b == 0xFF) {
                    if (at + 1 >= end) return fail(kIndexInvalid), false;
                    if (page[at + 1] == 1) {
                        if (d >= kl) return fail(kIndexInvalid), false;
                        work[static_cast<std::size_t>(d++)] = static_cast<char>(0xFF);
                        at += 2;
                    } else {
                        if (at + 2 >= end) return fail(kIndexInvalid), false;
                        const int count = page[at + 1];
                        if (d + count > kl) return fail(kIndexInvalid), false;
                        for (int i = 0; i < count; ++i)
                            work[static_cast<std::size_t>(d++)] = static_cast<char>(page[at + 2]);
                        at += 3;
                    }
                } else {
                    if (d >= kl) return fail(kIndexInvalid), false;
                    work[static_cast<std::size_t>(d++)] = static_cast<char>(b);
                    ++at;
                }
            }
            for (; d < kl; ++d) work[static_cast<std::size_t>(d)] = fill;
        }
        entry += size;
        ++index;
    }
    level.lastKey.swap(work);
    level.lastKeyPage = level.pageNo;
    level.lastKeyIndex = index;
    level.entryCursor = entry;
    level.lastRecno = rec;
    recno = rec;
    key = level.lastKey;
    if (h.typeLetter() == 'C') toAnsi(key, 0, key.size());
    return true;
}

bool IndexEngine::readStoredKey(IndexHandle& h, int depth, std::string& key, std::uint32_t& recno) {
    const std::uint8_t* page = pageAt(h, depth);
    if (!page) return false;
    return readStoredKey(h, depth, page, IsLeafNode(h, page), key, recno);
}

bool IndexEngine::readStoredKey(IndexHandle& h, int depth, const std::uint8_t* page, bool leaf, std::string& key,
                                std::uint32_t& recno) {
    const IndexLevel& level = h.levels[static_cast<std::size_t>(depth)];
    if (leaf && (h.kind == CompactIdxIndex || h.kind == CdxIndex))
        return DecodeCompactLeafKey(h, depth, level.current, key, recno);
    if (leaf && h.kind == NsxIndex) return DecodeNsxLeafKey(h, depth, level.current, key, recno);
    return NodeKeyAt(h, page, level.current, key, recno, true);
}

}  // namespace kz
