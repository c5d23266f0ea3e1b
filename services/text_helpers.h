#pragma once
// Small routines on texts, fixed-point measures, file names and display
// names that every subsystem uses. Texts are Windows-1252 bytes; numbers
// never go through the process locale.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kz {

struct DateRecord;  // services/calendar.h
struct TimeRecord;

// --- Mechanical text routines -------------------------------------------

// The first character that is not C white space (both names are in use).
const char* skipBlanks(const char* text);
const char* skipWhiteSpace(const char* text);

// Cuts every trailing c in place; returns the new length (0 for an empty
// text). trimTrailingChars is the same without the early return.
std::size_t trimTrailing(char* text, char c = ' ');
std::size_t trimTrailing(std::string& text, char c = ' ');
std::size_t trimTrailingChars(char* text, char c = ' ');

// Fills the text with `fill` up to length n; a text of n characters or more
// is left alone. The char* form needs room for n + 1 bytes.
void padRight(std::string& text, char fill, std::size_t n);
void padRight(char* text, char fill, std::size_t n);

// Compares n bytes as unsigned values: the difference of the first unequal
// pair, or 0.
int compareBytes(const void* a, const void* b, std::size_t n);

// How many characters at the start equal the first one.
std::size_t runLength(std::string_view text);

// The file name of a path: what follows its folder (either separator) or
// its drive.
std::string_view fileNameOf(std::string_view path);
// The position of the file name's last '.' (a dot of a folder's name is
// none), else the end of the path.
std::size_t fileExtOf(std::string_view path);
// Sets or replaces a file extension: an empty path, or an empty extension
// without force, changes nothing (0); without force a path that has an
// extension stays (0); with force a present extension is cut off first and
// an empty extension leaves none (0); otherwise "." and the extension are
// appended (1).
int setFileExt(std::string& path, std::string_view ext, bool force);

// Copies the text without tabs and without CR LF pairs (a lone CR or LF stays).
std::string stripTabsAndLineBreaks(std::string_view text);

// The number of index page buffers shared by the open tables.
constexpr int indexBufferBudget() { return 20; }

// Shell sort of an array by a comparison that answers > 0 when the first
// element belongs after the second (gaps n/2 halved down to 1).
template <typename T, typename Compare>
void shellSort(T* items, std::size_t count, Compare compare) {
    for (std::size_t gap = count / 2; gap > 0; gap /= 2) {
        for (std::size_t i = gap; i < count; ++i) {
            for (std::size_t j = i; j >= gap && compare(items[j - gap], items[j]) > 0; j -= gap) {
                std::swap(items[j - gap], items[j]);
            }
        }
    }
}

// --- Fixed-point measures -----------------------------------------------

// value / 10^decimals with the decimal character: 150, 2, ',' gives "1,50".
std::string formatFixed(unsigned value, int decimals, char decimalChar = '.');

// Reads a fixed-point measure of at most 3276.7 whole units: "1.5" with 2
// decimals gives 150. Results: 0 and the value; -1 an invalid character, a
// second decimal character or a number too big; -2 too many decimals.
int strToInt(std::string_view text, std::uint16_t& out, int decimals, char decimalChar = '.');

// --- Display names ------------------------------------------------------

// A band's name by its code: Title, Page Header, Record, Summary, Page
// Footer; group headers 20..27 and footers 70..77 as "3GH-CITY" with the
// group's grouping field (its name, empty when the field is gone) or as
// "3-GrpHead" without one. Unknown codes give an empty name.
std::string bandName(int code, const std::optional<std::string>& groupField);

// A field as totals and field lists name it.
struct FieldRef {
    std::string name;
    std::string table;        // alias (or SQL table name); empty: none
    bool calculated = false;  // calculations and user functions get "()"
};

// What a total description needs of the total and its fields.
struct TotalDescription {
    int kind = 0;  // 0 Count .. 6 Variance
    FieldRef field;
    int resetLevel = 255;  // 255 grand, 254 page, else a group level
    std::optional<FieldRef> resetGroupField;
    int printLevel = 252;  // 252 automatic, 253 every, 254 page, 255 report, else a group
    std::optional<FieldRef> printGroupField;
    bool preProcessed = false;
    bool conditional = false;
};

// "Sum(AMOUNT, Grand, Report, Running)" and the like; with tables the
// fields carry their table ("alias->name", in the SQL edition "table.name").
std::string describeTotal(const TotalDescription& total, bool withTables, bool sqlEdition);

// String-table id of a field's type name from the type bits of its flag
// word (those of expr/run/code_format.h): 8 Numeric, 11 Logical, 10 Date,
// 12 Memo, 800 DateTime, 801 Time, otherwise 9 Character.
unsigned fieldTypeTextId(std::uint32_t typeFlags);

// The last-saved stamp of a report-library entry. In a dialog: the date and
// time item's text "MM/DD/YYYY  HH:MM:SS", nothing for an unknown date
// (year -1). On the status bar: "Last Saved: ..." with "  ID: <id>" when
// the id is not empty, or "Last Saved: Unknown".
std::optional<std::string> fileTimestampDialogText(const DateRecord& date, const TimeRecord& time);
std::string fileTimestampStatusText(const DateRecord& date, const TimeRecord& time, std::string_view id);

// The guillemets of a font: 0xAE / 0xAF in the line-draw font, else 171 / 187.
unsigned char guillemetChar(bool lineDrawFont, bool left);

// A text object of an older report: bytes 250 become blanks, the OEM text
// becomes ANSI, and every blank becomes the space-dot character.
void convertObjectTextFromOem(std::string& text, int oemPage, unsigned char spaceDot);
// A stored object text with its blank marker (250 in the line-draw font,
// else the space-dot character) turned into blanks; at most 255 characters.
std::string objectTextWithBlanks(std::string_view text, bool lineDrawFont, unsigned char spaceDot);

}  // namespace kz
