// Memo files beside a table: choosing the memo kind, opening the file and
// reading its block size, and turning a record's memo pointer into the
// memo's position in the file.
#include <charconv>
#include <cstring>

#include "xbase/file_names.h"
#include "xbase/index/index_bytes.h"
#include "xbase/xbase_tables.h"

namespace kz {

using index_bytes::le32;

EngineError XbaseTables::openMemoFile(TableSlot& slot, XbaseTableFiles& f) {
    std::uint8_t v = f.versionByte;
    std::uint32_t kind = 0;
    if (v == 0xF5 || f.visualFoxPro) {
        kind = kSfMemoFpt;
    } else {
        switch (v & 0x8F) {
        case 0x03: kind = kSfMemoDbv; break;
        case 0x83: kind = 0; break;
        case 0x8B: kind = kSfMemoDbt4; break;
        case 0x85: kind = kSfMemoSmt; break;
        default:
            if (FileWithExtensionExists(slot.path, ".FPT"))
                kind = kSfMemoFpt;
            else if (FileWithExtensionExists(slot.path, ".SMT"))
                kind = kSfMemoSmt;
            else if (FileWithExtensionExists(slot.path, ".DBV"))
                kind = kSfMemoDbv;
            // Level-7 tables keep their memos in dBASE IV-style files, whose
            // block size is in the header.
            else
                kind = f.level7 ? static_cast<std::uint32_t>(kSfMemoDbt4) : 0u;
        }
    }
    slot.fileFlags = (slot.fileFlags & ~static_cast<std::uint32_t>(kSfMemoKindMask)) | kind;

    if (openFileCount_ >= model_.engine.maxOpenFiles && CloseMostRecentFile() != EngineError::Ok)
        return EngineError::NoFileHandles;
    if (!f.memoFile.openRead(MemoPathOf(slot))) {
        if (kind == kSfMemoDbv || f.visualFoxPro) return EngineError::CannotOpenMemo;
        if (kind == kSfMemoFpt) return EngineError::CannotOpenMemo;
        std::uint32_t saved = slot.fileFlags;
        slot.fileFlags = (slot.fileFlags & ~static_cast<std::uint32_t>(kSfMemoKindMask)) | kSfMemoFpt;
        if (!f.memoFile.openRead(MemoPathOf(slot))) {
            slot.fileFlags = saved;
            return EngineError::CannotOpenMemo;
        }
    }
    ++openFileCount_;
    f.memoUseStamp = useCounter_++;
    f.memoFileLength = f.memoFile.length();

    std::uint8_t b[2] = {0, 0};
    auto readAt = [&](std::int64_t off, std::size_t n) {
        return f.memoFile.seek(off) && zread(f.memoFile, b, n) == static_cast<std::int64_t>(n);
    };
    if (slot.fileFlags & kSfMemoFpt) {
        if (!readAt(6, 2)) return EngineError::CannotOpenMemo;
        f.memoBlockSize = static_cast<std::uint16_t>((b[0] << 8) | b[1]);
        // A block size of 0 means memos allocated byte by byte.
        if (f.memoBlockSize == 0) f.memoBlockSize = 1;
    } else if (slot.fileFlags & kSfMemoDbt4) {
        if (!readAt(20, 2)) return EngineError::CannotOpenMemo;
        f.memoBlockSize = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        if (f.memoBlockSize == 0) f.memoBlockSize = 512;
    } else if (slot.fileFlags & kSfMemoSmt) {
        if (!readAt(4, 2)) return EngineError::CannotOpenMemo;
        f.memoBlockSize = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    } else if (slot.fileFlags & kSfMemoDbv) {
        if (!readAt(0, 1) || b[0] != 0xDC) return EngineError::CannotOpenMemo;
        f.memoBlockSize = 0;
    } else {
        f.memoBlockSize = 512;
    }
    return EngineError::Ok;
}

void XbaseTables::decodeMemoPointer(TableSlot& slot, XbaseTableFiles& f, FieldEntry& entry, const std::uint8_t* bytes,
                                    std::uint32_t length) {
    std::uint8_t* text = entry.value;
    if (!text) return;
    MemoValueHeader* h = memoHeaderOf(text);
    text[0] = 0;
    h->memoTable = &slot;
    std::int64_t readOffset = 0;
    std::int64_t memoEnd = h->memoEnd;
    bool blank = true;
    for (std::uint32_t i = 0; i < length; ++i)
        if (bytes[i] != ' ') blank = false;

    if (slot.fileFlags & kSfMemoSmt) {
        if (blank || length < 10) {
            readOffset = 0;
            memoEnd = 0;
        } else {
            readOffset = static_cast<std::int64_t>(le32(bytes + 6)) * f.memoBlockSize;
            memoEnd = le32(bytes + 2);
        }
    } else if (slot.fileFlags & kSfMemoDbv) {
        if (length >= 10 && bytes[9] == 3) {
            readOffset = static_cast<std::int64_t>(le32(bytes + 4)) + 6;
            memoEnd = le32(bytes);
        } else {
            readOffset = 0;
            h->memoStart = 0;
        }
    } else {
        std::uint64_t block = 0;
        if (length == 4) {
            block = le32(bytes);
        } else {
            // Decimal text with leading blanks; blanks alone (or no digits) give 0.
            std::uint32_t i = 0;
            while (i < length && bytes[i] == ' ') ++i;
            const char* first = reinterpret_cast<const char*>(bytes + i);
            const char* last = reinterpret_cast<const char*>(bytes + length);
            std::uint64_t n = 0;
            auto r = std::from_chars(first, last, n);
            block = r.ec == std::errc() ? n : 0;
        }
        readOffset = static_cast<std::int64_t>(block) * f.memoBlockSize;
        memoEnd = -1;
    }

    // A pointer outside the memo file is damage, not a memo: report it and
    // leave the field empty rather than read beyond the file.
    if (readOffset != 0 && f.memoFileLength >= 0) {
        auto isOutside = [&] {
            return readOffset >= f.memoFileLength || (memoEnd > 0 && readOffset + memoEnd > f.memoFileLength);
        };
        bool outside = isOutside();
        // Another program may have added memos since the file was opened:
        // look at its length again before calling the pointer damaged.
        if (outside && f.memoFile.isOpen()) {
            f.memoFileLength = f.memoFile.length();
            outside = f.memoFileLength >= 0 && isOutside();
        }
        if (outside) {
            if (model_.engine.lastError == EngineError::Ok) model_.engine.lastError = EngineError::MemoReadError;
            model_.engine.errorTable = &slot;
            readOffset = 0;
            memoEnd = 0;
        }
    }

    h->readOffset = readOffset;
    h->memoEnd = memoEnd;
    h->mergeField = nullptr;
    h->memoFlags = 0;
    if (model_.engine.recordsRead == 0 || h->memoStart != readOffset) h->memoFlags |= kMemoMustRead;
    h->memoStart = readOffset;
}

}  // namespace kz

namespace kz {

std::int64_t XbaseTables::readMemoBytes(int slotIndex, std::int64_t offset, std::uint8_t* buffer, std::size_t count) {
    TableSlot* slot = model_.Slot(slotIndex);
    if (!slot || offset < 0) return -1;
    XbaseTableFiles& f = files(slotIndex);
    if (!f.memoFile.isOpen() && ReopenMemoFile(*slot) != EngineError::Ok) return -1;
    f.memoUseStamp = useCounter_++;
    // During a pass through the memo file's mapping: a memo costs no system
    // call for its block header and none for its text.
    return f.memoReads.read(f.memoFile, offset, buffer, count);
}

int XbaseTables::memoBlockSize(int slotIndex) const {
    if (slotIndex < 0 || slotIndex >= kMaxTables) return 512;
    const int size = files(slotIndex).memoBlockSize;
    return size > 0 ? size : 512;
}

}  // namespace kz
