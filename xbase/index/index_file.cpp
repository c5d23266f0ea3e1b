/*
 * Serves byte ranges of one open index file while saving on reads, stamp checks and lock checks.
 * readAt tries a stream's block first, then a page kept during the pass, then a read ahead that
 * continues a run, and last a plain read that may begin a new one. While a OneCheck or a held look
 * lasts, one stamp of the file is reused; a pass lets blocks and the lock state outlive that. The
 * first bytes held fix a stamp, and dropReadAheadIfChanged discards them once the file differs
 * from it. readAt does not make that comparison itself.
 */
#include "xbase/index/index_file.h"

#include <algorithm>

namespace kz {

bool IndexFile::open(const std::string& path) {
    // What was learnt of another file does not hold for this one.
    locks_ = Locks::Unknown;
    checked_ = false;
    if (!file_.openRead(path)) return false;
    openedStamp_ = file_.openedStamp();
    openingBlocksLeft_ = kOpeningBlocks;
    if (oneCheck_ > 0) {
        // The open's look at the file serves the run: its length and stamp.
        checkedStamp_ = openedStamp_;
        checked_ = true;
    }
    return true;
}

bool IndexFile::close() {
    dropReadAhead();
    checked_ = false;
    file_.close();
    return true;
}

// Runs nest by count: only the outermost one forgets an earlier look, so inner ones share its
// stamp.
IndexFile::OneCheck::OneCheck(IndexFile& file) : file_(file) {
    if (file_.oneCheck_++ == 0) file_.checked_ = false;
}

IndexFile::OneCheck::~OneCheck() { file_.endCheck(); }

void IndexFile::endCheck() {
    if (--oneCheck_ > 0) return;
    checked_ = false;
    // During a pass the lock state and the blocks outlive the run; only the look is forgotten.
    if (pass_) return;
    locks_ = Locks::Unknown;
    // Outside a pass nothing read during the run is served again: another
    // program may rewrite the file before the next read.
    for (Stream& s : streams_) s.at = -1;
}

// Adds one to the count however often it is called, since lookHeld_ stops a second increment;
// releaseLook takes exactly that one back.
void IndexFile::holdLook() {
    if (lookHeld_) return;
    lookHeld_ = true;
    if (oneCheck_++ == 0) checked_ = false;
}

void IndexFile::releaseLook() {
    if (!lookHeld_) return;
    lookHeld_ = false;
    endCheck();
}

const IndexFile::Stamp& IndexFile::look() {
    if (!checked_) {
        checkedStamp_ = file_.stamp();
        checked_ = true;
    }
    return checkedStamp_;
}

IndexFile::Stamp IndexFile::stamp() { return oneCheck_ > 0 ? look() : file_.stamp(); }

std::int64_t IndexFile::length() {
    if (oneCheck_ == 0) return file_.length();
    return look().size;
}

// A negative size in the opening stamp counts as changed, so such a stamp never vouches for the
// file.
bool IndexFile::unchangedSinceOpen() { return file_.isOpen() && openedStamp_.size >= 0 && stamp() == openedStamp_; }

void IndexFile::dropReadAhead() {
    for (Stream& s : streams_) s = Stream{};
    locks_ = Locks::Unknown;
    kept_.clear();
    kept_.shrink_to_fit();
    keptAt_.clear();
    keptCount_.clear();
    keptPlaceOf_.clear();
    keptPlaceOf_.shrink_to_fit();
    nextKept_ = 0;
    held_ = false;
    // The pass ends here too, so a caller that wants it to go on must restore pass_, as
    // dropReadAheadIfChanged does.
    pass_ = false;
}

void IndexFile::noteHeld() {
    // The stamp stays that of the first bytes held; renewing it later would hide a change made
    // between two reads.
    if (held_) return;
    heldStamp_ = stamp();
    held_ = true;
}

const std::uint8_t* IndexFile::keptView(std::int64_t offset, long count) const {
    if (offset < 0 || offset % kKeptAlign != 0) return nullptr;
    const auto page = static_cast<std::uint64_t>(offset / kKeptAlign);
    if (page >= keptPlaceOf_.size() || keptPlaceOf_[page] < 0) return nullptr;
    const auto place = static_cast<std::size_t>(keptPlaceOf_[page]);
    // A page is served only at the length it was kept with: kept as 512 bytes, it does not answer
    // a request for 1024.
    if (keptCount_[place] != count) return nullptr;
    return keptPlace(place);
}

bool IndexFile::keptPage(std::int64_t offset, void* buffer, long count) {
    const std::uint8_t* kept = keptView(offset, count);
    if (!kept) return false;
    std::memcpy(buffer, kept, static_cast<std::size_t>(count));
    return true;
}

void IndexFile::keepPage(std::int64_t offset, const void* bytes, long count) {
    if (!pass_ || count <= 0 || count > kKeptPageSize) return;
    noteHeld();
    // The offset must lie below the held size because keptPlaceOf_ is sized from it, one entry per
    // kKeptAlign bytes plus one.
    if (offset % kKeptAlign != 0 || heldStamp_.size < 0 || offset >= heldStamp_.size) return;
    const auto page = static_cast<std::size_t>(offset / kKeptAlign);
    if (keptPlaceOf_.size() <= page)
        keptPlaceOf_.resize(static_cast<std::size_t>(heldStamp_.size / kKeptAlign) + 1, -1);
    if (keptPlaceOf_[page] >= 0) return;
    std::size_t slot;
    if (keptAt_.size() < kKeptPages) {
        slot = keptAt_.size();
        if (slot % kKeptBlockPages == 0)
            kept_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kKeptBlockPages * kKeptPageSize));
        keptAt_.push_back(-1);
        keptCount_.push_back(0);
    } else {
        slot = nextKept_;
        nextKept_ = (nextKept_ + 1) % kKeptPages;
        // Full slots are reused in turn. The evicted page's entry must be cleared, or keptView
        // would hand out the new page's bytes for it.
        if (keptAt_[slot] >= 0) keptPlaceOf_[static_cast<std::size_t>(keptAt_[slot] / kKeptAlign)] = -1;
    }
    keptAt_[slot] = offset;
    keptCount_[slot] = count;
    keptPlaceOf_[page] = static_cast<std::int32_t>(slot);
    std::memcpy(keptPlace(slot), bytes, static_cast<std::size_t>(count));
}

bool IndexFile::dropReadAheadIfChanged() {
    if (!held_) return false;
    if (stamp() == heldStamp_) return false;
    const bool pass = pass_;
    dropReadAhead();
    pass_ = pass;
    return true;
}

std::int64_t IndexFile::readDirect(std::int64_t offset, void* buffer, std::size_t count) {
    learnLocks();
    if (!file_.seek(offset)) return -1;
    if (locks_ == Locks::None) {
        int err = 0;
        const std::int64_t n = file_.rawRead(buffer, count, &err);
        if (n >= 0) return n;
        // A lock met after all: from now on every read is guarded.
        locks_ = Locks::Some;
        // The failed raw read may have moved the position, so the guarded read needs a new seek.
        if (!file_.seek(offset)) return -1;
    }
    return zread(file_, buffer, count);
}

// Answers from stamps already taken, without asking the file; -1 means no length is at hand.
std::int64_t IndexFile::knownLength() const {
    if (held_) return heldStamp_.size;
    return oneCheck_ > 0 && checked_ ? checkedStamp_.size : -1;
}

void IndexFile::learnLocks() {
    if (locks_ != Locks::Unknown) return;
    std::int64_t size = knownLength();
    if (size < 0) size = length();
    // An empty file is asked about with one byte, so the range is never empty.
    locks_ = file_.rangeLocked(0, static_cast<std::size_t>(size > 0 ? size : 1)) ? Locks::Some : Locks::None;
}

long IndexFile::readAheadLength(std::int64_t offset, long count, long most) const {
    const std::int64_t known = knownLength();
    if (known < 0) return most;
    // The read ahead stops at the known end but never falls below the request: length 10000,
    // offset 9000, count 512 and most 4096 give 1000, while offset 9800 gives 512.
    return static_cast<long>(std::clamp<std::int64_t>(known - offset, count, most));
}

IndexFile::Stream* IndexFile::streamHolding(std::int64_t offset, long count) {
    for (Stream& s : streams_)
        if (s.at >= 0 && offset >= s.at && offset + count <= s.at + s.size) return &s;
    return nullptr;
}

// A gap of up to 4096 bytes still continues a run: after an end at 8192, offset 12288 follows it
// and 12289 does not.
IndexFile::Stream* IndexFile::streamFollowedBy(std::int64_t offset, long count) {
    if (count > 4096) return nullptr;
    for (Stream& s : streams_)
        if (s.end >= 0 && offset >= s.end && offset - s.end <= 4096) return &s;
    return nullptr;
}

IndexFile::Stream& IndexFile::oldestStream() {
    Stream* oldest = &streams_[0];
    for (Stream& s : streams_)
        if (s.used < oldest->used) oldest = &s;
    return *oldest;
}

bool IndexFile::readOpeningBlock(Stream& s, std::int64_t offset, void* buffer, long count) {
    // An attempt uses up one of the opening blocks even when it is declined below.
    --openingBlocksLeft_;
    const std::int64_t known = knownLength();
    const std::int64_t from = offset - offset % kOpeningBlock;
    const std::int64_t to = std::min(from + kOpeningBlock, known);
    // An unknown length of -1 makes the block's end -1 as well, so the block is declined and
    // readAt reads plainly.
    if (offset + count > to) return false;
    // A block must not meet a range another program locks.
    learnLocks();
    if (locks_ != Locks::None) return false;
    if (!s.block) s.block = std::make_unique_for_overwrite<std::uint8_t[]>(kReadAhead);
    const std::int64_t got = readDirect(from, s.block.get(), static_cast<std::size_t>(to - from));
    if (got < offset + count - from) return false;
    s.at = from;
    s.size = got;
    noteHeld();
    std::memcpy(buffer, s.block.get() + (offset - from), static_cast<std::size_t>(count));
    return true;
}

long IndexFile::readAt(std::int64_t offset, void* buffer, long count) {
    if (!file_.isOpen() || offset < 0 || count < 0) return -1;
    // Outside a pass (and a OneCheck) every read asks for the locks again.
    if (!pass_ && oneCheck_ == 0) locks_ = Locks::Unknown;
    ++reads_;
    if (Stream* s = streamHolding(offset, count)) {
        std::memcpy(buffer, s->block.get() + (offset - s->at), static_cast<std::size_t>(count));
        // Moving the end along with the requests lets the first read past this block be recognised
        // as continuing the run.
        s->end = offset + count;
        s->used = reads_;
        return count;
    }
    // A page kept during this pass needs no read, not even one ahead.
    if (keptPage(offset, buffer, count)) return count;
    // Reading ahead must not meet a range another program locks when the
    // page asked for is free: that would wait or ask for nothing.
    Stream* s = streamFollowedBy(offset, count);
    if (s) learnLocks();
    const long ahead = s ? readAheadLength(offset, count, s->next) : 0;
    if (s && locks_ != Locks::None && file_.rangeLocked(offset, static_cast<std::size_t>(ahead))) s = nullptr;
    if (s) {
        s->end = offset + count;
        s->used = reads_;
        if (!s->block) s->block = std::make_unique_for_overwrite<std::uint8_t[]>(kReadAhead);
        const auto got = readDirect(offset, s->block.get(), static_cast<std::size_t>(ahead));
        if (got >= count) {
            s->size = got;
            s->at = offset;
            // A run that goes on doubles its next read ahead, up to kReadAhead, which is also the
            // block's allocated size.
            s->next = std::min(2 * s->next, kReadAhead);
            noteHeld();
            std::memcpy(buffer, s->block.get(), static_cast<std::size_t>(count));
            return count;
        }
        // The short read may have overwritten the block, so streamHolding must not find it any
        // more; the plain read below answers instead.
        s->at = -1;
    } else {
        // A read at random may be the first of a new run: it takes the place
        // of the run read longest ago.
        Stream& fresh = oldestStream();
        fresh.at = -1;
        fresh.end = offset + count;
        fresh.used = reads_;
        fresh.next = kFirstReadAhead;
        if (openingBlocksLeft_ > 0 && oneCheck_ > 0 && readOpeningBlock(fresh, offset, buffer, count)) return count;
    }
    const auto got = readDirect(offset, buffer, static_cast<std::size_t>(count));
    // A short or failed read is returned as it is and not kept.
    if (got == count) keepPage(offset, buffer, count);
    return static_cast<long>(got);
}

}  // namespace kz
