#pragma once
// The read-only file under an index, a WDX tag file or a look-up table: the
// engine's file object, read at absolute offsets. Whether another program
// locks part of the file is asked once (for each pass, and again when the
// file changed); while nothing is locked pages are read straight, else
// through the guarded read (ranges locked by another program are retried
// as the program's policy says). A short count or -1 is the caller's read
// error.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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
    // The bytes of a page kept during this pass, read where they are kept:
    // null when that page is not kept (outside a pass, never read at random
    // in it, given up or dropped since). A page stays in its place until
    // kKeptPages later pages were kept or what is held is dropped, so a
    // caller asks again before each use instead of keeping the pointer.
    const std::uint8_t* keptView(std::int64_t offset, long count) const;
    // The file's length, or -1 when it cannot be measured (under a OneCheck,
    // measured once).
    std::int64_t length();
    // Forgets the block read ahead and whether the file was locked: another
    // program may rewrite the file between two passes, and nothing read
    // before may then be served again.
    void dropReadAhead();
    // Drops what was read before (the block read ahead, the pages kept)
    // when the file's size or change time moved since; answers whether it did.
    bool dropReadAheadIfChanged();
    // A pass begins: until dropReadAhead, pages read at random are kept and
    // the file's locks are asked for once instead of on every read.
    void beginPass() { pass_ = true; }
    // Whether the file is as its open found it (size and change times);
    // under a OneCheck this is the check's one look.
    bool unchangedSinceOpen();
    // The file as its open saw it (the stamp its readers were read under).
    const XbFileStamp& openedStamp() const { return openedStamp_; }

    // A short run of reads outside a pass (opening an index on a tag): the
    // file's length and whether another program locks it are asked once for
    // the run instead of at every page (a file opened during the run is
    // measured by its open); once it ends, the next read asks again, as
    // every read outside a pass does.
    class OneCheck {
    public:
        explicit OneCheck(IndexFile& file);
        ~OneCheck();
        OneCheck(const OneCheck&) = delete;
        OneCheck& operator=(const OneCheck&) = delete;

    private:
        IndexFile& file_;
    };
    // The same check held by the index engine for a run of its calls
    // (IndexEngine::OneLook) instead of a scope: it goes with the file when
    // the file moves to the handle of another tag. Held at most once.
    void holdLook();
    void releaseLook();

private:
    using Stamp = XbFileStamp;
    // The file's stamp: the check's one look under a OneCheck, else a look now.
    Stamp stamp();
    // The look of the OneChecks open on the file, taken at the first need.
    const Stamp& look();
    void endCheck();

    // Pages read one after another come from one read of a larger block.
    // A walk reads several such runs at once: the leaves, and each level
    // above them, which a builder writes in runs of its own elsewhere in the
    // file. Each run keeps its own block, so going up a level does not cost
    // the leaves theirs; any other read goes to the file as asked.
    // A run's first block is small and each next one twice the last, up to
    // kReadAhead: most runs are a few pages (a tag's header after the
    // file's, the leaves of one key range), long walks soon read whole
    // blocks.
    static constexpr long kReadAhead = 65536;
    static constexpr long kFirstReadAhead = 4096;
    static constexpr std::size_t kStreams = 4;
    struct Stream {
        std::unique_ptr<std::uint8_t[]> block;  // room for kReadAhead bytes, made at the first read ahead
        std::int64_t size = 0;                  // how much of it was read
        std::int64_t at = -1;                   // its offset, -1 none
        std::int64_t end = -1;                  // end of the last read of this run, -1 none
        std::uint64_t used = 0;                 // when last read, for giving up the oldest
        long next = kFirstReadAhead;            // how much its next read ahead takes
    };
    std::array<Stream, kStreams> streams_;
    std::uint64_t reads_ = 0;
    // The first reads at random after the open, in a short run of reads
    // (a OneCheck), take the aligned block around the page asked for: they
    // are the file's header, its tag directory and the pages near a tag's
    // root, which builders write close together, so a few reads serve an
    // open, its first seek and the walk that follows. What such a block
    // holds is forgotten when the run ends outside a pass.
    static constexpr long kOpeningBlock = 16384;
    static constexpr int kOpeningBlocks = 4;
    int openingBlocksLeft_ = 0;
    bool readOpeningBlock(Stream& s, std::int64_t offset, void* buffer, long count);
    Stream* streamHolding(std::int64_t offset, long count);
    Stream* streamFollowedBy(std::int64_t offset, long count);
    Stream& oldestStream();
    enum class Locks { Unknown, None, Some };
    Locks locks_ = Locks::Unknown;
    // Whether another program locks any of the file's bytes, when not
    // known yet (locks past its end, where programs lock records, do not count).
    void learnLocks();
    // The file's length as last looked at (the pass's or the OneCheck's
    // look), -1 when none is at hand.
    std::int64_t knownLength() const;
    int oneCheck_ = 0;       // OneChecks open on the file, the engine's look among them
    bool lookHeld_ = false;  // the engine's look is one of them
    bool checked_ = false;   // the look under them was taken (an open under them takes its own)
    Stamp checkedStamp_;
    Stamp openedStamp_;  // as the file's open saw it
    // How much to read ahead from the offset: up to `most`, not past the
    // end of the file when its length is known, never less than count.
    long readAheadLength(std::int64_t offset, long count, long most) const;
    // Reads [offset, offset+count) straight when no lock was seen, else
    // through the guarded read.
    std::int64_t readDirect(std::int64_t offset, void* buffer, std::size_t count);
    bool pass_ = false;
    // During a pass, pages read at random (the pages that seeks pass
    // through) stay at hand: up to 8 MiB of them, enough for the whole of a
    // look-up table's index of a few hundred thousand keys, the oldest given
    // up first. The room grows as pages are kept, a block of pages at a
    // time: a kept page never moves while it is kept.
    static constexpr std::size_t kKeptPages = 8192;
    static constexpr long kKeptPageSize = 1024;
    static constexpr std::size_t kKeptBlockPages = 64;
    bool keptPage(std::int64_t offset, void* buffer, long count);
    void keepPage(std::int64_t offset, const void* bytes, long count);
    std::uint8_t* keptPlace(std::size_t place) const {
        return kept_[place / kKeptBlockPages].get() + (place % kKeptBlockPages) * kKeptPageSize;
    }
    std::vector<std::unique_ptr<std::uint8_t[]>> kept_;  // blocks of kKeptBlockPages places
    std::vector<std::int64_t> keptAt_;                   // the offset each holds, -1 none
    std::vector<long> keptCount_;                        // and its length
    // The place holding each 512-byte page of the file (offset / 512), -1
    // none; pages at other offsets, or past the file's end, are not kept.
    static constexpr std::int64_t kKeptAlign = 512;
    std::vector<std::int32_t> keptPlaceOf_;
    std::size_t nextKept_ = 0;
    // The file's stamp when the first of what is held was read.
    bool held_ = false;
    Stamp heldStamp_;
    void noteHeld();
    XbFile file_;
};

}  // namespace kz
