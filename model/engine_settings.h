#pragma once
// Settings the data engine reads, with their defaults. The program fills
// them from its settings file at start-up (section and key in comments).
#include <algorithm>
#include <string>

namespace kz {

struct EngineSettings {
    int charFldWidthSize = 1;           // Defaults/CharFldWidthSize
    std::string indExt;                 // Defaults/IndExt (up to 5 characters)
    bool ignoreU = false;               // Defaults/IgnoreU: leave out unknown field types
    bool allowW = true;                 // Defaults/AllowW: others may update open tables
    int floatCompTolerance = 3;         // Defaults/FloatCompTolerance
    bool dictionary = true;             // Defaults/Dictionary
    bool softenDbFields = true;         // Defaults/SoftenDBFields
    int longCharLimit = 80;             // Database/LongCharLimit
    bool longCharWrap = false;          // Database/LongCharWrap
    int memoLimit = 30;                 // Database/MemoLimit
    bool memoWrap = true;               // Database/MemoWrap
    bool blankThruDbFieldsOnly = true;  // Database/BlankThruDBFieldsOnly
    int kzdHandles = 55;                // Special/KZDHANDLES (at most 255)
    int sortPoolSize = 524288;          // Special/SortPoolSize
    bool memoEd = true;                 // Preferences/MemoEd
    int bandClr1 = 1;                   // Preferences/BandClr1
    int logicalDisplayWidth = 1;        // the document's display width of logical fields

    // The open-file limit: the handles granted at start-up less 16.
    int openFileLimit() const { return std::clamp(kzdHandles, 17, 255) - 16; }
    // Whether character fields take two-byte widths.
    bool twoByteCharWidths() const;
};

}  // namespace kz
