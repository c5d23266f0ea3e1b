#pragma once
// Reads of a shared table file during a pass. Outside a pass every read
// asks whether another program locks the range and reads it (the guarded
// read). During a pass that question is asked for the whole file when the
// pass reads first and again every kRecheck; while no lock is held anywhere
// in the file:
// - reads at random (records found by a link, or replayed in sorted order)
//   come from a mapping of the file, so a record costs a copy and no system
//   call whatever order the records come in (one read call each was most of
//   a sorted replay's time);
// - reads in file order (a scan's blocks of records) are one plain read
//   call each into the caller's block, and make no mapping: the first touch
//   of each mapped page costs more than the read call's copy, and the pages
//   of a whole table touched once would stay counted in the process's
//   memory until the pass ends.
// Whenever the file's size or change time moved since the last look, the
// mapping is made again: a record another program changed is read afresh
// within kRecheck, as it is through the page cache. When a lock is seen,
// every read goes through the guarded read again.
//
// A file another program cuts short between two looks would fault a read
// of the mapping past its new end: such a read is caught (mapped_copy.h)
// and read again from the file, which answers what it still has.
#include <chrono>
#include <cstdint>

#include "platform/files/xb_file.h"

namespace kz {

class PassReads {
public:
    static constexpr std::chrono::milliseconds kRecheck{50};

    PassReads() = default;
    PassReads(const PassReads&) = delete;
    PassReads& operator=(const PassReads&) = delete;
    // The mapping goes with a move (a slot's files are reset by one).
    PassReads(PassReads&& other) noexcept;
    PassReads& operator=(PassReads&& other) noexcept;
    ~PassReads();

    // A pass begins or ends: the mapping goes, and the file's locks are
    // asked for again at the next read.
    void beginPass();
    void endPass();
    bool inPass() const { return pass_; }

    // Reads count bytes at offset of the file: during a pass from the
    // mapping where it can, else through the guarded read. Answers the bytes
    // read (fewer at the end of the file) or -1.
    std::int64_t read(XbFile& file, std::int64_t offset, void* buffer, std::size_t count);
    // The same for a read in file order: during a pass, while no lock is
    // seen, one read call without asking for locks; never from the mapping.
    std::int64_t readInOrder(XbFile& file, std::int64_t offset, void* buffer, std::size_t count);

    // Asks the processor for count bytes at offset of the mapping, to be
    // read soon; nothing outside a pass or past the mapping. A hint only: it
    // reads nothing and never faults.
    void prefetch(std::int64_t offset, std::size_t count) const;

    // Lets the mapping go (the file was closed or replaced).
    void drop();

private:
    struct Stamp {
        std::int64_t size = -1, modified = 0, changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const XbFile& file);
    // Asks again, when kRecheck has passed, for locks and for a change of
    // the file (a change lets the mapping go); answers whether the file is
    // free of locks.
    bool unlocked(const XbFile& file);
    // unlocked(), with the mapping made when there is none: answers whether
    // reads may be served from the mapping.
    bool mayMap(const XbFile& file);

    bool pass_ = false;
    bool checked_ = false;
    bool locked_ = false;
    std::chrono::steady_clock::time_point checkedAt_{};
    Stamp stamp_;

    const std::uint8_t* map_ = nullptr;  // stamp_.size bytes of the file, or null
    std::size_t mapLength_ = 0;
    int mappedFd_ = -1;        // the descriptor of the last look, and of the mapping
    bool mapRefused_ = false;  // the file could not be mapped at the last look
};

}  // namespace kz
