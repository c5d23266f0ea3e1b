// Memo files beside a table: choosing the memo kind, opening the file and
// reading its block size, and turning a record's memo pointer into the
// memo's position in the file.
#include <charconv>
#include <cstring>

#include "model/composite.h"
#include "xbase/file_names.h"
#include "xbase/index/index_bytes.h"

namespace kz {

using index_bytes::le32;

int CKzComposite::openMemoFile(TableSlot& slot) {
    std::uint8_t v = slot.versionByte;
    std::uint32_t kind = 0;
    if (v == 0xF5 || slot.visualFoxPro) {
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
                kind = slot.level7 ? static_cast<std::uint32_t>(kSfMemoDbt4) : 0u;
        }
    }
    slot.fileFlags = (slot.fileFlags & ~static_cast<std::uint32_t>(kSfMemoKindMask)) | kind;

    if (openFileCount >= maxOpenFiles && CloseMostRecentFile() != 0) return kEngNoFileHandles;
    if (!slot.memoFile.openRead(MemoPathOf(slot))) {
        if (kind == kSfMemoDbv || slot.visualFoxPro) return kEngCannotOpenMemo;
        if (kind == kSfMemoFpt) return kEngCannotOpenMemo;
        std::uint32_t saved = slot.fileFlags;
        slot.fileFlags = (slot.fileFlags & ~static_cast<std::uint32_t>(kSfMemoKindMask)) | kSfMemoFpt;
        if (!slot.memoFile.openRead(MemoPathOf(slot))) {
            slot.fileFlags = saved;
            return kEngCannotOpenMemo;
        }
    }
    ++openFileCount;
    slot.memoUseStamp = useCounter++;
    slot.memoFileLength = slot.memoFile.length();

    std::uint8_t b[2] = {0, 0};
    auto readAt = [&](std::int64_t off, std::size_t n) {
        return slot.memoFile.seek(off) && zread(slot.memoFile, b, n) == static_cast<std::int64_t>(n);
    };
    if (slot.fileFlags & kSfMemoFpt) {
        if (!readAt(6, 2)) return kEngCannotOpenMemo;
        slot.memoBlockSize = static_cast<std::uint16_t>((b[0] << 8) | b[1]);
        // A block size of 0 means memos allocated byte by byte.
        if (slot.memoBlockSize == 0) slot.memoBlockSize = 1;
    } else if (slot.fileFlags & kSfMemoDbt4) {
        if (!readAt(20, 2)) return kEngCannotOpenMemo;
        slot.memoBlockSize = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        if (slot.memoBlockSize == 0) slot.memoBlockSize = 512;
    } else if (slot.fileFlags & kSfMemoSmt) {
        if (!readAt(4, 2)) return kEngCannotOpenMemo;
        slot.memoBlockSize = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    } else if (slot.fileFlags & kSfMemoDbv) {
        if (!readAt(0, 1) || b[0] != 0xDC) return kEngCannotOpenMemo;
        slot.memoBlockSize = 0;
    } else {
        slot.memoBlockSize = 512;
    }
    return 0;
}

void CKzComposite::decodeMemoPointer(TableSlot& slot, FieldEntry& entry, const std::uint8_t* bytes,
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
            readOffset = static_cast<std::int64_t>(le32(bytes + 6)) * slot.memoBlockSize;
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
        readOffset = static_cast<std::int64_t>(block) * slot.memoBlockSize;
        memoEnd = -1;
    }

    // A pointer outside the memo file is damage, not a memo: report it and
    // leave the field empty rather than read beyond the file.
    if (readOffset != 0 && slot.memoFileLength >= 0) {
        auto isOutside = [&] {
            return readOffset >= slot.memoFileLength || (memoEnd > 0 && readOffset + memoEnd > slot.memoFileLength);
        };
        bool outside = isOutside();
        // Another program may have added memos since the file was opened:
        // look at its length again before calling the pointer damaged.
        if (outside && slot.memoFile.isOpen()) {
            slot.memoFileLength = slot.memoFile.length();
            outside = slot.memoFileLength >= 0 && isOutside();
        }
        if (outside) {
            if (lastError == 0) lastError = kEngMemoReadError;
            errorTable = &slot;
            readOffset = 0;
            memoEnd = 0;
        }
    }

    h->readOffset = readOffset;
    h->memoEnd = memoEnd;
    h->mergeField = nullptr;
    h->memoFlags = 0;
    if (recordsRead == 0 || h->memoStart != readOffset) h->memoFlags |= kMemoMustRead;
    h->memoStart = readOffset;
}

}  // namespace kz
