#pragma once
// Text comparison of the whole system goes through four hooks. They compare
// bytes until the sort-order file supplies collation tables, which switch
// them to the table-aware routines below. Texts are NUL-terminated
// Windows-1252 bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kz {

// --- The hooks ------------------------------------------------------------

// textCompare(a, b, secondary, noCase): negative, 0 or positive. The
// secondary flag makes secondary differences (an accented letter against
// its plain letter) count when the texts are otherwise equal.
using TextCompareFn = int (*)(const char* a, const char* b, bool secondary, bool noCase);
// charCompare(cursor a, cursor b): 0 when the characters under the cursors
// match. A collation routine may advance one cursor by one more character
// (an expansion matched two characters); the caller then advances both by one.
using CharCompareFn = int (*)(const char*& a, const char*& b);
// textCompareNoCase(a, b): the report dictionary's name comparison.
using TextCompareNoCaseFn = int (*)(const char* a, const char* b);
// textCompareLen(a, b, n, secondary, noCase): index and look-up keys,
// compared over at most n characters.
using TextCompareLenFn = int (*)(const char* a, const char* b, std::size_t n, bool secondary, bool noCase);

struct ComparisonHooks {
    TextCompareFn textCompare;
    CharCompareFn charCompare;
    TextCompareNoCaseFn textCompareNoCase;
    TextCompareLenFn textCompareLen;
};

// Calls through the current hooks.
int textCompare(const char* a, const char* b, bool secondary, bool noCase);
int charCompare(const char*& a, const char*& b);
int textCompareNoCase(const char* a, const char* b);
int textCompareLen(const char* a, const char* b, std::size_t n, bool secondary, bool noCase);

// The byte-comparing defaults.
ComparisonHooks defaultComparisonHooks();
ComparisonHooks currentComparisonHooks();
// Replaces the hooks (a null member keeps the current routine).
void installComparisonHooks(const ComparisonHooks& hooks);
// Back to the defaults; also forgets installed sort-order tables.
void restoreDefaultComparisonHooks();

// Settings of the record model that the comparisons read (process-wide,
// like the hooks; the sort-order file reader and the record model set them).
struct ComparisonSettings {
    // charCompare and the wildcard matcher lower both characters first.
    bool caseInsensitive = true;
    // The case flag srtCompareNoCase passes on (names of the dictionary).
    bool nameCaseInsensitive = true;
    // Wildcard literals must equal the text's byte (after lowering when
    // caseInsensitive) instead of going through charCompare.
    bool plainMatching = false;
    // Wildcard characters besides '*' and '?' (0: none) and the escape.
    char multiWildcard = 0;
    char singleWildcard = 0;
    char escapeChar = '\\';
};
ComparisonSettings& comparisonSettings();

// --- Default routines -----------------------------------------------------

// Case-insensitive (Windows-1252 lower case) comparison: 0 when equal through
// the terminator; at the first difference at zero-based position i,
// -(i + 1) when a's character is the smaller, else i + 1.
int strCompareNoCase(const char* a, const char* b);
// With noCase strCompareNoCase, else a plain unsigned byte comparison.
int defaultTextCompare(const char* a, const char* b, bool secondary, bool noCase);
// 0 when the two characters are equal (lowered when the comparison settings
// are case-insensitive), else 1. Cursors are not moved.
int defaultCharCompare(const char*& a, const char*& b);
int defaultTextCompareNoCase(const char* a, const char* b);

// Copies at most n (and at most 251) characters of each text and compares
// them: with the Windows flag by the word-sort emulation below, else by
// bytes (lowered first with noCase).
int compareTextPrefix(const char* a, const char* b, std::size_t n, bool noCase, bool windows);
// The default textCompareLen: compareTextPrefix by bytes.
int defaultTextCompareLen(const char* a, const char* b, std::size_t n, bool secondary, bool noCase);

// Deterministic emulation of the Windows word sort: hyphen and apostrophe
// are ignored first; then letters compare without case by a character
// weight table (accented letters next to their base letter); then the
// ignored punctuation; then case (lower before upper).
int windowsCompare(const char* a, const char* b, bool noCase);

// --- Sort-order tables ----------------------------------------------------

// Built by the sort-order file reader. Entries are in the file's order; the
// first *NoCase entries of each table are the ones case-insensitive
// comparisons search (the lower-case rules, written first).
struct SortOrderTables {
    struct Expansion {
        std::uint8_t ch, first, second;  // ch sorts like the two characters
    };
    struct Mapping {
        std::uint8_t ch, mapped;
    };
    std::vector<Expansion> expansions;
    std::size_t expansionsNoCase = 0;
    // ch sorts like mapped; the difference is only secondary.
    std::vector<Mapping> secondary;
    std::size_t secondaryNoCase = 0;
    // ch sorts right after mapped and never equals it.
    std::vector<Mapping> primary;
    std::size_t primaryNoCase = 0;
};

// How index and look-up keys compare (textCompareLen).
enum class KeyCompare {
    Bytes,      // compareTextPrefix by bytes
    Windows,    // compareTextPrefix by the Windows emulation
    SortOrder,  // collateCompareLen, through textCompare
};

// Installs the tables (copied) and switches textCompare, charCompare and
// textCompareNoCase to srtCompare, srtCompareChar and srtCompareNoCase.
void installSortOrderTables(const SortOrderTables& tables);
// Sets textCompareLen for the index settings (with or without tables).
void setKeyCompare(KeyCompare mode);
// The installed tables, or null.
const SortOrderTables* sortOrderTables();

// The table-aware routines (over the installed tables; without tables they
// behave as byte comparisons with the same flags).
int srtCompare(const char* a, const char* b, bool secondary, bool noCase);
int srtCompareChar(const char*& a, const char*& b);
int srtCompareNoCase(const char* a, const char* b);
// Cuts each text at n characters and compares them with textCompare.
int collateCompareLen(const char* a, const char* b, std::size_t n, bool secondary, bool noCase);
// The same routines over given tables (no global state).
int srtCompare(const SortOrderTables& t, const char* a, const char* b, bool secondary, bool noCase);
int srtCompareChar(const SortOrderTables& t, const char*& a, const char*& b, bool noCase);

// --- Pattern matching -----------------------------------------------------

// True when the current charCompare matches one character with one (it
// never moves a cursor): the defaults, or tables without expansions.
bool charCompareIsOneToOne();

// 1 when the whole text matches the whole pattern: '*' (and the multi
// wildcard) any run, '?' (and the single wildcard) one character, the escape
// character makes the next pattern character literal; literals compare as
// the comparison settings say. Bounded time on any pattern.
bool wildcardMatch(const char* pattern, const char* text);

}  // namespace kz
