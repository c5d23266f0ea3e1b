// Copying an entry of one library into another (the library dialog's copy):
// the entry's records are read from the source and written into a new
// chain of the target, which then gets or replaces the entry.
#include <vector>

#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "services/library_engine.h"
#include "services/library_format.h"

namespace kz {

using namespace library;

namespace {

// String-table ids of the copy's messages (resources/strings/document.txt).
enum CopyStringId : unsigned {
    kStrOverwriteReport = 232,
    kStrCopyReportTo = 316,
    kStrWritingReport = 735,
};

bool failed(LibraryError error) { return error != LibraryError::None; }

}  // namespace

bool LibraryEngine::CopyLibraryEntry(LibraryFile* source, const std::filesystem::path& target,
                                     std::string_view sourceName, std::string_view targetName) {
    auto writingError = [&] { showMessage(kMsgError, messageText(kStrWritingReport, {GetLibraryErrorText()})); };
    LibraryDirNode* src = FindLibraryEntry(source, sourceName);
    if (!src) {
        writingError();
        return false;
    }
    std::uint16_t format = source->format;
    LibraryFile* dst =
        OpenLibraryFile(target, LibraryShare::DenyWrite, LibraryAccess::ReadWrite, &format, source->cellSize);
    if (!dst) {
        writingError();
        FreeLibraryDirectory(src);
        return false;
    }
    bool copied = false;
    LibraryDirNode* existing = FindLibraryEntry(dst, targetName);
    std::uint32_t chain = 0;
    do {
        if (!existing && error_ != LibraryError::NoSuchName) {
            writingError();
            break;
        }
        if (existing) {
            const std::string question = messageText(kStrOverwriteReport, {targetName});
            if (showMessageCaptioned(kMsgQuestionYes, question, messageText(kStrCopyReportTo)) != kIdYes) break;
        }
        chain = NewLibraryChain(dst);
        if (chain == 0) break;
        RewindLibraryStream(source, src->firstCell);
        bool ok = true;
        bool first = true;
        std::vector<std::uint8_t> buf;
        for (;;) {
            std::uint8_t head[4];
            if (failed(ReadLibraryStream(source, 4, head))) {
                ok = false;
                break;
            }
            const std::uint16_t type = get16(head) & 0x3FFF;
            const std::uint16_t len = get16(head + 2);
            if (first && type != 1) {
                ok = false;
                break;
            }
            first = false;
            // Every record gets a buffer of its own length.
            buf.resize(len);
            if (len && failed(ReadLibraryStream(source, len, buf.data()))) {
                ok = false;
                break;
            }
            if (failed(WriteLibraryStream(dst, 4, head, false, false))) {
                ok = false;
                break;
            }
            if (len && failed(WriteLibraryStream(dst, len, buf.data(), false, false))) {
                ok = false;
                break;
            }
            if (type == 2) break;
        }
        if (!ok) {
            FreeLibraryChain(dst, chain);
            break;
        }
        LibraryDirNode node;
        node.name = std::string(targetName);
        node.firstCell = chain;
        if (existing) {
            if (failed(SetLibraryEntryStart(dst, node))) {
                writingError();
                FreeLibraryChain(dst, chain);
                break;
            }
            // The old content is left unused by the switch; a failure to
            // release it is given back by the next open for writing.
            FreeLibraryChain(dst, existing->firstCell);
        } else if (failed(AddLibraryEntry(dst, node))) {
            writingError();
            FreeLibraryChain(dst, chain);
            break;
        }
        copied = true;
    } while (false);
    FreeLibraryDirectory(existing);
    FreeLibraryDirectory(src);
    CloseLibraryFile(dst);
    return copied;
}

}  // namespace kz
