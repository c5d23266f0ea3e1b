// The master table's scope index: opening it in the master slot and
// positioning a pass just before the first key inside the scope.
#include <cstring>

#include "xbase/index/index_kinds.h"
#include "xbase/index/index_types.h"
#include "xbase/xbase_tables.h"

namespace kz {

// Opens the scope index for slot 0 and publishes the handle in files(0).index only once its key
// info has been read. A failed open leaves the slot's path and openFileCount_ as they were, and a
// failed key read closes the handle and takes both back.
EngineError XbaseTables::openScopeIndex(const std::string& path, const std::string& tagName) {
    TableSlot* master = model_.Slot(0);
    if (!master) return EngineError::InternalSetup;
    XbaseTableFiles& f = files(0);
    // Index files count in the same budget as data and memo files. At the limit one data or memo
    // file is closed to make room, and if none can be closed the index engine is not called at
    // all.
    if (openFileCount_ >= model_.engine.maxOpenFiles && CloseMostRecentFile() != EngineError::Ok)
        return EngineError::NoFileHandles;
    IndexHandle* h = nullptr;
    if (indexEngine_.OpenIndexFile(path, h, tagName) != 0 || !h) {
        switch (indexEngine_.indexError) {
        case kIndexReadError: return EngineError::CannotReadIndex;
        case 5: return EngineError::IndexKind5;
        case 8: return EngineError::IndexKind8;
        case kIndexBlockSize: return EngineError::IndexBlockSize;
        case kIndexNoTag: return EngineError::IndexTagMissing;
        case kIndexInvalid: return EngineError::InvalidIndex;
        default: return EngineError::CannotOpenIndex;
        }
    }
    master->indexPath = path;
    ++openFileCount_;
    // Bits left from an index opened earlier in this slot must go first, since the lines below
    // only set bits.
    master->state &= ~static_cast<std::uint32_t>(kStFoxIndex | kStTextKeys);
    master->fileFlags &= ~static_cast<std::uint32_t>(kSfIndexTags | kSfIndexNsx);
    if (h->kind == NtxIndex) master->state |= kStTextKeys;
    if (isFoxPro(h->kind)) {
        // FoxPro kinds start with the key letter 'C'; setIndexKeyType can replace it later through
        // the same setter.
        IndexEngine::SetKeyTypeLetter(h, 'C');
        master->state |= kStFoxIndex;
    }
    if (h->kind == MdxIndex || h->kind == CdxIndex) master->fileFlags |= kSfIndexTags;
    if (h->kind == NsxIndex) master->fileFlags |= kSfIndexNsx;
    IndexKeyInfo info;
    if (indexEngine_.ReadIndexKeyInfo(h, info) != 0) {
        indexEngine_.CloseIndexFile(h);
        --openFileCount_;
        master->indexPath.clear();
        return EngineError::InvalidIndex;
    }
    // From here on positionAtScopeStart and the index pass of ReleaseFileHandles find the index.
    f.index = h;
    model_.scope.type = info.typeLetter;
    master->keyLength = info.keyLength;
    master->tagName = tagName;
    return EngineError::Ok;
}

// Opens the index just long enough to collect its facts and closes it again, so neither a table
// slot nor openFileCount_ changes. Because out is reset first, a failed open leaves only
// indexState, or also tagNeeded, set.
EngineError XbaseTables::examineIndex(const std::string& path, const std::string& tagName, IndexFacts& out) {
    out = IndexFacts{};
    IndexHandle* h = nullptr;
    if (indexEngine_.OpenIndexFile(path, h, tagName) != 0 || !h) {
        out.indexState = indexEngine_.indexError;
        switch (indexEngine_.indexError) {
        case kIndexNoTag:
            // No tag was asked for and the engine could not do without one: that is an answer, not
            // an error, so the caller gets Ok with tagNeeded. A tag that was named but not found
            // is an error.
            if (tagName.empty()) {
                out.tagNeeded = true;
                return EngineError::Ok;
            }
            return EngineError::CannotReadIndex;
        case 5: return EngineError::IndexKind5;
        case 8: return EngineError::IndexKind8;
        case kIndexBlockSize: return EngineError::IndexBlockSize;
        case kIndexInvalid: return EngineError::InvalidIndex;
        default: return EngineError::CannotReadIndex;
        }
    }
    IndexKeyInfo info;
    // The result is kept until the end so that the handle is closed in one place, whether or not
    // the read worked.
    const bool read = indexEngine_.ReadIndexKeyInfo(h, info) == 0;
    out.nullableKey = h->nullableKey;
    out.textKeys = h->kind == NtxIndex;
    out.foxKeys = isFoxPro(h->kind);
    out.mdxKeys = h->kind == MdxIndex;
    out.typeLetter = info.typeLetter;
    out.keyLength = info.keyLength;
    out.decimals = h->kind == NtxIndex ? h->keyInfo : 0;
    const char letter = info.typeLetter;
    const int length = info.keyLength;
    // The key types the index allows by its kind, key letter and length.
    auto when = [](bool condition, std::uint32_t bits) { return condition ? bits : 0u; };
    const std::uint32_t dateOrNumber = std::uint32_t{kKeyDate} | kKeyNumeric;
    std::uint32_t allowed = 0;
    switch (h->kind) {
    case NtxIndex: allowed = kKeyCharacter | kKeyNumeric | when(length == 8, kKeyDate); break;
    case IdxIndex:
    case CompactIdxIndex:
    case CdxIndex:
        // A key length of 8 allows character, date, date-time and numeric; 4 allows character and
        // numeric; 10 allows character only.
        allowed = kKeyCharacter | when(length == 8, std::uint32_t{kKeyDate} | kKeyDateTime) |
                  when(length == 8 || length == 4, kKeyNumeric);
        break;
    case MdxIndex:
    case Sig8410Index:
        // Here the key letter alone decides; a letter not listed allows no key type.
        allowed = when(letter == 'C', kKeyCharacter) | when(letter == 'D', kKeyDate) |
                  when(letter == 'N' || letter == 'F', kKeyNumeric);
        break;
    case NsxIndex:
        allowed = when(letter == 'C', kKeyCharacter) | when(letter == 'D', kKeyDate) |
                  when(letter == 'N' || letter == 'L', kKeyNumeric);
        break;
    default:  // NDX, WDX
        allowed = letter == 'C' ? std::uint32_t{kKeyCharacter} : dateOrNumber;
        break;
    }
    if (h->descending) allowed |= kKeyDescending;
    out.allowedKeyTypes = allowed;
    indexEngine_.CloseIndexFile(h);
    return read ? EngineError::Ok : EngineError::InvalidIndex;
}

void XbaseTables::setIndexKeyType(int slotIndex, char letter) {
    if (slotIndex < 0 || slotIndex >= kMaxTables) return;
    IndexEngine::SetKeyTypeLetter(files(slotIndex).index, letter);
}

// Seeks the bound where the pass begins, then steps one key back, so that the caller's next step
// forward yields the first key in the scope. False means an index error, already noted on the
// slot; without an index there is nothing to position and the result is true.
bool XbaseTables::positionAtScopeStart() {
    IndexHandle* h = files(0).index;
    const TableSlot* master = model_.Slot(0);
    if (!h || !master) return true;
    const ScopeState& scope = model_.scope;
    const char letter = h->typeLetter();
    const bool textKeys =
        letter == 'C' || letter == 0 || h->kind == NtxIndex || (h->kind == Sig8410Index && h->typeCode() == 1);
    // A descending index runs from high to low, so its pass begins at the high bound.
    const std::vector<std::uint8_t>& bound = h->descending ? scope.highKey : scope.lowKey;
    std::string key;
    int compared = h->keyLength;
    if (textKeys) {
        const char* text = bound.empty() ? "" : reinterpret_cast<const char*>(bound.data());
        // The bound need not end in a NUL, so the search for one stops at the vector's size.
        const std::size_t length = bound.empty() ? 0 : strnlen(text, bound.size());
        key.assign(text, length);
        if (h->descending) {
            // Only the bound's own length is compared: a high bound "AB" on a 10-byte key gives 2
            // instead of 10.
            if (scope.type == 'C') compared = static_cast<int>(length);
        } else {
            // Zero bytes sort first: a short bound lands on the first key not below it.
            key.resize(static_cast<std::size_t>(std::max(h->keyLength, 0)), '\0');
        }
    } else {
        // A bound of fewer than 8 bytes counts as not given, and the default for that end takes
        // its place.
        double v = h->descending ? CKzComposite::GetScopeHighDefault() : CKzComposite::GetScopeLowDefault();
        if (bound.size() >= 8) std::memcpy(&v, bound.data(), 8);
        key = numberKey(v);
    }
    std::uint32_t recno = 0;
    const int result =
        h->descending ? indexEngine_.SeekIndex(h, key, recno, compared) : indexEngine_.SeekIndexKey(h, key, recno);
    if (result == kNavError) {
        NoteIndexFailure(*model_.Slot(0));
        return false;
    }
    // The step back needs a key to start from, so an empty index or a seek past the end skips it.
    // Of its results only kNavError is a failure; the key and record number it returns are not
    // used.
    if (result != kNavEmpty && result != kNavPastEnd) {
        std::string before;
        if (indexEngine_.PrevIndexKey(h, before, recno) == kNavError) {
            NoteIndexFailure(*model_.Slot(0));
            return false;
        }
    }
    return true;
}

}  // namespace kz
