#pragma once
// The document's work blocks: page and record layout words, and the
// report's paths. Until the shell's settings layer provides its own, these
// are the document's.
#include <array>
#include <cstdint>
#include <string>

namespace kz::doc {

// 28 signed 32-bit words of page and record layout. Indexes named where
// this layer reads them.
using ReportSettings = std::array<std::int32_t, 28>;
enum SettingsWord : int {
    kSetPageLength = 0, kSetTopMargin = 1, kSetBottomMargin = 2, kSetRightMargin = 3,
    kSetLeftMargin = 4, kSetRecordWidth = 5, kSetRecordHeight = 6, kSetCompress = 7,
    kSetLinesPerInch = 8, kSetCopies = 9, kSetSuppressLines = 10, kSetLandscape = 11,
    kSetOldDestination = 12, kSetWord13 = 13, kSetRecordsAcross = 14, kSetOutputKind = 15,
    kSetDeletedSelection = 16, kSetWord17 = 17, kSetSemicolonLine = 18, kSetInterline = 19,
    kSetPageWidth = 20, kSetPageHeightMm = 21, kSetRecordCopies = 22, kSetHeadFootSummary = 23,
    kSetBreakRecordArea = 24, kSetWord25 = 25, kSetColumnsAcross = 26, kSetOrderDown = 27,
};

// 17 paths of at most 260 characters.
inline constexpr std::size_t kMaxPath = 260;
struct ReportPaths {
    std::array<std::string, 17> slot;
    std::string& operator[](std::size_t i) { return slot.at(i); }
    const std::string& operator[](std::size_t i) const { return slot.at(i); }
};
enum PathSlot : int {
    kPathMaster = 0, kPathExport0 = 1, kPathOutput = 2, kPathReport = 4, kPathDialog = 5,
    kPathOldFonts = 6, kPathSortFile = 7, kPathResultSet = 9, kPathScript = 15, kPathDisplay = 16,
};

}  // namespace kz::doc
