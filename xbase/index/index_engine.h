#pragma once
// The index side of the record model: opening index files of every kind,
// their tag directories, the page cache and the navigation over an open
// index or tag. The record model owns one engine and reaches every index
// through it; several handles keep their positions side by side.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_state.h"
#include "xbase/index/index_key_visitor.h"
#include "xbase/index/index_types.h"

namespace kz {

namespace index_bytes {
struct CompactCursor;
}

// What ReadIndexKeyInfo reports of a tag.
struct IndexKeyInfo {
    char typeLetter = 0;
    std::string expression;
    int keyLength = 0;
    bool unique = false;
    bool descending = false;
};

class IndexEngine {
public:
    IndexEngine();
    ~IndexEngine();
    IndexEngine(const IndexEngine&) = delete;
    IndexEngine& operator=(const IndexEngine&) = delete;

    // --- settings ---
    // The character settings the engine reads: whether keys and tag names
    // are ANSI already (the sort-order file's DBCHARS), the OEM code page
    // they are in otherwise, and whether character keys compare without
    // regard to case (INDEXCASE). A record model's engine reads the model's
    // one copy (XbaseTables points it there); an engine standing alone
    // reads the defaults until it is given others.
    void useSettings(const ComparisonRules& rules) { rules_ = &rules; }
    const ComparisonRules& settings() const { return *rules_; }

    // The error state of the last index operation (IndexErrorState).
    int indexError = 0;

    // --- opening ---
    // Opens the file and the named tag (lkliop with the list flag clear);
    // 0 and a new handle, or 1 with indexError set.
    int OpenIndexFile(const std::string& path, IndexHandle*& out, std::string_view tagName);
    // Another tag of the file the handle has open, read from that open file
    // (no second open): the handle goes and `handle` answers the new one;
    // 0, or 1 with indexError set, the file closed and `handle` null.
    int OpenOtherTag(IndexHandle*& handle, std::string_view tagName);
    // Reads the tag directory only; false on success (the list holds the
    // tags in the reverse of the file's order; empty for single-key kinds),
    // true on failure with indexError set.
    bool ListIndexTags(const std::string& path, std::vector<IndexTag>& tags);
    // 0, or 1 for a null handle (6) or a failed close (3; the handle goes
    // all the same). Clears the pointer.
    int CloseIndexFile(IndexHandle*& handle);
    // The key type, expression, length, unique and descending flags of the
    // tag, read again from its header; 0, or 1 with indexError 6 or 3.
    int ReadIndexKeyInfo(IndexHandle* handle, IndexKeyInfo& info);
    // Callers of the FoxPro kinds set the key type letter from the field
    // the index serves ('N' numeric or date, 'C' otherwise).
    static void SetKeyTypeLetter(IndexHandle* handle, char letter);
    // The stamp of the handle's index file as its open saw it: what was
    // read through the handle was read from the file as it stood then.
    static const XbFileStamp& OpenedFileStamp(const IndexHandle& handle);
    int openSlotCount() const;

    // A short run of index calls (a look-up that opens an index, seeks,
    // walks, takes another tag and closes): while one lasts, every index
    // file the engine opens is looked at once for the whole run (its
    // length, its change stamp, whether another program locks it), as a
    // single open is. Once the last one ends, its files are looked at
    // again at their next pass or read, as ever.
    class OneLook {
    public:
        explicit OneLook(IndexEngine& engine);
        ~OneLook();
        OneLook(const OneLook&) = delete;
        OneLook& operator=(const OneLook&) = delete;

    private:
        IndexEngine& engine_;
    };

    // --- page cache ---
    int ShareIndexCachePages(const std::vector<IndexHandle*>& handles);
    // Frees the listed handles' own page buffers and, unless kept (a
    // look-up table letting go of its index mid-pass), the shared buffer.
    int FreeIndexCachePages(const std::vector<IndexHandle*>& handles, bool keepSharedBuffer = false);
    int MakeIndexCurrent(IndexHandle* handle, bool withoutReload);

    // --- navigation (results: IndexNavResult) ---
    // Seeks a value-form key over the compared length (character keys: the
    // number of leading bytes compared; other keys are whole).
    int SeekIndex(IndexHandle* handle, std::string_view key, std::uint32_t& recno, int comparedLength);
    int SeekIndexKey(IndexHandle* handle, std::string_view key, std::uint32_t& recno);
    int GetCurrentIndexKey(IndexHandle* handle, std::string& key, std::uint32_t& recno);
    int NextIndexKey(IndexHandle* handle, std::string& key, std::uint32_t& recno);
    int PrevIndexKey(IndexHandle* handle, std::string& key, std::uint32_t& recno);
    // Hands the visitor the key the handle stands on (after a seek) and
    // those after it in index order, as GetCurrentIndexKey and then
    // NextIndexKey would give them, until it answers false or the keys end.
    // The handle is left on the last key handed over (past the end when
    // they ran out). Answers kNavFound when the visitor stopped the walk,
    // else what the step that ended it answered (kNavPastEnd, or
    // kNavBeforeStart in a reverse index, at the end; kNavEmpty,
    // kNavBeforeStart or kNavError when there was no key to start from).
    int WalkIndexKeys(IndexHandle* handle, IndexKeyVisitor& visitor);

    // Compares a stored key with a sought stored key by the handle's kind
    // and type; negative when the stored key comes first in the file.
    int CompareIndexKeys(const IndexHandle& handle, std::string_view stored, std::string_view sought, int length) const;

private:
    // lkliop: opens an index file of any kind and reads its tag directory;
    // unless listOnly, also the named tag into a new handle (0, or 1 with
    // indexError set).
    // With `openFile`, its file is read instead of opening the path, and
    // with `knownTags` (the tags of that file's compound kind, as its open
    // listed them) the directory is not read again while the file is
    // unchanged.
    struct KnownTags {
        IndexKind kind = NdxIndex;
        std::vector<IndexTag> tags;
    };
    int lkliop(const std::string& path, IndexHandle*& out, std::string_view tagName, bool listOnly,
               IndexFile* openFile = nullptr, KnownTags* knownTags = nullptr);
    int readTagList(IndexFile& file, IndexKind kind, const std::uint8_t* header, std::uint32_t cdxRoot,
                    int cdxKeyLength);
    bool measure(IndexFile& file, std::int64_t& length);

    // Page access on the current handle.
    int LoadIndexPage(std::uint32_t page, bool resetPosition, bool mayStealBuffer);
    const std::uint8_t* pageAt(IndexHandle& h, int depth);
    // The page a level holds without reading: its own copy or the page the
    // file keeps; null when neither has it.
    const std::uint8_t* heldPage(const IndexHandle& h, const IndexLevel& level) const;
    std::int64_t pagePosition(const IndexHandle& h, std::uint32_t page) const;
    bool IsLeafNode(const IndexHandle& h, const std::uint8_t* page) const;
    int NodeKeyCount(const IndexHandle& h, const std::uint8_t* page) const;
    bool NodeChildPage(const IndexHandle& h, const std::uint8_t* page, int n, std::uint32_t& child);
    // Where key n of an uncompressed page stands, with its record number.
    struct KeyPlace {
        const std::uint8_t* key = nullptr;
        std::uint32_t recno = 0;
    };
    bool NodeKeyPlace(const IndexHandle& h, const std::uint8_t* page, int n, KeyPlace& place);
    // Whether a key read from its place (NodeKeyAt with conversion) is the
    // stored bytes as they stand, so that it can be compared in the page.
    bool KeyReadsAsStored(const IndexHandle& h, const std::uint8_t* key) const;
    bool NodeKeyAt(const IndexHandle& h, const std::uint8_t* page, int n, std::string& key, std::uint32_t& recno,
                   bool convert);
    bool DecodeCompactLeafKey(IndexHandle& h, int depth, int n, std::string& key, std::uint32_t& recno);
    // A compressed leaf's decoding state, taken from its level into a
    // cursor (the level's key buffer with it) and kept there again after.
    static void takeCursor(IndexLevel& level, index_bytes::CompactCursor& c);
    static void keepCursor(IndexLevel& level, index_bytes::CompactCursor& c, std::uint32_t recno);
    bool DecodeNsxLeafKey(IndexHandle& h, int depth, int n, std::string& key, std::uint32_t& recno);
    // The stored key at the current level's position (any page kind).
    bool readStoredKey(IndexHandle& h, int depth, std::string& key, std::uint32_t& recno);
    // The same with the level's page and its kind (leaf or not) already at
    // hand, as a step through the index has them.
    bool readStoredKey(IndexHandle& h, int depth, const std::uint8_t* page, bool leaf, std::string& key,
                       std::uint32_t& recno);
    // The stored key turned into value form.
    int readValueKey(IndexHandle& h, std::string& key, std::uint32_t& recno);
    int readValueKey(IndexHandle& h, const std::uint8_t* page, bool leaf, std::string& key, std::uint32_t& recno);
    bool hasExtraChild(const IndexHandle& h) const;
    bool isEmptyPage(const IndexHandle& h, const IndexLevel& level, bool leaf) const;
    void toAnsi(std::string& key, std::size_t from, std::size_t count) const;
    int fail(int state);
    bool ensureSharedBuffer();

    int SearchIndexNode(std::string_view sought, std::uint32_t& recno, int length, bool inexact);
    // The seek within the leaf the handle stands on at depth, when that leaf
    // holds the first key at or after the sought one and the key before
    // it: true with the result, false when the seek must go from the root
    // (`beyond` then tells that the sought key comes after the whole leaf).
    bool SearchHeldLeaf(int depth, std::string_view sought, std::uint32_t& recno, int length, int& result,
                        bool& beyond);
    int StepIndexForward(std::string& key, std::uint32_t& recno);
    // The rest of the compressed leaf the current level stands in (all of
    // it from before its first key), handed to the visitor key by key from
    // the level's own decoding state; the level is left on the last key
    // handed over. Other: the leaf cannot be walked in place (or an entry
    // is damaged), and the caller's next step goes on or reports it.
    enum class LeafWalk { Stopped, Ended, Other };
    LeafWalk walkCompressedLeaf(IndexHandle& h, IndexKeyVisitor& visitor);
    // From the last key of a leaf of a kind that keeps every key in its
    // leaves, to the next leaf, before its first key: kNavFound, kNavPastEnd
    // at the end (the handle past the last key, as the step leaves it),
    // kNavEmpty at an empty page, or kNavError.
    int stepToNextLeaf(IndexHandle& h);
    int StepIndexBackward(std::string& key, std::uint32_t& recno);
    int FindAncestorWithNext(const IndexHandle& h) const;
    int DescendToLastKey(std::string& key, std::uint32_t& recno);
    bool descendTo(std::uint32_t child, bool mayStealBuffer);
    bool reversed(const IndexHandle& h) const;

    static const ComparisonRules kDefaultRules;
    const ComparisonRules* rules_ = &kDefaultRules;
    std::array<std::unique_ptr<IndexHandle>, kIndexSlotCount> slots_;
    std::vector<IndexTag> tagList_;
    int tagCount_ = 0;
    bool mdxLongTags_ = false;
    std::vector<std::uint8_t> sharedBuffer_;
    std::uint64_t sharedOwner_ = 0;  // handle id whose page the shared buffer holds (0 none)
    std::uint32_t sharedPage_ = 0;
    std::uint64_t nextHandleId_ = 1;
    // While a seek compares character keys in the file's own form (OEM
    // bytes), the page readers hand them out unconverted.
    bool storedFormKeys_ = false;
    // While a seek compares character keys byte by byte (no sort order, no
    // word-sort comparison, case counts), they are compared in place.
    bool bytewiseKeys_ = false;
    IndexHandle* current_ = nullptr;
    int currentDepth_ = 0;
    int looks_ = 0;  // OneLooks open on the engine
};

}  // namespace kz
