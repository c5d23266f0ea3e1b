#pragma once
// Reads of a shared table file at random during a pass: records found by a
// link, or replayed in sorted order. Outside a pass every read asks whether
// another program locks the range and reads it (the guarded read). During a
// pass that question is asked for the whole file when the pass reads first
// and again every kRecheck; while no lock is held anywhere in the file the
// file is read through a mapping of it, so a record costs a copy and no
// system call whatever order the records come in (a sorted replay reads
// them all at random; one read call each was most of its time). Whenever
// the file's size or change time moved since the last look, the mapping is
// made again: a record another program changed is read afresh within
// kRecheck, as it is through the page cache. When a lock is seen, every
// read goes through the guarded read again.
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
    // the file; answers whether reads may be served from the mapping.
    bool mayMap(const XbFile& file);

    bool pass_ = false;
    bool checked_ = false;
    bool locked_ = false;
    std::chrono::steady_clock::time_point checkedAt_{};
    Stamp stamp_;

    const std::uint8_t* map_ = nullptr;  // stamp_.size bytes of the file, or null
    std::size_t mapLength_ = 0;
    int mappedFd_ = -1;  // the descriptor the mapping was made from
};

}  // namespace kz
