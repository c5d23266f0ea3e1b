// Opening index files: telling the kinds apart, reading their headers and
// tag directories, and closing.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <unordered_set>

#include "platform/codepage/codepage.h"
#include "platform/files/path_names.h"
#include "xbase/index/index_bytes.h"
#include "xbase/index/index_engine.h"

namespace kz {

using namespace index_bytes;

namespace {

// Gives the extension in lower case and without its dot, so "DIR/SALES.CDX" yields "cdx". A dot
// before the last separator belongs to a folder: in "a.b/data" the dot at 1 lies before the slash
// at 3, and the result is empty.
std::string lowerExtension(const std::string& path) {
    const auto slash = path.find_last_of("/\\:");
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (auto& c : ext) c = static_cast<char>(codepage::toLower(static_cast<unsigned char>(c)));
    return ext;
}

// The folder part of a name, up to and with its last separator.
std::string folderOf(const std::string& path) {
    // The colon counts as a separator, so "C:sales.wdx" gives "C:" and the tag file is looked for
    // in the same place as its WDX file.
    const auto cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A tag-file base name read from a WDX header is used only when it names a
// file in the folder of the WDX file itself.
bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == 0x7F) return false;
    return true;
}

}  // namespace

// Turns an indexError state into the engine's error code. States without a case of their own fall
// to the default and read as an index that cannot be opened.
EngineError indexOpenEngineCode(int state, bool forRelatedTable) {
    switch (state) {
    case kIndexNoMemory: return EngineError::NoMemory;
    case kIndexInvalid: return EngineError::InvalidIndex;
    case kIndexReadError: return EngineError::CannotReadIndex;
    case kIndexNoSlot:
    case kIndexCannotOpen: return EngineError::CannotOpenIndex;
    // A missing tag names the related table's database; elsewhere the
    // index just cannot be opened.
    case kIndexNoTag: return forRelatedTable ? EngineError::IndexTagMissing : EngineError::CannotOpenIndex;
    case kIndexBlockSize: return EngineError::IndexBlockSize;
    default: return EngineError::CannotOpenIndex;
    }
}

const ComparisonRules IndexEngine::kDefaultRules{};

IndexEngine::IndexEngine() = default;

// The slots own the handles; the pointers given out by lkliop are plain ones and dangle once the
// engine is gone.
IndexEngine::~IndexEngine() {
    for (auto& slot : slots_) slot.reset();
}

// Records the state and returns 1, so that a failing method can leave with a single return
// statement. The int methods here give 0 for success, and the reason for a 1 is found in
// indexError.
int IndexEngine::fail(int state) {
    indexError = state;
    return 1;
}

// A negative length is the file's sign of failure. The value is stored in either case, so callers
// must look at the result before using it.
bool IndexEngine::measure(IndexFile& file, std::int64_t& length) {
    length = file.length();
    return length >= 0;
}

int IndexEngine::openSlotCount() const {
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return s != nullptr; }));
}

// Converts part of a key in place. The count is cut to what the key holds: from 3 with count 10 in
// an 8-byte key converts 5 bytes. Nothing is done when the rules say the data is ANSI already or
// when keys are kept in their stored form.
void IndexEngine::toAnsi(std::string& key, std::size_t from, std::size_t count) const {
    if (rules_->dbCharsAnsi || storedFormKeys_ || from >= key.size()) return;
    const std::size_t n = std::min(count, key.size() - from);
    // Most keys are plain ASCII, which every code page keeps: only others
    // look their page's table up.
    if (codepage::isAscii(key.data() + from, n)) return;
    codepage::oemToAnsi(rules_->oemCodePage, key.data() + from, n);
}

// Only the low byte holds the letter. The bits above it must survive, because Sig8410Index keeps
// its type code there: 0x34E is 'N' with code 3, and setting 'D' makes it 0x344.
void IndexEngine::SetKeyTypeLetter(IndexHandle* handle, char letter) {
    if (handle) handle->keyType = (handle->keyType & ~0xFF) | static_cast<unsigned char>(letter);
}

const XbFileStamp& IndexEngine::OpenedFileStamp(const IndexHandle& handle) { return handle.file.openedStamp(); }

// tagList_ is only working space for lkliop. What a handle needs later has been moved into its own
// tags by then, so the list is emptied whether the open worked or not.
int IndexEngine::OpenIndexFile(const std::string& path, IndexHandle*& out, std::string_view tagName) {
    const int rc = lkliop(path, out, tagName, false);
    tagList_.clear();
    return rc;
}

// Returns true on failure, the opposite of what a bool result suggests. A readable file of a
// single-index kind is no failure: it gives false and an empty list. lkliop leaves before filling
// a slot here, so no handle remains open afterwards.
bool IndexEngine::ListIndexTags(const std::string& path, std::vector<IndexTag>& tags) {
    IndexHandle* none = nullptr;
    const int rc = lkliop(path, none, {}, true);
    tags = std::move(tagList_);
    // A moved-from vector has no promised contents, so it is cleared explicitly.
    tagList_.clear();
    return rc != 0;
}

// Swaps the handle for one on another tag without opening the file again. The file and the tags
// are moved out first, because CloseIndexFile destroys the handle. Closing before opening also
// frees a slot, so this works with all slots taken. If the new tag cannot be opened, the old
// handle is gone too and the caller is left with null.
int IndexEngine::OpenOtherTag(IndexHandle*& handle, std::string_view tagName) {
    if (!handle) return fail(kIndexNoHandle);
    IndexFile file = std::move(handle->file);
    const std::string path = file.path();
    KnownTags known{handle->kind, std::move(handle->tags)};
    CloseIndexFile(handle);
    const int rc = lkliop(path, handle, tagName, false, &file, &known);
    tagList_.clear();
    return rc;
}

// Scopes may nest, so they are counted; the files' looks are released only when the outermost
// scope ends.
IndexEngine::OneLook::OneLook(IndexEngine& engine) : engine_(engine) { ++engine_.looks_; }

IndexEngine::OneLook::~OneLook() {
    if (--engine_.looks_ > 0) return;
    for (auto& slot : engine_.slots_)
        if (slot) slot->file.releaseLook();
}

// Closes the file and destroys the handle, and nulls the caller's pointer even when closing the
// file fails. A kIndexReadError from here therefore cannot be answered by trying again.
int IndexEngine::CloseIndexFile(IndexHandle*& handle) {
    if (!handle) return fail(kIndexNoHandle);
    // Both notes of this handle are dropped while it still exists: current_ would otherwise
    // dangle, and the id can no longer be read after the reset.
    if (current_ == handle) current_ = nullptr;
    if (sharedOwner_ == handle->id) sharedOwner_ = 0;
    const bool closed = handle->file.close();
    const int slot = handle->slot;
    // The slot is reset only if it still holds this very handle; otherwise another handle would be
    // destroyed in its place. A handle outside the slots is deleted directly.
    if (slot >= 0 && slot < kIndexSlotCount && slots_[static_cast<std::size_t>(slot)].get() == handle)
        slots_[static_cast<std::size_t>(slot)].reset();
    else
        delete handle;
    handle = nullptr;
    if (!closed) return fail(kIndexReadError);
    return 0;
}

// Fills tagList_ from the directory of a multi-tag file. For NSX, MDX and WDX the caller must have
// set tagCount_ from the header, and for MDX mdxLongTags_ as well. The CDX header gives no count,
// so there tagCount_ is a result. The last two parameters matter to CDX alone.
int IndexEngine::readTagList(IndexFile& file, IndexKind kind, const std::uint8_t* header, std::uint32_t cdxRoot,
                             int cdxKeyLength) {
    tagList_.clear();
    // Tags are collected in the file's order and handed out in the reverse
    // of it, as the list has always held them.
    struct ReverseOnReturn {
        std::vector<IndexTag>& tags;
        // Running in a destructor, the reversal covers every return. On the failure paths the list
        // is already empty and nothing happens.
        ~ReverseOnReturn() { std::reverse(tags.begin(), tags.end()); }
    } reverseOnReturn{tagList_};
    auto add = [&](std::uint32_t position, std::string name, bool convert) {
        if (convert) toAnsi(name, 0, name.size());
        tagList_.push_back(IndexTag{position, std::move(name)});
    };
    switch (kind) {
    case NsxIndex:
        // Entries are 16 bytes, a 12-byte name and then the position. lkliop admits at most 47
        // tags, so the last one ends at 14 + 16 * 47 = 766, inside the header already read.
        for (int i = 0; i < tagCount_; ++i) {
            const std::uint8_t* e = header + 14 + 16 * i;
            add(le32(e + 12), textIn(e, 12), true);
        }
        return 0;
    case MdxIndex: {
        // The tag table runs on past the first 1024 bytes when a file has
        // more tags than fit there, so its entries are read from the file.
        const int start = mdxLongTags_ ? 555 : 544, size = mdxLongTags_ ? 43 : 32;
        for (int i = 0; i < tagCount_; ++i) {
            std::uint8_t entry[43];
            const std::int64_t at = start + static_cast<std::int64_t>(size) * i;
            // Short entries fit up to the fifteenth, which ends at 544 + 32 * 15 = 1024. Of the
            // long ones ten fit; the eleventh would run from 985 to 1028 and is read from the file
            // whole.
            if (at + size <= 1024)
                std::memcpy(entry, header + at, static_cast<std::size_t>(size));
            else if (file.readAt(at, entry, size) != size) {
                tagList_.clear();
                return fail(kIndexReadError);
            }
            // The name field is 11 bytes in a 32-byte entry and 22 in a 43-byte one, since 11 +
            // (43 - 32) = 22.
            add(le32(entry), textIn(entry + 4, static_cast<std::size_t>(std::min(size - 4, 11 + (size - 32)))), true);
        }
        return 0;
    }
    case WdxIndex:
        for (int i = 0; i < tagCount_; ++i) {
            std::uint8_t entry[10];
            if (file.readAt(14 + 10 * i, entry, 10) != 10) {
                tagList_.clear();
                return fail(kIndexReadError);
            }
            // A WDX entry holds just a name. Its place in the list serves as the position, from
            // which lkliop makes the tag file's suffix.
            add(static_cast<std::uint32_t>(i), textIn(entry, 10), true);
        }
        return 0;
    case CdxIndex: {
        // The bound also keeps the child pointer inside the page: with 240 bytes of key it lies at
        // 12 + 240 + 4 = 256.
        if (cdxKeyLength < 1 || cdxKeyLength > 240) return fail(kIndexInvalid);
        std::int64_t length = 0;
        measure(file, length);
        std::uint8_t page[512];
        std::uint32_t at = cdxRoot;
        // Down the leftmost children to the first leaf.
        for (int depth = 0;; ++depth) {
            // The limit on depth ends a descent through interior pages that point back at each
            // other.
            if (depth >= kIndexMaxLevels) return fail(kIndexInvalid);
            if (file.readAt(at, page, 512) != 512) return fail(kIndexReadError);
            if (le16(page) & 0x02) break;
            // The first entry follows the 12-byte page head: the key, four more bytes, then the
            // child's offset. With a key length of 10 it is read at 26. This number is big-endian,
            // unlike the sibling link and the flags.
            at = be32(page + 12 + cdxKeyLength + 4);
        }
        // Then leaf by leaf along the right siblings; a chain that comes
        // back to a page already read is a damaged file, not an endless walk.
        std::unordered_set<std::uint32_t> seen;
        for (;;) {
            if (!(le16(page) & 0x02)) {
                tagList_.clear();
                return fail(kIndexReadError);
            }
            // Offsets that are not multiples of 512 could differ each time and still overlap, so
            // the number of leaves is limited too. A file of 5120 bytes allows 5120 / 512 + 1 =
            // 11.
            if (!seen.insert(at).second || static_cast<std::int64_t>(seen.size()) > length / 512 + 1) {
                tagList_.clear();
                return fail(kIndexInvalid);
            }
            const int count = static_cast<int>(le16(page + 2));
            CompactCursor cursor;
            compactStart(cursor, cdxKeyLength, ' ', 512);
            for (int i = 0; i < count; ++i) {
                std::uint32_t recno = 0;
                if (!compactStep(page, 512, cdxKeyLength, ' ', cursor, recno)) {
                    tagList_.clear();
                    return fail(kIndexInvalid);
                }
                // Converting and trimming work on a copy, so cursor.key stays as compactStep left
                // it for the next step.
                std::string name = cursor.key;
                toAnsi(name, 0, name.size());
                while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
                // In this directory the record number is the byte offset of the tag's header. The
                // name was converted before trimming, so add must not convert it a second time.
                add(recno, std::move(name), false);
            }
            const std::uint32_t right = le32(page + 8);
            if (right == 0xFFFFFFFFu) break;
            at = right;
            if (file.readAt(at, page, 512) != 512) {
                tagList_.clear();
                return fail(kIndexReadError);
            }
        }
        tagCount_ = static_cast<int>(tagList_.size());
        return 0;
    }
    default: return 0;
    }
}

// The one path behind opening, listing and changing tags: find a slot, open or take over the file,
// tell its kind, fetch the chosen tag's header, decode and check it, then register the handle.
// Until the last step the handle belongs to a local unique_ptr, so a failure return leaves no slot
// filled and out null.
int IndexEngine::lkliop(const std::string& path, IndexHandle*& out, std::string_view tagName, bool listOnly,
                        IndexFile* openFile, KnownTags* knownTags) {
    out = nullptr;
    const std::string ext = lowerExtension(path);
    const bool isWdx = ext == "wdx", isIdx = ext == "idx", isCdx = ext == "cdx", isNsx = ext == "nsx",
               isMdx = ext == "mdx";
    mdxLongTags_ = false;
    indexError = 0;
    tagList_.clear();
    tagCount_ = 0;

    int slot = -1;
    for (int i = 0; i < kIndexSlotCount; ++i)
        if (!slots_[static_cast<std::size_t>(i)]) {
            slot = i;
            break;
        }
    // A free slot is required even for listing, which does not fill it.
    if (slot < 0) return fail(kIndexNoSlot);

    std::unique_ptr<IndexHandle> handle(new (std::nothrow) IndexHandle);
    if (!handle) return fail(kIndexNoMemory);
    if (openFile) handle->file = std::move(*openFile);
    // Opening reads a few blocks in a moment: one look at the file's length
    // and locks serves them all.
    IndexFile::OneCheck oneCheck(handle->file);
    if (!openFile && !handle->file.open(path)) return fail(kIndexCannotOpen);
    if (!handle->file.isOpen()) return fail(kIndexCannotOpen);
    // A file opened inside a OneLook scope joins it, and that scope's end releases it through the
    // slots.
    if (looks_ > 0) handle->file.holdLook();
    // Another tag of a compound file opens from the tags its open listed
    // while the file is as that open found it.
    const bool knownKind =
        knownTags && (knownTags->kind == CdxIndex || knownTags->kind == MdxIndex || knownTags->kind == NsxIndex);
    // With reuse the file's first header is not read: header stays zero and tagCount_ stays 0. The
    // code below must then rely only on the known kind, the known tags and the tag's own block.
    const bool reuse = knownKind && !listOnly && !knownTags->tags.empty() && handle->file.unchangedSinceOpen();
    std::int64_t fileLength = 0;
    if (!measure(handle->file, fileLength)) return fail(kIndexReadError);
    std::uint8_t header[1024] = {};
    IndexKind kind;
    std::string wdxBase;
    if (reuse) {
        kind = knownTags->kind;
    } else {
        // A WDX file may be far shorter than 1024 bytes: three tags need only 14 + 3 * 10 = 44.
        // Any other kind must supply the full 1024.
        const long headerSize = isWdx ? 14 : 1024;
        if (handle->file.readAt(0, header, headerSize) != headerSize) return fail(kIndexReadError);
        if (isWdx) {
            if (header[0] != 0x33) return fail(kIndexInvalid);
            tagCount_ = header[3];
            wdxBase = textIn(header + 4, 8);
            kind = WdxIndex;
        } else if (isCdx) {
            kind = CdxIndex;
        } else if (isNsx) {
            tagCount_ = header[2];
            if (tagCount_ < 1 || tagCount_ > 47) return fail(kIndexInvalid);
            kind = NsxIndex;
        } else if (isIdx && (header[14] & 0x20)) {
            kind = CompactIdxIndex;
        } else if (le16(header) == 8410 && le16(header + 60) == ((textIn(header + 112, 912).size() + 2) & ~1u)) {
            // The word at 60 must agree with the expression text, counted with one more byte and
            // rounded up to even. Lengths 4 and 5 both give 6. The number 8410 alone does not
            // decide.
            kind = Sig8410Index;
        } else if (header[22] != 0 && ((header[0] & 0xCE) == 6 || (header[0] & 0xCE) == 14)) {
            // The mask 0xCE ignores bits 0, 4 and 5 of the first byte, so 6 and 7 both pass. Byte
            // 22 is where an NTX expression begins, so it must not be empty.
            kind = NtxIndex;
        } else if (header[16] > 1) {
            // Byte 16 starts the expression in an IDX header but belongs to the numeric flag in an
            // NDX one, so a value above 1 is taken as text. This test has to come before the NDX
            // test, since both kinds keep a key length at 12.
            kind = IdxIndex;
        } else if (le16(header + 12) != 0 && !isMdx) {
            kind = NdxIndex;
        } else {
            // MDX is what remains when no earlier test matched, so the tag count and the block
            // size are checked before the kind is accepted.
            tagCount_ = header[28];
            if (tagCount_ < 1 || tagCount_ > 47) return fail(kIndexInvalid);
            if (le16(header + 22) != 1024) return fail(kIndexBlockSize);
            kind = MdxIndex;
            mdxLongTags_ = header[0] == 3;
        }
    }
    handle->kind = kind;

    const bool multiTag = kind == WdxIndex || kind == MdxIndex || kind == CdxIndex || kind == NsxIndex;
    if (listOnly) {
        if (!multiTag) return 0;
        return readTagList(handle->file, kind, header, le32(header), header[12]);
    }

    // The header block of the chosen tag.
    std::uint8_t block[1024] = {};
    std::uint8_t* h = header;
    if (multiTag) {
        if (tagName.empty()) return fail(kIndexNoTag);
        if (reuse)
            tagList_ = std::move(knownTags->tags);
        else if (readTagList(handle->file, kind, header, le32(header), header[12]) != 0)
            return 1;
        // Points into tagList_, which must stay unchanged while chosen is in use. The list is
        // moved into the handle only at the end.
        const IndexTag* chosen = nullptr;
        // The list runs in the reverse of the file's order; the first of
        // equal names in the file wins.
        for (auto it = tagList_.rbegin(); it != tagList_.rend(); ++it)
            if (codepage::equalNoCase(it->name, tagName)) {
                chosen = &*it;
                break;
            }
        if (!chosen) return fail(kIndexNoTag);
        // The unit depends on the kind: a 512-byte block number for MDX, so 4 means byte 2048; a
        // byte offset for CDX and NSX; an ordinal for WDX.
        handle->tagPosition = chosen->position;
        if (kind == WdxIndex) {
            if (!isPlainFileName(wdxBase)) return fail(kIndexCannotOpen);
            // Two digits at least: the hundredth tag on is ".W100" and up.
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, ".W%02u", static_cast<unsigned>(chosen->position));
            std::string tagPath = folderOf(path) + wdxBase + suffix;
            // Tag files written elsewhere may differ in case from the header.
            if (auto found = files::findExisting(tagPath)) tagPath = found->string();
            // From here on the handle's file is the tag file, not the WDX file. Its length is
            // measured anew because the page-size check below applies to it.
            handle->file.close();
            if (!handle->file.open(tagPath)) return fail(kIndexCannotOpen);
            if (!measure(handle->file, fileLength)) return fail(kIndexReadError);
            if (handle->file.readAt(0, block, 1024) < 512) return fail(kIndexReadError);
        } else if (kind == MdxIndex) {
            if (handle->file.readAt(static_cast<std::int64_t>(chosen->position) * 512, block, 512) != 512)
                return fail(kIndexReadError);
        } else {
            if (handle->file.readAt(chosen->position, block, 1024) != 1024) return fail(kIndexReadError);
        }
        h = block;
    }

    IndexHandle& x = *handle;
    std::size_t exprLength = 0;
    switch (kind) {
    case NdxIndex:
    case WdxIndex:
        x.pageSize = 512;
        x.rootPage = le32(h);
        x.keyLength = static_cast<int>(le16(h + 12));
        x.keyInfo = static_cast<int>(le16(h + 18));
        x.keyType = le16(h + 16) ? 'N' : 'C';
        x.unique = h[23] != 0;
        x.keyExpression = textIn(h + 24, 512 - 24);
        // An entry must have room for the key and 8 more bytes, and must fit a 512-byte page less
        // 4. For a 10-byte key keyInfo may run from 18 to 508.
        if (x.keyInfo < x.keyLength + 8 || x.keyInfo > 512 - 4) return fail(kIndexInvalid);
        if (x.keyType == 'N' && x.keyLength != 8) return fail(kIndexInvalid);
        break;
    case NtxIndex:
        x.pageSize = 1024;
        x.rootPage = le32(h + 4);
        x.keyLength = static_cast<int>(le16(h + 14));
        x.keyInfo = static_cast<int>(le16(h + 16));
        // No type is read from an NTX header, so keys start as character keys; SetKeyTypeLetter
        // can change that.
        x.keyType = 'C';
        x.unique = h[278] != 0;
        x.descending = le16(h + 280) != 0;
        x.keyExpression = textIn(h + 22, 256);
        break;
    case IdxIndex:
        x.pageSize = 512;
        x.rootPage = le32(h);
        x.keyLength = static_cast<int>(le16(h + 12));
        x.unique = h[14] & 0x01;
        x.nullableKey = h[14] & 0x02;
        x.keyExpression = textIn(h + 16, 512 - 16);
        break;
    case CompactIdxIndex:
    case CdxIndex:
        // One layout serves both kinds: h is the start of the file for a compact IDX and the tag's
        // own 1024-byte header for CDX. The expression fills the second half. The descending flag
        // is taken for CDX only.
        x.pageSize = 512;
        x.rootPage = le32(h);
        x.keyLength = static_cast<int>(le16(h + 12));
        x.unique = h[14] & 0x01;
        x.nullableKey = h[14] & 0x02;
        x.descending = kind == CdxIndex && (h[502] & 0x01);
        x.keyExpression = textIn(h + 512, 512);
        break;
    case MdxIndex:
        x.pageSize = 1024;
        x.rootPage = le32(h);
        x.keyLength = static_cast<int>(le16(h + 12));
        x.keyInfo = static_cast<int>(le16(h + 18));
        x.keyType = h[9];
        x.descending = h[8] & 0x08;
        x.unique = h[8] & 0x40;
        x.keyExpression = textIn(h + 24, 512 - 24);
        if (x.keyInfo < x.keyLength + 4 || x.keyInfo > 1024 - 8) return fail(kIndexInvalid);
        // Four-byte keys that are not character keys are integers. This must come before the
        // length checks: a 'D' key of 4 bytes becomes 'N' here and so escapes the 8-byte rule for
        // dates, while integerKeys exempts it from the 12-byte rule.
        if (x.keyLength == 4 && x.typeLetter() != 'C') {
            x.integerKeys = true;
            x.keyType = 'N';
        }
        if (x.keyType == 'N' && x.keyLength != 12 && !x.integerKeys) return fail(kIndexInvalid);
        if (x.keyType == 'D' && x.keyLength != 8) return fail(kIndexInvalid);
        break;
    case Sig8410Index: {
        x.pageSize = 1024;
        x.rootPage = le32(h + 2);
        x.keyLength = static_cast<int>(le16(h + 52));
        x.keyInfo = static_cast<int>(le16(h + 56));
        const int code = h[64];
        const char letter = code == 1 ? 'C' : code == 2 ? 'D' : 'N';
        // The letter goes in the low byte and the raw code above it, since several codes share
        // 'N'. Code 3 gives 0x34E.
        x.keyType = letter | (code << 8);
        x.unique = h[65] != 0;
        x.keyExpression = textIn(h + 112, 1024 - 112);
        exprLength = le16(h + 60);
        if (x.keyInfo < x.keyLength + 8 || x.keyInfo > 1024 - 2) return fail(kIndexInvalid);
        if ((code == 2 || code == 3) && x.keyLength != 4) return fail(kIndexInvalid);
        if (code == 5 && x.keyLength != 8) return fail(kIndexInvalid);
        break;
    }
    case NsxIndex: {
        x.pageSize = 1024;
        x.rootPage = le32(h + 2);
        const unsigned code = le16(h + 6);
        x.keyType = code == 8 ? 'N' : code == 32 ? 'D' : code == 128 ? 'L' : 'C';
        x.keyLength = static_cast<int>(le16(h + 8));
        x.unique = h[10] != 0;
        x.descending = le16(h + 12) != 0;
        x.keyExpression = textIn(h + 14, 1024 - 14);
        x.keyInfo = 0;
        break;
    }
    }
    // Sig8410Index took its length from the header, where it is the rounded one. For the other
    // kinds the text itself is measured.
    if (kind != Sig8410Index) exprLength = x.keyExpression.size();

    // The file must consist of whole pages, with one odd byte allowed at the end. With 1024-byte
    // pages 3073 passes and 3074 does not.
    if (fileLength <= 0 || fileLength % x.pageSize > 1) return fail(kIndexInvalid);
    if (exprLength < 1 || exprLength > 254) return fail(kIndexInvalid);
    if (x.keyLength < 1 || x.keyLength > 250) return fail(kIndexInvalid);

    x.fileLength = fileLength;
    x.kind = kind;
    x.slot = slot;
    x.savedDepth = 0;
    // Slots are used again after a close, so the id is what tells this open from an earlier one;
    // CloseIndexFile compares it with sharedOwner_.
    x.id = nextHandleId_++;
    x.levels[0].hasPage = false;
    x.levels[0].pageNo = 0;
    x.levels[0].current = 0;
    // Kept so that OpenOtherTag can skip the directory. A WDX handle gets none, because its file
    // is now a single tag file.
    if (multiTag && kind != WdxIndex) x.tags = std::move(tagList_);
    // The pointer is taken before the move; the handle keeps its address when the slot becomes its
    // owner.
    out = handle.get();
    slots_[static_cast<std::size_t>(slot)] = std::move(handle);
    return 0;
}

// Reads the header from the file again instead of answering from the handle. Only the type letter
// and the descending flag come from the handle, and NDX and WDX replace the letter with the one in
// the file. A WDX handle reads at 0, as its file is the tag file.
int IndexEngine::ReadIndexKeyInfo(IndexHandle* handle, IndexKeyInfo& info) {
    if (!handle) return fail(kIndexNoHandle);
    IndexHandle& x = *handle;
    std::uint8_t h[1024] = {};
    std::int64_t at = 0;
    if (x.kind == MdxIndex)
        at = static_cast<std::int64_t>(x.tagPosition) * 512;
    else if (x.kind == CdxIndex || x.kind == NsxIndex)
        at = x.tagPosition;
    // An MDX tag header is one 512-byte block, which may end the file.
    const long want = x.kind == MdxIndex ? 512 : x.pageSize;
    if (x.file.readAt(at, h, want) != want) return fail(kIndexReadError);
    info = IndexKeyInfo{};
    info.typeLetter = x.typeLetter();
    info.descending = x.descending;
    switch (x.kind) {
    case NsxIndex:
        // One byte is enough for the key length in all these cases, as lkliop accepts no key
        // longer than 250.
        info.keyLength = h[8];
        info.expression = textIn(h + 14, 1024 - 14);
        info.unique = h[10] != 0;
        break;
    case NdxIndex:
    case WdxIndex:
        info.keyLength = h[12];
        info.typeLetter = le16(h + 16) ? 'N' : 'C';
        info.expression = textIn(h + 24, 512 - 24);
        info.unique = h[23] != 0;
        break;
    case NtxIndex:
        info.keyLength = h[14];
        info.expression = textIn(h + 22, 256);
        info.unique = h[278] != 0;
        break;
    case MdxIndex:
        info.keyLength = h[12];
        info.expression = textIn(h + 24, 512 - 24);
        info.unique = h[8] & 0x40;
        break;
    case Sig8410Index:
        info.keyLength = h[52];
        info.expression = textIn(h + 112, 1024 - 112);
        info.unique = h[65] != 0;
        break;
    case IdxIndex:
        info.keyLength = h[12];
        info.expression = textIn(h + 16, 512 - 16);
        info.unique = h[14] & 0x01;
        break;
    case CompactIdxIndex:
    case CdxIndex: {
        info.keyLength = h[12];
        info.unique = h[14] & 0x01;
        std::uint8_t expr[512] = {};
        // The expression lies in the 512 bytes after the first header page, the place lkliop reads
        // as h + 512. If this read fails, info is already partly filled.
        if (x.file.readAt(at + x.pageSize, expr, 512) != 512) return fail(kIndexReadError);
        info.expression = textIn(expr, 512);
        break;
    }
    }
    return 0;
}

}  // namespace kz
