#pragma once
// The tables of the report dictionary, read with a small reader of our own:
// the dBASE header and field descriptors, the columns the dictionary uses
// (found by name, in any order and width), records, and the FORMULA memo
// texts in FoxPro, dBASE IV or dBASE III memo files. The dictionary is only
// read here; other tools write it. Its index keys are built here too.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/xb_file.h"

namespace kz {

struct FieldEntry;

// Why a dictionary table could not be used (the message each gives).
enum class DictionaryError {
    None,
    Open,    // 3570: the table cannot be opened
    Read,    // 3571: header or descriptors unreadable, or marked in a transaction or encrypted
    Format,  // 3572: TABLE_NAME, FIELD_NAME or COMMENT missing
    Index,   // 3574: the index cannot be opened on its tag
};

// The columns the dictionary reads, in the order they are searched for.
enum class DictColumn {
    TableName,
    FieldName,
    Comment,
    Extended,
    FieldHide,
    FilterHide,
    InstHide,
    Formula,
    Owner,
    DataSource,
    FieldType,
    FieldSize,
    FieldDecimals,
    FieldAlias,
    AppInfo,
    SizeDisplay,
    DecimalsDisplay,
    FormDisplay,
    AlignDisplay,
    Security,
    TableAlias,  // the table-alias table's own column
    Count
};

// Which dictionary table is read: the field dictionary (TABLE_NAME,
// FIELD_NAME and COMMENT required) or the table-alias table (TABL_ALIAS,
// OWNER, DATASRC and TABLE_NAME required).
enum class DictTableKind { Fields, Aliases };

// One record of the field dictionary as the reader takes it (TABLE_NAME,
// OWNER and DATASRC are parts of the key the record was found by). Its
// texts are views into the block of texts the read filled (see readRecords
// and readRecord).
struct DictionaryRecord {
    bool deleted = false;
    std::string_view fieldName;  // trailing blanks removed, at most 11 characters
    std::string_view comment;    // trailing blanks removed
    bool extended = false;
    bool fieldHide = false;
    bool filterHide = false;
    bool instHide = false;
    std::uint32_t formulaBlock = 0;  // 0: no formula
    char fieldType = 0;
    std::int32_t sizeDisplay = 0;
    std::int32_t decimalsDisplay = 0;
    char formDisplay = 0;
    char alignDisplay = 0;
    // The stored SECURITY number. How the tools that write the dictionary
    // fold a check value of the field name into it is not known here, so
    // the number is kept as stored; the level is advisory, not access control.
    std::int32_t security = 0;
    std::string_view alias;  // TABL_ALIAS up to its first blank (alias table)
};

// The index keys of the dictionary, from the widths of its columns: a
// field's record ("dictfld": OWNER + TABLE_NAME + FIELD_NAME + DATASRC), a
// table's calculations ("dictcalc": 'C' + OWNER + TABLE_NAME + DATASRC) and
// a table's alias ("TBLSRC": TABLE_NAME + OWNER + DATASRC); each part
// blank-padded or cut to its column's width, the table and field names and
// the source upper-cased.
struct DictionaryKeys {
    int owner = 0, table = 0, field = 0, source = 0;

    std::string fieldKey(std::string_view ownerName, std::string_view tableName, std::string_view fieldName) const;
    // OWNER + TABLE_NAME: what the keys of one table's fields begin with.
    std::string fieldKeyPrefix(std::string_view ownerName, std::string_view tableName) const;
    std::string calcKey(std::string_view ownerName, std::string_view tableName) const;
    std::string aliasKey(std::string_view tableName, std::string_view ownerName) const;
    // The widths the "dictfld" key must add up to.
    int fieldKeyLength() const { return owner + table + field + source; }
    bool operator==(const DictionaryKeys&) const = default;
};

// The memo file kinds of a dictionary table.
enum class DictMemoKind { None, FoxPro, DbaseIV, DbaseIII };

class DictionaryTable {
public:
    static constexpr std::size_t kMaxFormula = 1023;
    static constexpr int kMaxColumns = 19;

    // Opens the table read-only and its memo file (when there is one).
    // ansiData: the texts are in the ANSI page already (else OEM, converted).
    DictionaryError open(const std::string& path, bool ansiData = false, DictTableKind kind = DictTableKind::Fields);
    void close();
    bool isOpen() const { return table_.isOpen(); }

    std::uint32_t recordCount() const { return recordCount_; }
    DictMemoKind memoKind() const { return memoKind_; }
    std::uint32_t memoBlockSize() const { return blockSize_; }
    // The memo file opened beside the table (empty without one).
    const std::string& memoPath() const { return memoPath_; }
    // The table and its memo file as their opens saw them: what is read
    // from them is read from the files as they stood then. The memo's is
    // nothing without a memo file.
    const XbFileStamp& tableStamp() const { return table_.openedStamp(); }
    std::optional<XbFileStamp> memoStamp() const {
        return memoKind_ == DictMemoKind::None ? std::nullopt : std::optional<XbFileStamp>(memo_.openedStamp());
    }
    // Whether the column was found, and its width (0 when not).
    bool has(DictColumn column) const { return width(column) > 0; }
    int width(DictColumn column) const { return columns_[static_cast<std::size_t>(column)].width; }

    // Record n (1-based); nothing when it cannot be read. Its texts lie in
    // the reader's own block: they hold until the next readRecord or close.
    std::optional<DictionaryRecord> readRecord(std::uint32_t number);
    // Several records in one pass over the file, in file order: records
    // lying close together are read in one block. Record numbers[i] is
    // decoded into *into[i]; one that cannot be read comes back deleted (it
    // is passed over as a deleted one is). Their texts are appended to
    // texts, within room for textRoom() characters a record made first:
    // views into texts made before stay valid when the caller reserved
    // that room already.
    void readRecords(const std::vector<std::uint32_t>& numbers, std::span<DictionaryRecord* const> into,
                     std::string& texts);
    // The most characters of text one record keeps.
    std::size_t textRoom() const;
    // The text of a FORMULA memo block: line ends, 141 and control
    // characters dropped, 0x1A ends it, at most 1,023 characters (a longer
    // text is cut). Empty without a memo file or when it cannot be read.
    std::string readFormula(std::uint32_t block);

    // Digits build the number, '+' and '-' set the sign (the last one
    // wins), other characters are ignored. Up to 2^31 - 1.
    static std::int32_t ParseNumber(std::string_view text) {
        std::int64_t value = 0;
        bool negative = false;
        for (const char c : text) {
            // Most bytes of a number column are digits: one test each.
            const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
            if (digit < 10)
                value = std::min<std::int64_t>(value * 10 + digit, 0x7FFFFFFF);
            else if (c == '-')
                negative = true;
            else if (c == '+')
                negative = false;
        }
        return static_cast<std::int32_t>(negative ? -value : value);
    }

    // The widths of the key parts, for building keys.
    DictionaryKeys keys() const;

private:
    struct Column {
        int offset = 0;
        int width = 0;
    };
    // The columns as the records are read: found and lying within the
    // record (else width 0), taken from the header once.
    struct ReadPlan {
        Column fieldName, comment, alias, formula;
        Column extended, fieldHide, filterHide, instHide;
        Column fieldType, formDisplay, alignDisplay;
        Column sizeDisplay, decimalsDisplay, security;
    };
    void makePlan();
    // The record into the reader's values, its texts appended to `texts`,
    // which has room for textRoom() more characters (so none moves).
    // `ascii`: the record is known to hold no byte above 0x7F.
    void decode(const std::uint8_t* bytes, DictionaryRecord& into, std::string& texts, bool ascii = false) const;
    bool readAt(XbFile& file, std::int64_t offset, void* buffer, std::size_t count);

    XbFile table_;
    XbFile memo_;
    std::string memoPath_;
    DictMemoKind memoKind_ = DictMemoKind::None;
    std::uint32_t blockSize_ = 0;
    std::uint32_t recordCount_ = 0;
    std::uint32_t headerLength_ = 0;
    std::uint32_t recordLength_ = 0;
    bool ansi_ = false;
    const unsigned char* toAnsi_ = nullptr;  // the OEM page's table; null for ANSI data
    // The block of records read last (kept for the next table's records);
    // a small table is held in it whole from its open.
    std::unique_ptr<std::uint8_t[]> records_;
    std::size_t recordsRoom_ = 0;
    std::size_t held_ = 0;  // the bytes of the table from its start held there, or 0
    std::array<Column, static_cast<std::size_t>(DictColumn::Count)> columns_{};
    ReadPlan plan_;
    std::string recordTexts_;  // the texts of the record readRecord gave
};

// The length of a text without its trailing blanks and NULs (a column's
// bytes as a dictionary table stores them).
// Taken a word at a time: a byte of the word is marked when it is a blank
// or a NUL, and the marked bytes at its end are counted at once.
inline std::size_t TrimmedLength(const char* p, std::size_t n) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    // The top bit of each byte that is zero.
    const auto zeroBytes = [](std::uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); };
    while (std::endian::native == std::endian::little && n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p + n - 8, 8);
        // Blanks, the usual padding, at one compare a word.
        if (word == kBlanks) {
            n -= 8;
            continue;
        }
        const std::uint64_t marked = (zeroBytes(word ^ kBlanks) | zeroBytes(word)) >> 7;  // 1 in each marked byte
        const std::uint64_t unmarked = ~(marked * 0xFF);
        if (unmarked == 0) {
            n -= 8;
            continue;
        }
        // The last bytes of the text are the word's top bytes.
        return n - static_cast<std::size_t>(std::countl_zero(unmarked) / 8);
    }
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
    return n;
}

// Whether two texts are the same, compared a word at a time: the names and
// key parts the dictionary compares are short, where a call to the
// library's comparison costs more than the comparing.
inline bool SameText(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    std::uint64_t x, y;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) return false;
    }
    // The last bytes in one word ending at the texts' end.
    std::memcpy(&x, a.data() + n - 8, 8);
    std::memcpy(&y, b.data() + n - 8, 8);
    return x == y;
}

// The file name of a table path without its folder (after the last '\' or
// '/', or else after the last ':').
std::string DictionaryTableName(std::string_view path);

// The display picture a FORM_DISP letter gives a numeric field ('N') or a
// date field ('D'); other types keep the picture.
std::uint32_t DictionaryPicture(std::uint32_t picture, char fieldType, char letter);

// CKzDictionary::ApplyDisplayAttributes: a record's display width, alignment,
// picture and decimals into the entry's dictionary members.
void ApplyDictionaryDisplay(FieldEntry& entry, const DictionaryRecord& record);

}  // namespace kz
