// Seeking a key and stepping through an index in index order. A handle's
// position is its descent path; every descent is bounded by the 32 levels
// of a handle, so a damaged tree whose links loop ends in an index error.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "xbase/index/index_bytes.h"
#include "xbase/index/index_engine.h"
#include "platform/codepage/codepage.h"
#include "services/collation.h"
#include "xbase/index/index_kinds.h"
#include "xbase/index/key_forms.h"

namespace kz {

namespace {

// The bytewise comparison of two key prefixes as texts: each ends at its
// first zero byte or its length, whichever comes first (-1, 0 or 1).
int comparePrefixBytes(const char* a, std::size_t la, const char* b, std::size_t lb) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    const std::size_t m = std::min(la, lb);
    // Equal words are passed a word at a time; equal words that hold a zero
    // byte end both texts alike. The word that differs is compared byte by
    // byte, as are the last bytes.
    constexpr std::uint64_t kLow = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= m; i += 8) {
        std::uint64_t wa, wb;
        std::memcpy(&wa, pa + i, 8);
        std::memcpy(&wb, pb + i, 8);
        if (wa != wb) break;
        if ((wa - kLow) & ~wa & kHigh) return 0;
    }
    for (; i < m; ++i) {
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
        if (pa[i] == 0) return 0;
    }
    const unsigned ca = i < la ? pa[i] : 0, cb = i < lb ? pb[i] : 0;
    return ca == cb ? 0 : (ca < cb ? -1 : 1);
}

}  // namespace

bool IndexEngine::hasExtraChild(const IndexHandle& h) const { return !isFoxPro(h.kind); }

bool IndexEngine::reversed(const IndexHandle& h) const {
    return h.descending && (h.kind == CdxIndex || h.kind == NsxIndex);
}

bool IndexEngine::isEmptyPage(const IndexHandle& h, const IndexLevel& level, bool leaf) const {
    if (level.keyCount != 0) return false;
    // Interior NDX and NSX pages with no key still have a child.
    return leaf || !(h.kind == NsxIndex || h.kind == NdxIndex || h.kind == WdxIndex);
}

int IndexEngine::CompareIndexKeys(const IndexHandle& h, std::string_view stored, std::string_view sought,
                                  int length) const {
    const char letter = h.typeLetter();
    int result;
    if (h.kind == Sig8410Index && h.typeCode() != 1) {
        if (stored.size() < 4 || sought.size() < 4) return 0;
        if (h.typeCode() == 5 && stored.size() >= 8 && sought.size() >= 8) {
            const double a = keyNumber(stored), b = keyNumber(sought);
            result = a < b ? -1 : (a > b ? 1 : 0);
        } else {
            std::int32_t a, b;
            std::memcpy(&a, stored.data(), 4);
            std::memcpy(&b, sought.data(), 4);
            result = a < b ? -1 : (a > b ? 1 : 0);
        }
    } else if (h.kind == MdxIndex && h.integerKeys) {
        const std::size_t n =
            std::min({static_cast<std::size_t>(length < 0 ? 0 : length), stored.size(), sought.size()});
        result = std::memcmp(stored.data(), sought.data(), n);
        result = result < 0 ? -1 : (result > 0 ? 1 : 0);
    } else if (h.kind == MdxIndex && letter == 'N') {
        if (stored.size() < 12 || sought.size() < 12) return 0;
        result = compareBcdKeys(reinterpret_cast<const std::uint8_t*>(stored.data()),
                                reinterpret_cast<const std::uint8_t*>(sought.data()));
    } else if ((h.kind == NdxIndex || h.kind == WdxIndex || h.kind == MdxIndex) && letter != 'C') {
        const double a = keyNumber(stored), b = keyNumber(sought);
        result = a < b ? -1 : (a > b ? 1 : 0);  // NaN counts as equal
    } else if (letter == 'C' || (h.kind == Sig8410Index && h.typeCode() == 1)) {
        // The process-wide comparison of character keys (bytes, the
        // system-style comparison or the sort order's collation).
        std::size_t n = std::min<std::size_t>(length < 0 ? 0 : static_cast<std::size_t>(length), 251);
        const std::size_t la = std::min(n, stored.size()), lb = std::min(n, sought.size());
        if (bytewiseKeys_) {
            result = comparePrefixBytes(stored.data(), la, sought.data(), lb);
            if (h.descending && (h.kind == MdxIndex || h.kind == NtxIndex)) result = -result;
            return result;
        }
        char a[252], b[252];
        std::memcpy(a, stored.data(), la);
        std::memcpy(b, sought.data(), lb);
        a[la] = '\0';
        b[lb] = '\0';
        result = textCompareLen(a, b, n, false, rules_->indexCaseCombined != 0);
        result = result < 0 ? -1 : (result > 0 ? 1 : 0);
    } else {
        const std::size_t n =
            std::min({static_cast<std::size_t>(length < 0 ? 0 : length), stored.size(), sought.size()});
        result = std::memcmp(stored.data(), sought.data(), n);
        result = result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
    if (h.descending && (h.kind == MdxIndex || h.kind == NtxIndex)) result = -result;
    return result;
}

bool IndexEngine::descendTo(std::uint32_t child, bool mayStealBuffer) {
    if (currentDepth_ + 1 >= kIndexMaxLevels) {
        fail(kIndexInvalid);
        return false;
    }
    ++currentDepth_;
    if (LoadIndexPage(child, true, mayStealBuffer) != 0) {
        --currentDepth_;
        return false;
    }
    return true;
}

int IndexEngine::readValueKey(IndexHandle& h, std::string& key, std::uint32_t& recno) {
    const std::uint8_t* page = pageAt(h, currentDepth_);
    if (!page) return kNavError;
    return readValueKey(h, page, IsLeafNode(h, page), key, recno);
}

int IndexEngine::readValueKey(IndexHandle& h, const std::uint8_t* page, bool leaf, std::string& key,
                              std::uint32_t& recno) {
    if (!readStoredKey(h, currentDepth_, page, leaf, key, recno)) return kNavError;
    if (h.kind == MdxIndex && h.typeLetter() == 'N' && !h.integerKeys) {
        key = numberKey(decodeBcdKey(reinterpret_cast<const std::uint8_t*>(key.data())));
        return kNavFound;
    }
    if (h.kind == NdxIndex || h.kind == WdxIndex || (h.kind == MdxIndex && !h.integerKeys)) return kNavFound;
    // Character keys of an NTX are stored in value form.
    if (h.kind == NtxIndex && h.typeLetter() != 'N') return kNavFound;
    return valueFromKey(key, h) ? kNavFound : kNavError;
}

int IndexEngine::SearchIndexNode(std::string_view sought, std::uint32_t& recno, int length, bool inexact) {
    IndexHandle& h = *current_;
    const bool reverse = reversed(h);
    std::uint32_t page = h.rootPage;
    std::string key;  // one buffer for every key compared on the way down
    std::uint32_t keyRecno = 0;
    for (;;) {
        if (LoadIndexPage(page, true, false) != 0) return kNavError;
        IndexLevel& level = h.levels[static_cast<std::size_t>(currentDepth_)];
        const std::uint8_t* data = pageAt(h, currentDepth_);
        if (!data) return kNavError;
        const bool leaf = IsLeafNode(h, data);
        if (isEmptyPage(h, level, leaf)) return kNavEmpty;
        int stopCompare = 0;
        bool stopped = false;
        auto compareAt = [&](int p, int& cmp) {
            level.current = p;
            if (!readStoredKey(h, currentDepth_, data, leaf, key, keyRecno)) return false;
            cmp = CompareIndexKeys(h, key, sought, length);
            if (cmp == 0 && inexact) cmp = (static_cast<unsigned char>(sought.empty() ? 0 : sought[0]) & 0x80) ? -1 : 1;
            return true;
        };
        // The position to stop at: the first key not below the sought one
        // (above it in a reverse search, where the last key of a page also
        // stops, except in an interior NSX page, which has one more child).
        const bool lastStops = reverse && (leaf || h.kind != NsxIndex);
        const bool compressed = leaf && (h.kind == CompactIdxIndex || h.kind == CdxIndex || h.kind == NsxIndex);
        if (compressed) {
            // Compressed leaves decode from their first entry on.
            for (int p = 1; p <= level.keyCount; ++p) {
                int cmp = 0;
                if (!compareAt(p, cmp)) return kNavError;
                if (!reverse ? cmp >= 0 : (cmp > 0 || (p == level.keyCount && lastStops))) {
                    stopped = true;
                    stopCompare = cmp;
                    break;
                }
            }
        } else {
            // Keys of fixed place: the same stop found by halving.
            int low = 1, high = level.keyCount + 1;
            while (low < high) {
                const int mid = low + (high - low) / 2;
                int cmp = 0;
                if (!compareAt(mid, cmp)) return kNavError;
                if (!reverse ? cmp >= 0 : cmp > 0)
                    high = mid;
                else
                    low = mid + 1;
            }
            int p = low;
            if (p > level.keyCount && lastStops) p = level.keyCount;
            if (p <= level.keyCount) {
                int cmp = 0;
                if (!compareAt(p, cmp)) return kNavError;
                stopped = true;
                stopCompare = cmp;
            } else {
                level.current = level.keyCount;
            }
        }
        if (stopped) {
            if (!leaf) {
                std::uint32_t child = 0;
                if (!NodeChildPage(h, data, level.current, child)) return kNavError;
                if (currentDepth_ + 1 >= kIndexMaxLevels) return fail(kIndexInvalid);
                ++currentDepth_;
                page = child;
                continue;
            }
            if (stopCompare == 0) {
                recno = keyRecno;
                return kNavFound;
            }
            if (!reverse) return kNavNotEqual;
            return stopCompare > 0 ? kNavNotEqual : kNavPastEnd;
        }
        if (!leaf) {
            if (hasExtraChild(h)) {
                level.current = level.keyCount + 1;
                std::uint32_t child = 0;
                if (!NodeChildPage(h, data, level.current, child)) return kNavError;
                if (child == 0) return reverse ? kNavNotEqual : kNavEmpty;
                if (currentDepth_ + 1 >= kIndexMaxLevels) return fail(kIndexInvalid);
                ++currentDepth_;
                page = child;
                continue;
            }
            return reverse ? kNavNotEqual : kNavEmpty;
        }
        if (h.kind == NtxIndex || h.kind == NsxIndex) {
            // In a B-tree the next key may be the separator of an ancestor.
            const int d = FindAncestorWithNext(h);
            if (d < 0) return kNavEmpty;
            currentDepth_ = d;
            if (!pageAt(h, d)) return kNavError;
            if (!readStoredKey(h, d, key, keyRecno)) return kNavError;
            // Binary keys (NSX numbers and dates) compare as bytes by their
            // type, never as texts cut at a zero byte.
            int cmp = CompareIndexKeys(h, key, sought, length);
            if (cmp == 0 && !inexact) {
                recno = keyRecno;
                return kNavFound;
            }
            return kNavNotEqual;
        }
        return reverse ? kNavNotEqual : kNavEmpty;
    }
}

bool IndexEngine::SearchHeldLeaf(int depth, std::string_view sought, std::uint32_t& recno, int length, int& result,
                                 bool& beyond) {
    IndexHandle& h = *current_;
    // Kinds whose keys all stand in the leaves, in places of fixed size.
    if (h.kind != NdxIndex && h.kind != WdxIndex && h.kind != MdxIndex && h.kind != IdxIndex) return false;
    if (depth < 0 || depth >= kIndexMaxLevels) return false;
    IndexLevel& level = h.levels[static_cast<std::size_t>(depth)];
    if (!level.hasPage || !level.leaf || level.pageNo != h.lastSeekLeaf || level.current < 1 ||
        level.current > level.keyCount)
        return false;
    const std::uint8_t* data = heldPage(h, level);
    if (!data) return false;
    std::string key;
    std::uint32_t keyRecno = 0;
    const int saved = currentDepth_;
    currentDepth_ = depth;
    // Keys are compared where they stand in the page unless reading them
    // would change them.
    const std::size_t kl = static_cast<std::size_t>(h.keyLength);
    auto compareAt = [&](int p, int& cmp) {
        level.current = p;
        KeyPlace place;
        if (!NodeKeyPlace(h, data, p, place)) return false;
        if (KeyReadsAsStored(h, place.key)) {
            keyRecno = place.recno;
            cmp = CompareIndexKeys(h, std::string_view(reinterpret_cast<const char*>(place.key), kl), sought, length);
            return true;
        }
        if (!readStoredKey(h, depth, data, true, key, keyRecno)) return false;
        cmp = CompareIndexKeys(h, key, sought, length);
        return true;
    };
    auto giveUp = [&] {
        currentDepth_ = saved;
        return false;
    };
    // The key where the last seek stopped must come before the sought one,
    // and the leaf's last key must not: the place lies between.
    int low = level.current + 1, high = level.keyCount;
    int cmp = 0;
    if (!compareAt(level.current, cmp) || cmp >= 0) return giveUp();
    if (level.current == level.keyCount) {
        beyond = true;
        return giveUp();
    }
    if (!compareAt(low, cmp)) return giveUp();
    if (cmp < 0) {
        if (!compareAt(high, cmp)) return giveUp();
        if (cmp < 0) {
            beyond = true;
            return giveUp();
        }
        ++low;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (!compareAt(mid, cmp)) return giveUp();
            if (cmp >= 0)
                high = mid;
            else
                low = mid + 1;
        }
        if (!compareAt(low, cmp)) return giveUp();
    }
    if (cmp == 0) recno = keyRecno;
    result = cmp == 0 ? kNavFound : kNavNotEqual;
    return true;
}

int IndexEngine::SeekIndex(IndexHandle* handle, std::string_view value, std::uint32_t& recno, int comparedLength) {
    if (!handle) return fail(kIndexNoHandle);
    IndexHandle& h = *handle;
    if (MakeIndexCurrent(handle, true) != 0) return kNavError;
    const int standing = currentDepth_;
    currentDepth_ = 0;
    const char letter = h.typeLetter();
    const bool binary =
        !(letter == 'C' || letter == 0 || h.kind == NtxIndex || (h.kind == Sig8410Index && h.typeCode() == 1));
    std::string key;
    int length;
    bool inexact = false;
    if (binary) {
        // Numbers and dates travel as whole doubles; their stored form is
        // compared over the index's key length.
        if (value.size() < 8) return fail(kIndexInvalid);
        key.assign(value.substr(0, 8));
        length = h.keyLength;
        if (h.kind == MdxIndex && letter == 'N' && !h.integerKeys) {
            std::uint8_t bcd[12];
            encodeBcdKey(keyNumber(key), bcd);
            key.assign(reinterpret_cast<const char*>(bcd), 12);
        } else if ((h.kind != NdxIndex && h.kind != WdxIndex && h.kind != MdxIndex) || h.integerKeys) {
            keyFromValue(key, h, inexact);
        }
    } else {
        length = std::min(comparedLength, h.keyLength);
        if (length < 1) length = 0;
        key.assign(value.substr(0, std::min<std::size_t>(value.size(), static_cast<std::size_t>(length))));
        if (h.kind == NtxIndex) keyFromValue(key, h, inexact);
    }
    // The pages are ordered by the stored bytes, which are OEM text unless the
    // tables hold ANSI: the sought text is turned into that form once and
    // compared with the stored keys as they are (converting every stored key
    // to ANSI instead would compare in another order and miss accented keys).
    // A sort-order collation or the word-sort comparison orders characters,
    // not bytes: those compare in ANSI as before.
    const bool bytewise = currentComparisonHooks().textCompareLen == &defaultTextCompareLen;
    const bool storedForm =
        !binary && !rules_->dbCharsAnsi && h.kind != Sig8410Index && h.typeLetter() == 'C' && bytewise;
    if (storedForm) codepage::ansiToOem(rules_->oemCodePage, key.data(), key.size());
    struct StoredFormScope {
        bool& flag;
        bool& bytes;
        ~StoredFormScope() { flag = bytes = false; }
    } scope{storedFormKeys_, bytewiseKeys_};
    storedFormKeys_ = storedForm;
    bytewiseKeys_ = bytewise && !rules_->indexCaseCombined;
    // Seeks that come near one another (links in key order) are found in
    // the leaf the last one ended in, without going down from the root.
    int result = kNavError;
    bool beyond = false;
    const bool near =
        h.seeksNear && !inexact && !reversed(h) && SearchHeldLeaf(standing, key, recno, length, result, beyond);
    if (!near) result = SearchIndexNode(key, recno, length, inexact);
    const IndexLevel& ended = h.levels[static_cast<std::size_t>(currentDepth_)];
    const bool inLeaf = (result == kNavFound || result == kNavNotEqual) && ended.hasPage && ended.leaf;
    // Seeks in key order go on from a leaf's end to the first key of the next.
    const bool nextLeaf = beyond && ended.current == 1;
    h.seeksNear = inLeaf && (near || nextLeaf || ended.pageNo == h.lastSeekLeaf);
    h.lastSeekLeaf = inLeaf ? ended.pageNo : 0;
    if (!reversed(h) || result == kNavFound || result == kNavError) return result;
    std::string found;
    std::uint32_t foundRecno = 0;
    result =
        result == kNavPastEnd ? GetCurrentIndexKey(handle, found, foundRecno) : StepIndexBackward(found, foundRecno);
    if (result == kNavError) return kNavError;
    if (result == kNavEmpty || result == kNavBeforeStart) return kNavEmpty;
    bool ignored = false;
    if (binary || h.kind == NtxIndex) keyFromValue(found, h, ignored);
    recno = foundRecno;
    return CompareIndexKeys(h, found, key, length) == 0 && !inexact ? kNavFound : kNavNotEqual;
}

int IndexEngine::SeekIndexKey(IndexHandle* handle, std::string_view key, std::uint32_t& recno) {
    if (!handle) return fail(kIndexNoHandle);
    return SeekIndex(handle, key, recno, handle->keyLength);
}

int IndexEngine::FindAncestorWithNext(const IndexHandle& h) const {
    for (int d = currentDepth_; d >= 0; --d) {
        const IndexLevel& level = h.levels[static_cast<std::size_t>(d)];
        if (!level.hasPage) continue;
        const int bound = (d < currentDepth_ && hasExtraChild(h)) ? level.keyCount + 1 : level.keyCount;
        if (level.current < bound) return d;
    }
    return -1;
}

int IndexEngine::StepIndexForward(std::string& key, std::uint32_t& recno) {
    IndexHandle& h = *current_;
    // Most steps go to the next entry of a leaf the level holds in its own
    // buffer: the page is at hand and known to be a leaf.
    {
        IndexLevel& level = h.levels[static_cast<std::size_t>(currentDepth_)];
        if (level.hasPage && level.leaf && level.current >= 0 && level.current < level.keyCount) {
            if (const std::uint8_t* page = heldPage(h, level)) {
                ++level.current;
                return readValueKey(h, page, true, key, recno);
            }
        }
    }
    for (int guard = 0; guard < 4 * kIndexMaxLevels; ++guard) {
        IndexLevel& level = h.levels[static_cast<std::size_t>(currentDepth_)];
        if (level.hasPage) {
            const std::uint8_t* data = pageAt(h, currentDepth_);
            if (!data) return kNavError;
            const bool leaf = IsLeafNode(h, data);
            if (isEmptyPage(h, level, leaf)) return kNavEmpty;
            const int limit = (!leaf && hasExtraChild(h)) ? level.keyCount + 1 : level.keyCount;
            if (level.current < limit) {
                ++level.current;
                if (!leaf) {
                    std::uint32_t child = 0;
                    if (!NodeChildPage(h, data, level.current, child)) return kNavError;
                    if (!descendTo(child, true)) return kNavError;
                    continue;
                }
                return readValueKey(h, data, leaf, key, recno);
            }
        }
        const int d = FindAncestorWithNext(h);
        if (d < 0) {
            if (level.hasPage && level.current <= level.keyCount) level.current = level.keyCount + 1;
            return kNavPastEnd;
        }
        currentDepth_ = d;
        if (!pageAt(h, d)) return kNavError;
        if (h.kind == NtxIndex || h.kind == NsxIndex) {
            IndexLevel& up = h.levels[static_cast<std::size_t>(d)];
            if (up.current < 1 || up.current > up.keyCount) {
                // Not on a separator: go on down from it.
                continue;
            }
            return readValueKey(h, key, recno);
        }
    }
    return fail(kIndexInvalid);
}

int IndexEngine::DescendToLastKey(std::string& key, std::uint32_t& recno) {
    IndexHandle& h = *current_;
    for (;;) {
        IndexLevel& level = h.levels[static_cast<std::size_t>(currentDepth_)];
        const std::uint8_t* data = pageAt(h, currentDepth_);
        if (!data) return kNavError;
        if (IsLeafNode(h, data)) {
            if (level.keyCount == 0) return kNavEmpty;
            return readValueKey(h, key, recno);
        }
        std::uint32_t child = 0;
        if (!NodeChildPage(h, data, level.current, child)) return kNavError;
        if (child == 0xFFFFFFFFu) return kNavFound;
        if (!descendTo(child, true)) return kNavError;
        IndexLevel& below = h.levels[static_cast<std::size_t>(currentDepth_)];
        const std::uint8_t* belowData = pageAt(h, currentDepth_);
        if (!belowData) return kNavError;
        const bool leaf = IsLeafNode(h, belowData);
        below.current = (!leaf && hasExtraChild(h)) ? below.keyCount + 1 : below.keyCount;
        if (below.current < 1) return fail(kIndexInvalid);
    }
}

int IndexEngine::StepIndexBackward(std::string& key, std::uint32_t& recno) {
    IndexHandle& h = *current_;
    IndexLevel* level = &h.levels[static_cast<std::size_t>(currentDepth_)];
    if (!level->hasPage) return kNavBeforeStart;
    const std::uint8_t* data = pageAt(h, currentDepth_);
    if (!data) return kNavError;
    bool leaf = IsLeafNode(h, data);
    if (isEmptyPage(h, *level, leaf)) return kNavEmpty;
    if (level->current < 1) return kNavBeforeStart;
    if (leaf && level->current > 1) {
        --level->current;
        return readValueKey(h, key, recno);
    }
    if (leaf) {
        while (currentDepth_ > 0 && h.levels[static_cast<std::size_t>(currentDepth_)].current < 2) --currentDepth_;
        level = &h.levels[static_cast<std::size_t>(currentDepth_)];
        if (!pageAt(h, currentDepth_)) return kNavError;
        --level->current;
        if (level->current <= 0) {
            level->current = 0;
            return kNavBeforeStart;
        }
        if (h.kind == NtxIndex || h.kind == NsxIndex) return readValueKey(h, key, recno);
    }
    return DescendToLastKey(key, recno);
}

int IndexEngine::GetCurrentIndexKey(IndexHandle* handle, std::string& key, std::uint32_t& recno) {
    if (!handle) return fail(kIndexNoHandle);
    if (MakeIndexCurrent(handle, false) != 0) return kNavError;
    IndexHandle& h = *handle;
    const IndexLevel& level = h.levels[static_cast<std::size_t>(currentDepth_)];
    if (!level.hasPage) return kNavBeforeStart;
    const std::uint8_t* data = pageAt(h, currentDepth_);
    if (!data) return kNavError;
    if (isEmptyPage(h, level, IsLeafNode(h, data))) return kNavEmpty;
    if (level.current == 0) return kNavBeforeStart;
    if (level.current > level.keyCount) return kNavPastEnd;
    return readValueKey(h, key, recno);
}

int IndexEngine::NextIndexKey(IndexHandle* handle, std::string& key, std::uint32_t& recno) {
    if (!handle) return fail(kIndexNoHandle);
    if (MakeIndexCurrent(handle, true) != 0) return kNavError;
    return reversed(*handle) ? StepIndexBackward(key, recno) : StepIndexForward(key, recno);
}

int IndexEngine::PrevIndexKey(IndexHandle* handle, std::string& key, std::uint32_t& recno) {
    if (!handle) return fail(kIndexNoHandle);
    if (MakeIndexCurrent(handle, true) != 0) return kNavError;
    return reversed(*handle) ? StepIndexForward(key, recno) : StepIndexBackward(key, recno);
}

int IndexEngine::WalkIndexKeys(IndexHandle* handle, IndexKeyVisitor& visitor) {
    std::string key;
    std::uint32_t recno = 0;
    int rc = GetCurrentIndexKey(handle, key, recno);
    if (rc != kNavFound) return rc;
    IndexHandle& h = *handle;
    // Character keys of compressed leaves, walked forwards, are handed over
    // from the leaves' decoding itself, leaf after leaf; other keys come
    // from the ordinary step.
    const bool inPlace = (h.kind == CdxIndex || h.kind == CompactIdxIndex) && !reversed(h) &&
                         (h.typeLetter() == 'C' || h.typeLetter() == 0);
    while (rc == kNavFound) {
        if (!visitor.visitKey(key, recno)) return kNavFound;
        for (LeafWalk w = inPlace ? walkCompressedLeaf(h, visitor) : LeafWalk::Other; w != LeafWalk::Other;
             w = walkCompressedLeaf(h, visitor)) {
            if (w == LeafWalk::Stopped) return kNavFound;
            const int next = stepToNextLeaf(h);
            if (next != kNavFound) return next;
        }
        rc = NextIndexKey(handle, key, recno);
    }
    return rc;
}

int IndexEngine::stepToNextLeaf(IndexHandle& h) {
    const int d = FindAncestorWithNext(h);
    if (d < 0) {
        IndexLevel& leaf = h.levels[static_cast<std::size_t>(currentDepth_)];
        if (leaf.hasPage && leaf.current <= leaf.keyCount) leaf.current = leaf.keyCount + 1;
        return kNavPastEnd;
    }
    // Up to that level, its next child, and down the first children (every
    // descent is bounded by the handle's levels).
    currentDepth_ = d;
    for (;;) {
        IndexLevel& level = h.levels[static_cast<std::size_t>(currentDepth_)];
        const std::uint8_t* data = pageAt(h, currentDepth_);
        if (!data) return kNavError;
        if (level.keyCount == 0) return kNavEmpty;
        ++level.current;
        std::uint32_t child = 0;
        if (!NodeChildPage(h, data, level.current, child) || !descendTo(child, true)) return kNavError;
        const IndexLevel& below = h.levels[static_cast<std::size_t>(currentDepth_)];
        if (below.leaf) return below.keyCount == 0 ? kNavEmpty : kNavFound;
    }
}

IndexEngine::LeafWalk IndexEngine::walkCompressedLeaf(IndexHandle& h, IndexKeyVisitor& visitor) {
    IndexLevel& level = h.levels[static_cast<std::size_t>(currentDepth_)];
    const auto kl = static_cast<std::size_t>(h.keyLength);
    // The level stands before the leaf's first key, or on the key it
    // decoded last.
    const bool atStart = level.current == 0;
    if (!level.hasPage || !level.leaf || level.current < 0 || level.current > level.keyCount ||
        (!atStart &&
         (level.lastKeyPage != level.pageNo || level.lastKeyIndex != level.current || level.lastKey.size() != kl)))
        return LeafWalk::Other;
    const std::uint8_t* page = pageAt(h, currentDepth_);
    index_bytes::CompactLayout layout;
    if (!page || !index_bytes::compactLayout(page, layout)) return LeafWalk::Other;
    const char fill = h.typeLetter() == 'C' ? ' ' : '\0';
    const bool convert = h.typeLetter() == 'C' && !rules_->dbCharsAnsi && !storedFormKeys_;
    index_bytes::CompactCursor c;
    takeCursor(level, c);
    if (atStart) index_bytes::compactStart(c, h.keyLength, fill, h.pageSize);
    // Where the key holds its first byte above 0x7F (kl: none): only such a
    // key is turned into ANSI, in a copy, and only the bytes a step brings
    // in (read in the page, where they lie settled) need looking at.
    const auto firstHigh = [](const char* bytes, std::size_t n) {
        std::size_t i = 0;
        while (i < n && !(static_cast<unsigned char>(bytes[i]) & 0x80)) ++i;
        return i;
    };
    std::size_t high = kl;
    if (convert && !codepage::isAscii(c.key.data(), kl)) high = firstHigh(c.key.data(), kl);
    std::string ansi;
    std::uint32_t recno = atStart ? 0 : level.lastRecno;
    LeafWalk result = LeafWalk::Ended;
    while (c.index < level.keyCount) {
        if (!index_bytes::compactStep(layout, page, h.pageSize, h.keyLength, fill, c, recno)) {
            result = LeafWalk::Other;
            break;
        }
        std::string_view key = c.key;
        if (convert) {
            const auto from = static_cast<std::size_t>(c.newFrom), count = static_cast<std::size_t>(c.newCount);
            if (high >= from) {
                const auto* brought = reinterpret_cast<const char*>(page + c.keyArea);
                high = codepage::isAscii(brought, count) ? kl : from + firstHigh(brought, count);
            }
            if (high < kl) {
                ansi.assign(c.key);
                toAnsi(ansi, 0, kl);
                key = ansi;
            }
        }
        if (!visitor.visitKey(key, recno)) {
            result = LeafWalk::Stopped;
            break;
        }
    }
    keepCursor(level, c, recno);
    level.current = c.index;
    return result;
}

}  // namespace kz
