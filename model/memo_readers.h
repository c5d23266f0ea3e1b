#pragma once
// The memo text reader's chunk cache: three readers, each remembering one
// memo (by its file and start) with the little it read last, so that a memo
// read again and again for one record (printed, measured, tested by the
// query) is not read from its file each time. Made by the first preparation
// of a pass, emptied by every later one and freed at the end of the pass.
#include <array>
#include <cstdint>

namespace kz {

// One chunk of memo bytes a reader holds (4 KB: one read of the file
// serves many windows of a typical memo).
struct MemoChunk {
    std::int64_t start = -1;  // position of the first byte in the memo, -1 free
    std::int32_t count = 0;
    std::array<std::uint8_t, 4096> bytes{};
};

// What the cache keeps of one memo.
struct MemoReader {
    int fileHandle = -1;  // the memo file's handle; -1 a free reader
    std::int32_t memoStart = 0;
    std::int32_t length = -1;  // the memo's length in bytes, -1 unknown
    std::uint8_t flags = 0;
    std::array<std::int32_t, 7> blockChain{};  // chained blocks: current, previous, next
    std::array<MemoChunk, 2> chunks;
    bool ready = false;  // length, flags and chain are known
    // Free again; the chunks' bytes are left as they are (a free chunk is
    // never read).
    void clear() {
        fileHandle = -1;
        memoStart = 0;
        length = -1;
        flags = 0;
        blockChain = {};
        for (MemoChunk& c : chunks) {
            c.start = -1;
            c.count = 0;
        }
        ready = false;
    }
};

class MemoReaders {
public:
    static constexpr int kReaders = 3;

    // The reader of the memo at (fileHandle, memoStart); a memo not held
    // takes the reader taken longest ago, cleared. Either way the reader
    // becomes the most recent one.
    MemoReader& take(int fileHandle, std::int32_t memoStart) {
        int at = kReaders - 1;
        for (int i = 0; i < kReaders; ++i) {
            const MemoReader& r = readers_[static_cast<std::size_t>(order_[static_cast<std::size_t>(i)])];
            if (r.fileHandle == fileHandle && r.memoStart == memoStart && fileHandle >= 0) {
                at = i;
                break;
            }
        }
        const int index = order_[static_cast<std::size_t>(at)];
        MemoReader& reader = readers_[static_cast<std::size_t>(index)];
        if (reader.fileHandle != fileHandle || reader.memoStart != memoStart || fileHandle < 0) {
            reader.clear();
            reader.fileHandle = fileHandle;
            reader.memoStart = memoStart;
        }
        for (int i = at; i > 0; --i) order_[static_cast<std::size_t>(i)] = order_[static_cast<std::size_t>(i - 1)];
        order_[0] = index;
        return reader;
    }
    // Every reader free again (a new pass).
    void reset() {
        for (MemoReader& r : readers_) r.clear();
        order_ = {0, 1, 2};
    }
    // The readers from the most recent to the one taken longest ago.
    const MemoReader& byRecency(int i) const {
        return readers_[static_cast<std::size_t>(order_[static_cast<std::size_t>(i)])];
    }

private:
    std::array<MemoReader, kReaders> readers_;
    std::array<int, kReaders> order_{0, 1, 2};
};

}  // namespace kz
