#pragma once
// Reads of a shared table file at random during a pass: records found by a
// link, or replayed in sorted order. Outside a pass every read asks whether
// another program locks the range and reads it (the guarded read). During a
// pass that question is asked for the whole file when the pass reads first
// and again every kRecheck; while no lock is held anywhere in the file the
// 4 KiB blocks around the records read stay at hand, so a record near one
// read before costs no system call. Whenever the file's size or change time
// moved since they were read, the blocks held are dropped: a record another
// program changed is read afresh within kRecheck. When a lock is seen, every
// read goes through the guarded read again and nothing is kept.
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/files/xb_file.h"

namespace kz {

class PassReads {
public:
    static constexpr std::chrono::milliseconds kRecheck{50};
    static constexpr std::size_t kBlockSize = 4096;
    // What one file may keep: 16 MiB, the oldest block given up first.
    static constexpr std::size_t kMostBlocks = 4096;

    // A pass begins or ends: what was held goes, and the file's locks are
    // asked for again at the next read.
    void beginPass();
    void endPass();
    bool inPass() const { return pass_; }

    // Reads count bytes at offset of the file: during a pass from the kept
    // blocks where it can, else through the guarded read. Answers the bytes
    // read (fewer at the end of the file) or -1.
    std::int64_t read(XbFile& file, std::int64_t offset, void* buffer, std::size_t count);

    // Forgets every kept block (the file was closed or replaced).
    void drop();

private:
    struct Stamp {
        std::int64_t size = -1, modified = 0, changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const XbFile& file);
    // Asks again, when kRecheck has passed, for locks and for a change of
    // the file; answers whether reads may be served from kept blocks.
    bool mayKeep(const XbFile& file);
    // The kept block of that number, null when none; read it in when asked.
    const std::uint8_t* block(XbFile& file, std::int64_t number, std::size_t& length, bool& failed);

    bool pass_ = false;
    bool checked_ = false;
    bool locked_ = false;
    std::chrono::steady_clock::time_point checkedAt_{};
    Stamp stamp_;

    std::vector<std::uint8_t> bytes_;     // kMostBlocks blocks at most, grown as used
    std::vector<std::int64_t> numbers_;   // the block number each place holds
    std::vector<std::uint32_t> lengths_;  // and how many of its bytes the file had
    std::vector<std::int32_t> placeOf_;   // the place of each block of the file, -1 none
    std::size_t next_ = 0;                // the place given up next, once all are used
};

}  // namespace kz
