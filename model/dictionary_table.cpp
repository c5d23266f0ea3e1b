// Reading the report dictionary's tables: header checks, the columns found
// by name, records, FORMULA memo texts and the index keys.
#include "model/dictionary_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#include "model/field_entry.h"
#include "model/table_code_page.h"
#include "platform/codepage/codepage.h"

namespace kz {

namespace {

constexpr const char* kColumnNames[] = {
    "TABLE_NAME", "FIELD_NAME", "COMMENT",  "EXTENDED",  "FIELD_HIDE", "FILTR_HIDE", "INST_HIDE",
    "FORMULA",    "OWNER",      "DATASRC",  "FLD_TYPE",  "FLD_SIZE",   "FLD_DEC",    "FLD_ALIAS",
    "APPINFO",    "SIZE_DISP",  "DEC_DISP", "FORM_DISP", "ALIGN_DISP", "SECURITY",   "TABL_ALIAS"};
static_assert(std::size(kColumnNames) == static_cast<std::size_t>(DictColumn::Count));

constexpr std::uint32_t kMaxBlockSize = 1u << 20;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint32_t be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// A descriptor's name up to its first blank or NUL.
std::string descriptorName(const std::uint8_t* p) {
    std::string name;
    for (int i = 0; i < 11 && p[i] != 0 && p[i] != ' '; ++i) name += static_cast<char>(p[i]);
    return name;
}

std::string withExtension(const std::string& path, std::string_view extension) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    return stem + std::string(extension);
}

// Opens a memo file beside the table in the extension's letter case as
// given or in lower case.
bool openBeside(XbFile& file, const std::string& tablePath, std::string_view extension) {
    if (file.openRead(withExtension(tablePath, extension))) return true;
    return file.openRead(withExtension(tablePath, codepage::lower(extension)));
}

// What is read first of a table: its header and, mostly, all its field
// descriptors.
constexpr std::int64_t kHeadBlock = 4096;

// A table up to this length is read whole with its header, so that its
// records need no read of their own: a read costs about as much as copying
// 64 K more in one, so up to here the bytes not wanted cost less than the
// read they save.
constexpr std::int64_t kWholeTable = 32 * 1024;

// Records further apart than this are read in blocks of their own.
constexpr std::int64_t kRecordBlock = 64 * 1024;

}  // namespace

bool DictionaryTable::readAt(XbFile& file, std::int64_t offset, void* buffer, std::size_t count) {
    if (!file.seek(offset)) return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        int error = 0;
        const std::int64_t n = file.rawRead(out + done, count - done, &error);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

DictionaryError DictionaryTable::open(const std::string& path, bool ansiData, DictTableKind kind) {
    close();
    ansi_ = ansiData;
    toAnsi_ = ansiData ? nullptr : codepage::oemToAnsiTable(0);
    if (path.empty() || !table_.openRead(path)) return DictionaryError::Open;
    // The header with its field descriptors: most fit in the first block,
    // read in one piece with the header.
    // The open looked at the file already.
    const std::int64_t length = table_.openedStamp().size;
    const bool whole = length <= kWholeTable;
    const auto first = static_cast<std::size_t>(std::clamp<std::int64_t>(length, 32, whole ? kWholeTable : kHeadBlock));
    std::vector<std::uint8_t> head;  // the header of a table not held whole
    std::span<const std::uint8_t> header;
    if (whole) {
        if (first > recordsRoom_) {
            records_ = std::make_unique_for_overwrite<std::uint8_t[]>(first);
            recordsRoom_ = first;
        }
        if (readAt(table_, 0, records_.get(), first)) {
            held_ = first;
            header = std::span<const std::uint8_t>(records_.get(), first);
        }
    } else {
        head.resize(first);
        if (readAt(table_, 0, head.data(), head.size())) header = head;
    }
    if (header.empty() || header[14] != 0 || header[15] != 0) {
        close();
        return DictionaryError::Read;
    }
    // A table that names its code page is read in that page.
    if (const int marked = codePageOfLanguageDriver(header[29]); marked != 0) {
        ComparisonRules rules;
        rules.dbCharsAnsi = ansiData ? 1 : 0;
        rules.oemCodePage = 0;
        toAnsi_ = markedPageToAnsiTable(rules, marked);
    }
    recordCount_ = le32(header.data() + 4);
    headerLength_ = le16(header.data() + 8);
    recordLength_ = le16(header.data() + 10);
    if (headerLength_ < 33 || recordLength_ < 1 || (length >= 0 && static_cast<std::int64_t>(headerLength_) > length)) {
        close();
        return DictionaryError::Read;
    }
    // Records past the end of the file are not there.
    if (length >= 0) {
        const std::int64_t room = (length - headerLength_) / recordLength_;
        recordCount_ =
            static_cast<std::uint32_t>(std::min<std::int64_t>(recordCount_, std::max<std::int64_t>(room, 0)));
    }

    // The columns, by name, at most 19 of them.
    for (auto& c : columns_) c = Column{};
    if (header.size() < headerLength_) {
        // Only a table not held whole has more header than was read.
        const std::size_t had = head.size();
        head.resize(headerLength_);
        if (!readAt(table_, static_cast<std::int64_t>(had), head.data() + had, head.size() - had)) {
            close();
            return DictionaryError::Read;
        }
        header = head;
    }
    header = header.first(headerLength_);
    const std::span<const std::uint8_t> descriptors = header.subspan(32);
    int found = 0;
    int offset = 1;
    for (std::size_t at = 0; at + 32 <= descriptors.size() && found < kMaxColumns; at += 32) {
        const std::uint8_t* d = descriptors.data() + at;
        if (d[0] == 0x0D) break;
        const int width = d[16];
        const std::string name = descriptorName(d);
        for (std::size_t k = 0; k < std::size(kColumnNames); ++k) {
            if (columns_[k].width == 0 && width > 0 && codepage::equalNoCase(name, kColumnNames[k])) {
                columns_[k] = {offset, width};
                ++found;
                break;
            }
        }
        offset += width;
    }
    static constexpr DictColumn kFieldColumns[] = {DictColumn::TableName, DictColumn::FieldName, DictColumn::Comment};
    static constexpr DictColumn kAliasColumns[] = {DictColumn::TableAlias, DictColumn::Owner, DictColumn::DataSource,
                                                   DictColumn::TableName};
    const auto needed = kind == DictTableKind::Aliases ? std::span<const DictColumn>(kAliasColumns)
                                                       : std::span<const DictColumn>(kFieldColumns);
    for (DictColumn required : needed) {
        if (!has(required) ||
            columns_[static_cast<std::size_t>(required)].offset + columns_[static_cast<std::size_t>(required)].width >
                static_cast<int>(recordLength_)) {
            close();
            return DictionaryError::Format;
        }
    }

    // The memo file: its kind from the version byte, then what opens.
    const std::uint8_t version = header[0];
    DictMemoKind memo = DictMemoKind::None;
    if (kind == DictTableKind::Aliases)
        memo = DictMemoKind::None;  // the alias table has no memo column
    else if (version == 0xF5)
        memo = DictMemoKind::FoxPro;
    else if ((version & 0x80) && (version & 0x8F) == 0x8B)
        memo = DictMemoKind::DbaseIV;
    else if (version & 0x80)
        memo = DictMemoKind::DbaseIII;
    if (memo != DictMemoKind::None) {
        if (!openBeside(memo_, path, memo == DictMemoKind::FoxPro ? ".FPT" : ".DBT")) {
            if (memo != DictMemoKind::FoxPro && openBeside(memo_, path, ".FPT"))
                memo = DictMemoKind::FoxPro;
            else
                memo = DictMemoKind::None;
        }
    }
    memoKind_ = memo;
    if (memo != DictMemoKind::None) memoPath_ = memo_.path();
    if (memo == DictMemoKind::FoxPro || memo == DictMemoKind::DbaseIV) {
        std::uint8_t word[2];
        const bool read = readAt(memo_, memo == DictMemoKind::FoxPro ? 6 : 20, word, 2);
        blockSize_ = !read ? 0 : memo == DictMemoKind::FoxPro ? (word[0] << 8) | word[1] : le16(word);
    } else if (memo == DictMemoKind::DbaseIII) {
        blockSize_ = 512;
    }
    if (memoKind_ != DictMemoKind::None && (blockSize_ == 0 || blockSize_ > kMaxBlockSize)) {
        memo_.close();
        memoPath_.clear();
        memoKind_ = DictMemoKind::None;
        blockSize_ = 0;
    }
    makePlan();
    return DictionaryError::None;
}

void DictionaryTable::close() {
    table_.close();
    memo_.close();
    memoPath_.clear();
    memoKind_ = DictMemoKind::None;
    blockSize_ = 0;
    recordCount_ = 0;
    held_ = 0;
    plan_ = ReadPlan{};
}

void DictionaryTable::makePlan() {
    // A column reaching past the record is read as not there.
    const auto usable = [this](DictColumn column) {
        const Column c = columns_[static_cast<std::size_t>(column)];
        return c.width > 0 && c.offset + c.width <= static_cast<int>(recordLength_) ? c : Column{};
    };
    plan_.fieldName = usable(DictColumn::FieldName);
    plan_.comment = usable(DictColumn::Comment);
    plan_.alias = usable(DictColumn::TableAlias);
    plan_.formula = memoKind_ == DictMemoKind::None ? Column{} : usable(DictColumn::Formula);
    plan_.extended = usable(DictColumn::Extended);
    plan_.fieldHide = usable(DictColumn::FieldHide);
    plan_.filterHide = usable(DictColumn::FilterHide);
    plan_.instHide = usable(DictColumn::InstHide);
    plan_.fieldType = usable(DictColumn::FieldType);
    plan_.formDisplay = usable(DictColumn::FormDisplay);
    plan_.alignDisplay = usable(DictColumn::AlignDisplay);
    plan_.sizeDisplay = usable(DictColumn::SizeDisplay);
    plan_.decimalsDisplay = usable(DictColumn::DecimalsDisplay);
    plan_.security = usable(DictColumn::Security);
}

std::size_t DictionaryTable::textRoom() const {
    return static_cast<std::size_t>(std::min(plan_.fieldName.width, 11) + plan_.comment.width + plan_.alias.width);
}

std::optional<DictionaryRecord> DictionaryTable::readRecord(std::uint32_t number) {
    if (!table_.isOpen() || number == 0 || number > recordCount_) return std::nullopt;
    const std::int64_t at = static_cast<std::int64_t>(headerLength_) +
                            static_cast<std::int64_t>(recordLength_) * static_cast<std::int64_t>(number - 1);
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* record = nullptr;
    if (at + recordLength_ <= static_cast<std::int64_t>(held_)) {
        record = records_.get() + at;
    } else {
        bytes.resize(recordLength_);
        if (!readAt(table_, at, bytes.data(), bytes.size())) return std::nullopt;
        record = bytes.data();
    }
    DictionaryRecord r;
    recordTexts_.clear();
    recordTexts_.reserve(textRoom());
    decode(record, r, recordTexts_);
    return r;
}

void DictionaryTable::readRecords(const std::vector<std::uint32_t>& numbers, std::span<DictionaryRecord* const> into,
                                  std::string& texts) {
    for (DictionaryRecord* r : into) r->deleted = true;
    if (!table_.isOpen()) return;
    // The texts are appended within room made at once (no text moves).
    texts.reserve(texts.size() + numbers.size() * textRoom());
    // The records in file order: each record number with its place in the
    // request below it, sorted at once (a request in file order already,
    // as a table's fields often are, needs no sort).
    std::vector<std::uint64_t> order(numbers.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = (std::uint64_t{numbers[i]} << 32) | i;
    if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());
    const auto numberAt = [&order](std::size_t k) { return static_cast<std::uint32_t>(order[k] >> 32); };
    const auto placeAt = [&order](std::size_t k) { return static_cast<std::size_t>(order[k] & 0xFFFFFFFFu); };
    const auto offsetOf = [&](std::uint32_t n) {
        return static_cast<std::int64_t>(headerLength_) +
               static_cast<std::int64_t>(recordLength_) * static_cast<std::int64_t>(n - 1);
    };
    for (std::size_t i = 0; i < order.size();) {
        const std::uint32_t firstNumber = numberAt(i);
        if (firstNumber == 0 || firstNumber > recordCount_) {
            ++i;
            continue;
        }
        // The run of records that fit in one block from this one.
        const std::int64_t start = offsetOf(firstNumber);
        std::size_t j = i;
        std::uint32_t lastNumber = firstNumber;
        while (j < order.size() && numberAt(j) <= recordCount_ &&
               offsetOf(numberAt(j)) + recordLength_ - start <= kRecordBlock) {
            lastNumber = numberAt(j);
            ++j;
        }
        const auto size = static_cast<std::size_t>(offsetOf(lastNumber) + recordLength_ - start);
        const std::uint8_t* block = nullptr;
        if (start + static_cast<std::int64_t>(size) <= static_cast<std::int64_t>(held_)) {
            block = records_.get() + start;
        } else {
            // What the buffer holds is read over.
            held_ = 0;
            if (size > recordsRoom_) {
                // Read over at once, never cleared first.
                records_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
                recordsRoom_ = size;
            }
            if (readAt(table_, start, records_.get(), size)) block = records_.get();
        }
        if (block) {
            // A block made mostly of the records wanted is tested for
            // ASCII at once rather than record by record.
            const bool ascii = toAnsi_ && size <= 2 * (j - i) * recordLength_ &&
                               codepage::isAscii(reinterpret_cast<const char*>(block), size);
            for (std::size_t k = i; k < j; ++k) {
                const auto at = static_cast<std::size_t>(offsetOf(numberAt(k)) - start);
                decode(block + at, *into[placeAt(k)], texts, ascii);
            }
        }
        i = j;
    }
}

void DictionaryTable::decode(const std::uint8_t* bytes, DictionaryRecord& r, std::string& texts, bool ascii) const {
    // The columns come from the plan made with the header (each lies within
    // the record), and only what is kept as text is copied: a record is
    // decoded for every field of a table opened, so the flags and numbers
    // are read where they lie. Every page keeps ASCII as it is: a record
    // without a byte above 0x7F needs no conversion at all.
    const char* const record = reinterpret_cast<const char*>(bytes);
    const unsigned char* const toAnsi =
        toAnsi_ && !ascii && !codepage::isAscii(record, recordLength_) ? toAnsi_ : nullptr;
    // Trailing blanks and NULs go first: they are the same in the OEM and
    // ANSI pages, and no other character becomes one.
    const auto trimmed = [record](const Column& c) {
        const char* p = record + c.offset;
        return std::string_view(p, TrimmedLength(p, static_cast<std::size_t>(c.width)));
    };
    // A text appended to the texts (within the room made for them, so it
    // stays where it is), converted there.
    const auto keep = [&texts, toAnsi](std::string_view raw) {
        if (raw.empty()) return std::string_view();
        const std::size_t at = texts.size();
        texts.append(raw);
        char* out = texts.data() + at;
        if (toAnsi) codepage::convertWithTable(toAnsi, out, raw.size());
        return std::string_view(out, raw.size());
    };
    // The first character of a column that is not all blanks and NULs.
    const auto letter = [bytes, toAnsi](const Column& c) {
        const std::uint8_t* p = bytes + c.offset;
        if (c.width == 0) return '\0';
        if (p[0] == ' ' || p[0] == 0) {
            int i = 1;
            while (i < c.width && (p[i] == ' ' || p[i] == 0)) ++i;
            if (i == c.width) return '\0';
        }
        return static_cast<char>(codepage::toUpper(toAnsi ? toAnsi[p[0]] : p[0]));
    };
    const auto flag = [&letter](const Column& c) {
        const char first = letter(c);
        return first == 'T' || first == 'Y';
    };
    // Blanks and NULs are passed over by the number's reading as any
    // character but digits and signs; some OEM characters become '+' or
    // '-' in the ANSI page, so such a column is read converted.
    const auto number = [record, toAnsi](const Column& c) {
        const char* p = record + c.offset;
        // Digits and blanks, the usual stored form, are read at once (nine
        // digits stay below the limit); any other character goes the
        // general way.
        if (!toAnsi && c.width <= 9) {
            std::int32_t value = 0;
            int i = 0;
            for (; i < c.width; ++i) {
                const unsigned digit = static_cast<unsigned char>(p[i]) - unsigned{'0'};
                if (digit < 10)
                    value = value * 10 + static_cast<std::int32_t>(digit);
                else if (p[i] != ' ')
                    break;
            }
            if (i == c.width) return value;
        }
        const std::string_view s(p, static_cast<std::size_t>(c.width));
        if (!toAnsi || codepage::isAscii(s.data(), s.size())) return ParseNumber(s);
        std::array<char, 256> converted{};
        std::memcpy(converted.data(), s.data(), s.size());
        codepage::convertWithTable(toAnsi, converted.data(), s.size());
        return ParseNumber(std::string_view(converted.data(), s.size()));
    };
    const ReadPlan& plan = plan_;
    r.deleted = bytes[0] == '*';
    r.fieldName = keep(trimmed(plan.fieldName).substr(0, 11));
    r.comment = keep(trimmed(plan.comment));
    r.extended = flag(plan.extended);
    r.fieldHide = flag(plan.fieldHide);
    r.filterHide = flag(plan.filterHide);
    r.instHide = flag(plan.instHide);
    r.fieldType = letter(plan.fieldType);
    r.formDisplay = letter(plan.formDisplay);
    r.alignDisplay = letter(plan.alignDisplay);
    // Columns a dictionary lacks cost no call.
    r.sizeDisplay = plan.sizeDisplay.width > 0 ? number(plan.sizeDisplay) : 0;
    r.decimalsDisplay = plan.decimalsDisplay.width > 0 ? number(plan.decimalsDisplay) : 0;
    r.security = plan.security.width > 0 ? number(plan.security) : 0;
    if (plan.alias.width > 0) {
        const std::string_view alias = trimmed(plan.alias);
        r.alias = keep(alias.substr(0, alias.find(' ')));
    }
    r.formulaBlock = 0;
    if (plan.formula.width > 0) {
        const std::uint8_t* p = bytes + plan.formula.offset;
        // A four-byte column holds the block number in binary; the wider
        // dBASE memo column holds it as digits.
        if (plan.formula.width == 4) {
            r.formulaBlock = le32(p);
        } else {
            std::uint64_t n = 0;
            for (int i = 0; i < plan.formula.width; ++i)
                if (p[i] >= '0' && p[i] <= '9') n = std::min<std::uint64_t>(n * 10 + (p[i] - '0'), 0xFFFFFFFFu);
            r.formulaBlock = static_cast<std::uint32_t>(n);
        }
    }
}

std::string DictionaryTable::readFormula(std::uint32_t block) {
    std::string out;
    if (memoKind_ == DictMemoKind::None || block == 0 || blockSize_ == 0) return out;
    std::int64_t at = static_cast<std::int64_t>(block) * blockSize_;
    const std::int64_t fileLength = memo_.openedStamp().size;
    // Headed blocks begin with 0 or 0xFFFF; others are read plainly to 0x1A.
    std::uint8_t head[8];
    if (!readAt(memo_, at, head, sizeof head)) return out;
    std::int64_t end = fileLength;
    std::int64_t next = -1;
    const std::uint16_t first = le16(head);
    if (first == 0 || first == 0xFFFF) {
        if (memoKind_ == DictMemoKind::FoxPro) {
            end = at + 8 + be32(head + 4);
        } else {
            end = at + le32(head + 4);
            next = first == 0xFFFF ? -1 : first;
        }
        at += 8;
    }
    if (fileLength >= 0) end = std::min(end, fileLength);
    std::vector<std::uint8_t> chunk(512);
    const unsigned char* oem = toAnsi_;
    for (int guard = 0; out.size() < kMaxFormula && guard < 4096; ++guard) {
        if (at >= end) {
            // dBASE IV text may go on in its linked block.
            if (next <= 0) break;
            at = next * static_cast<std::int64_t>(blockSize_) + 8;
            end = fileLength >= 0 ? std::min(at - 8 + static_cast<std::int64_t>(blockSize_), fileLength)
                                  : at - 8 + static_cast<std::int64_t>(blockSize_);
            next = -1;
            continue;
        }
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(end - at, 512));
        if (!readAt(memo_, at, chunk.data(), want)) break;
        at += static_cast<std::int64_t>(want);
        for (std::size_t i = 0; i < want && out.size() < kMaxFormula; ++i) {
            const std::uint8_t c = chunk[i];
            if (c == 0x1A) return out;
            if (c < 32 || c == 141) continue;
            out += static_cast<char>(oem ? oem[c] : c);
        }
    }
    return out;
}

namespace {

std::string keyPart(std::string_view value, int width, bool upper) {
    const auto w = static_cast<std::size_t>(width);
    std::string s(value.substr(0, w));
    if (upper) s = codepage::upper(s);
    s.resize(w, ' ');
    return s;
}

}  // namespace

DictionaryKeys DictionaryTable::keys() const {
    return {width(DictColumn::Owner), width(DictColumn::TableName), width(DictColumn::FieldName),
            width(DictColumn::DataSource)};
}

std::string DictionaryKeys::fieldKeyPrefix(std::string_view ownerName, std::string_view tableName) const {
    return keyPart(ownerName, owner, false) + keyPart(tableName, table, true);
}

std::string DictionaryKeys::fieldKey(std::string_view ownerName, std::string_view tableName,
                                     std::string_view fieldName) const {
    return fieldKeyPrefix(ownerName, tableName) + keyPart(fieldName, field, true) + keyPart({}, source, true);
}

std::string DictionaryKeys::calcKey(std::string_view ownerName, std::string_view tableName) const {
    return "C" + keyPart(ownerName, owner, false) + keyPart(tableName, table, true) + keyPart({}, source, true);
}

std::string DictionaryKeys::aliasKey(std::string_view tableName, std::string_view ownerName) const {
    return keyPart(tableName, table, true) + keyPart(ownerName, owner, false) + keyPart({}, source, true);
}

std::string DictionaryTableName(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string_view::npos) cut = path.find_last_of(':');
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::uint32_t DictionaryPicture(std::uint32_t picture, char fieldType, char letter) {
    if (fieldType == 'N') {
        std::uint32_t low = picture & 0xF;
        switch (letter) {
        case 'C': low = 7; break;
        case 'D': low = 6; break;
        case 'F': low = 5; break;
        case 'G': low = 2; break;
        case 'P': low = 4; break;
        case 'S': low = 1; break;
        default: break;
        }
        return (picture & ~0xFu) | low;
    }
    if (fieldType == 'D') {
        std::uint32_t code = 0;
        switch (letter) {
        case 'A': code = 0xA000; break;
        case 'B': code = 0x9000; break;
        case 'C': code = 0x1010; break;
        case 'D': code = 0x1000; break;
        case 'E': code = 0x2010; break;
        case 'F': code = 0x2000; break;
        case 'G': code = 0x116; break;
        case 'H':
        case 'R': code = 0x1; break;
        case 'I':
        case 'S': code = 0x11; break;
        case 'J': code = 0x117; break;
        case 'K': code = 0x118; break;
        case 'L': code = 0x109; break;
        case 'M': code = 0x10A; break;
        case 'N': code = 0x8000; break;
        case 'O': code = 0x6000; break;
        case 'P': code = 0x7000; break;
        case 'Q': code = 0x5000; break;
        case 'T': code = 0x4; break;
        default: return picture;
        }
        return (picture & ~0xF0FFu) | code;
    }
    return picture;
}

void ApplyDictionaryDisplay(FieldEntry& entry, const DictionaryRecord& record) {
    entry.dictDisplayWidth = record.sizeDisplay;
    if (record.alignDisplay == 'C' || record.alignDisplay == 'L' || record.alignDisplay == 'R')
        entry.dictAlignment = record.alignDisplay;
    if (record.fieldType == 'D') {
        entry.dictPicture = DictionaryPicture(entry.picture, 'D', record.formDisplay);
    } else if (record.fieldType == 'N') {
        entry.dictDecimals = static_cast<std::uint8_t>(std::clamp(record.decimalsDisplay + 1, 0, 255));
        entry.dictPicture = DictionaryPicture(entry.picture, 'N', record.formDisplay);
    }
}

}  // namespace kz
