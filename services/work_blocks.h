#pragma once
// The work blocks of the report document and the application object: the
// page and record-layout words of the current report, the report's paths and
// the program's folders. Plain zero-filled data, allocated once at start-up
// and freed at the end of the program.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kz {

// One path buffer: 260 characters and the terminating zero.
constexpr std::size_t kPathBufferSize = 261;

// A fixed table of path buffers. Texts are cut to the buffer, never overrun.
template <std::size_t Slots>
struct PathBlock {
    std::array<std::array<char, kPathBufferSize>, Slots> slot{};

    static constexpr std::size_t slotCount() { return Slots; }
    std::string_view get(std::size_t i) const {
        const char* p = slot[i].data();
        return {p, ::strnlen(p, kPathBufferSize - 1)};
    }
    // Stores the text cut to 260 characters; answers whether it fitted.
    bool set(std::size_t i, std::string_view text) {
        std::size_t n = text.size() < kPathBufferSize - 1 ? text.size() : kPathBufferSize - 1;
        std::memcpy(slot[i].data(), text.data(), n);
        slot[i][n] = '\0';
        return n == text.size();
    }
    void clear(std::size_t i) { slot[i][0] = '\0'; }
    bool empty(std::size_t i) const { return slot[i][0] == '\0'; }
};

// The report's paths (17 slots).
struct ReportPaths : PathBlock<17> {};
enum ReportPathSlot : std::size_t {
    kPathMasterTable = 0,
    kPathOutputFile = 2,     // the report's output file (output kind 2)
    kPathReportFile = 4,     // report file or report library of the current report
    kPathLastDialog = 5,     // result of the last file dialog
    kPathSortedRecords = 7,  // temporary sorted-records file
    kPathRunTemp = 8,        // a temporary file of the run
    kPathResultSet = 9,      // also an export output name
    kPathWizardScript = 15,
    kPathDisplayName = 16,
};

// The program's folders and the dictionary files (15 slots), held by the
// application object.
struct ProgramPaths : PathBlock<15> {};
enum ProgramPathSlot : std::size_t {
    kProgFolder = 0,        // the program folder, with a trailing separator
    kProgStartFolder = 1,   // the current folder at start-up
    kProgSharedFolder = 2,  // the user-function libraries' folder
    kProgDictFolder = 3,    // the dictionary folder, with a trailing separator
    kProgDictTable = 4,     // dictionary field table
    kProgDictIndex = 5,     // its index
};

// The current report's page and record-layout settings: 28 signed words.
struct ReportSettings {
    std::array<std::int32_t, 28> word{};
    std::int32_t& operator[](std::size_t i) { return word[i]; }
    std::int32_t operator[](std::size_t i) const { return word[i]; }
};
enum ReportSettingsWord : std::size_t {
    kRsPageLength = 0,
    kRsTopMargin = 1,
    kRsBottomMargin = 2,
    kRsRightMargin = 3,
    kRsLeftMargin = 4,
    kRsRecordWidth = 5,
    kRsRecordHeight = 6,
    kRsCompressLines = 7,
    kRsLinesPerInch = 8,
    kRsReportCopies = 9,
    kRsSuppressRecordLines = 10,
    kRsLandscape = 11,
    kRsOldDestination = 12,
    kRsPageOption = 13,
    kRsCollateCopies = 13,  // the page option flag: the printer collates the copies (new reports 1)
    kRsRecordsAcrossMinus1 = 14,
    kRsOutputKind = 15,        // 0 printer or screen, 2 the output file of slot 2
    kRsDeletedSelection = 16,  // 0 non-deleted, 1 deleted, 2 all
    kRsModeWord = 17,
    kRsSemicolonNewLine = 18,
    kRsInterlineSpacing = 19,
    kRsPageWidth = 20,
    kRsRecordCopies = 22,
    kRsSummaryHeadersFooters = 23,
    kRsBreakRecordArea = 24,
    kRsRecordOptions = 25,
    kRsColumnsAcross = 26,
};

// The label-stock name block: 16 characters.
using LabelStockName = std::array<char, 16>;

}  // namespace kz
