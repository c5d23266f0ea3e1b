#pragma once
// The sort-order file (kzd.srt; kqd.srt in the SQL edition): comparison
// settings and character rules for codes from 128 up. Read once at start;
// its rules become the collation tables and its index settings choose how
// character index keys compare.
#include <string>
#include <string_view>
#include <vector>

#include "services/collation.h"

namespace kz {

struct SortOrderSettings {
    int identicalComparisons = 0;  // COMPARISONS: APPROXIMATE 0, IDENTICAL 1
    int compareCaseCombined = 1;   // CASE, COMPARECASE
    int sortCaseCombined = 1;      // CASE, SORTCASE
    int indexCaseCombined = 0;     // INDEXCASE
    int indexUsesSortOrder = 0;    // INDEXSRT: USESRT 1
    int indexCompareWindows = 0;   // INDEXCOMP: WINDOWS 1
    int dbCharsAnsi = 0;           // DBCHARS: ANSI 1
    int srtCharsAnsi = 0;          // SRTCHARS: ANSI 1
    int spaceDotChar = 183;        // SPACEDOT: 33 to 255
};

struct SortOrder {
    SortOrderSettings settings;
    SortOrderTables tables;  // in the ANSI character set
    bool hasRules = false;
    bool fileFound = false;
    // The file's problems, one message each in the order met (their texts
    // name KQD.SRT for the SQL edition). Reading shows none of them: the
    // program says them its own way (the designer in boxes, a viewer
    // through its run, which may have nobody to answer a box).
    std::vector<std::string> messages;
};

// Reads the rules from the bytes of a sort-order file; rule characters are
// OEM bytes of `oemCodePage` unless the file says SRTCHARS=ANSI.
SortOrder parseSortOrder(std::string_view bytes, bool sqlEdition = false, int oemCodePage = 437);

// Finds the file by its name in the first folder that has it (names match
// without regard to case) and parses it; a file that is missing or cannot
// be read counts as absent, and every setting keeps its default.
SortOrder readSortOrderFile(const std::vector<std::string>& folders, bool sqlEdition = false, int oemCodePage = 437);

// Installs what the file says: the collation tables and the table-aware
// comparisons when it had rules, and in every case the comparison of
// character index keys (the sort order's collation with INDEXSRT=USESRT,
// else the system-style comparison with INDEXCOMP=WINDOWS, else bytes).
void installSortOrder(const SortOrder& order);

class CKzComposite;
// All that reading the file at start-up does to the record model: its
// comparison flags and SPACEDOT character (which its index engine reads),
// and the process-wide comparisons (installSortOrder).
void applySortOrder(const SortOrder& order, CKzComposite& model);

}  // namespace kz
