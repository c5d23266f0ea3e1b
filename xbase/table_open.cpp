// Opening a table into a table slot: the header, the field descriptors (as
// field-list entries), the memo file, the alias; and the services around
// open files (the open-file budget, reopening files closed for it, file
// names and aliases).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <strings.h>
#include <system_error>

#include "model/composite.h"
#include "platform/codepage/codepage.h"
#include "platform/strings/string_table.h"
#include "xbase/file_names.h"
#include "xbase/index/index_bytes.h"
#include "xbase/index/index_engine.h"

namespace kz {

namespace fs = std::filesystem;
using index_bytes::le16;
using index_bytes::le32;

std::string resolveFileCase(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    fs::path p(path);
    fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::string want = p.filename().string();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() == want.size() && strcasecmp(name.c_str(), want.c_str()) == 0)
            return p.has_parent_path() ? (dir / name).string() : name;
    }
    return path;
}

bool fileExistsAnyCase(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(resolveFileCase(path), ec);
}

namespace {

std::size_t lastSeparator(const std::string& path) { return path.find_last_of("\\:/"); }

// Closes a slot's table and memo files, keeping the count of open files.
void closeSlotFiles(TableSlot& t, std::int32_t& openFileCount) {
    if (t.dataFile.isOpen()) {
        t.dataFile.close();
        --openFileCount;
    }
    if (t.memoFile.isOpen()) {
        t.memoFile.close();
        --openFileCount;
    }
}

}  // namespace

// ---------------------------------------------------------------- slots

int CKzComposite::AddTableSlot() {
    for (int i = 0; i < kMaxTables; ++i) {
        if (tables[i]) continue;
        tables[i].reset(new (std::nothrow) TableSlot());
        if (!tables[i]) return -1;
        ++tableCount;
        return i;
    }
    return -1;
}

void CKzComposite::FreeTableSlot(int slot) {
    TableSlot* t = Slot(slot);
    if (!t) return;
    CloseSlotIndex(*t);
    closeSlotFiles(*t, openFileCount);
    if (errorTable == t) errorTable = nullptr;
    for (auto& other : tables) {
        if (!other || other.get() == t) continue;
        if (other->firstChild == t) other->firstChild = nullptr;
        if (other->parent == t) other->parent = nullptr;
        if (other->nextSibling == t) other->nextSibling = nullptr;
        if (other->previousSibling == t) other->previousSibling = nullptr;
    }
    tables[slot].reset();
    --tableCount;
}

int CKzComposite::SlotIndex(const TableSlot* slot) const {
    for (int i = 0; i < kMaxTables; ++i)
        if (tables[i].get() == slot) return i;
    return -1;
}

// ---------------------------------------------------------------- file names

void CKzComposite::ReplaceFileExtension(std::string& path, std::string_view extension) {
    std::size_t dot = path.rfind('.');
    std::size_t sep = lastSeparator(path);
    if (dot != std::string::npos && (sep == std::string::npos || sep < dot)) path.erase(dot);
    path.append(extension);
}

bool CKzComposite::FileWithExtensionExists(const std::string& path, std::string_view extension) {
    std::string p = path;
    ReplaceFileExtension(p, extension);
    return fileExistsAnyCase(p);
}

void CKzComposite::MakeAliasIdentifier(std::string& text) {
    std::size_t first = 0;
    while (first < text.size() && !codepage::isAlpha(static_cast<unsigned char>(text[first]))) ++first;
    if (first == text.size()) {
        auto t = stringTableText(594);
        text = t ? std::string(*t) : std::string("KZFILE");
        return;
    }
    text.erase(0, first);
    for (char& c : text)
        if (!codepage::isAlnum(static_cast<unsigned char>(c))) c = '_';
}

void CKzComposite::MakeDefaultAlias(const std::string& path, std::string& alias) const {
    std::size_t sep = lastSeparator(path);
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    if (auto dict = dictionary->lookupTableAlias(name)) {
        alias = *dict;
        return;
    }
    if (name.size() > 8) name.resize(8);
    if (auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    MakeAliasIdentifier(name);
    alias = name;
}

std::string CKzComposite::GetBaseFileName(const std::string& path) {
    std::size_t sep = path.find_last_of(":\\/");
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    name = codepage::upper(name);
    static const char* const kExts[] = {".DBF", ".NDX", ".NTX", ".IDX", ".MDX", ".CDX"};
    for (const char* ext : kExts) {
        std::size_t n = std::strlen(ext);
        if (name.size() >= n && name.compare(name.size() - n, n, ext) == 0) {
            name.resize(name.size() - n);
            break;
        }
    }
    return name;
}

// ---------------------------------------------------------------- open-file budget

int CKzComposite::CloseMostRecentFile() {
    if (!settings.allowW) return 1;
    TableSlot* best = nullptr;
    bool bestIsData = false;
    std::uint32_t bestStamp = 0;
    for (auto& t : tables) {
        if (!t) continue;
        bool d = t->dataFile.isOpen(), m = t->memoFile.isOpen();
        if (!d && !m) continue;
        bool offerData;
        if (d && m)
            offerData = t->dataUseStamp > t->memoUseStamp;
        else
            offerData = d;
        std::uint32_t stamp = offerData ? t->dataUseStamp : t->memoUseStamp;
        if (!best || stamp > bestStamp) {
            best = t.get();
            bestIsData = offerData;
            bestStamp = stamp;
        }
    }
    if (!best) {
        lastError = kEngNoFileHandle;
        return kEngNoFileHandle;
    }
    if (bestIsData) {
        best->dataFile.close();
        best->readAhead.clear();
    } else {
        best->memoFile.close();
    }
    --openFileCount;
    return 0;
}

int CKzComposite::ReopenDataFile(TableSlot& slot) {
    if (slot.dataFile.isOpen()) return 0;
    if (openFileCount >= maxOpenFiles && CloseMostRecentFile() != 0) return 1;
    if (!slot.dataFile.openRead(resolveFileCase(slot.path))) {
        lastError = kEngNoFileHandle;
        return kEngNoFileHandle;
    }
    ++openFileCount;
    slot.dataUseStamp = useCounter++;
    slot.readAhead.clear();
    return 0;
}

std::string CKzComposite::MemoPathOf(const TableSlot& slot) const {
    std::string p = slot.path;
    const char* ext = ".DBT";
    if (slot.fileFlags & kSfMemoFpt)
        ext = ".FPT";
    else if (slot.fileFlags & kSfMemoSmt)
        ext = ".SMT";
    else if (slot.fileFlags & kSfMemoDbv)
        ext = ".DBV";
    ReplaceFileExtension(p, ext);
    return resolveFileCase(p);
}

int CKzComposite::ReopenMemoFile(TableSlot& slot) {
    if (slot.memoFile.isOpen()) return 0;
    if (openFileCount >= maxOpenFiles && CloseMostRecentFile() != 0) return 1;
    if (!slot.memoFile.openRead(MemoPathOf(slot))) {
        lastError = kEngNoFileHandle;
        return kEngNoFileHandle;
    }
    ++openFileCount;
    slot.memoUseStamp = useCounter++;
    slot.memoFileLength = slot.memoFile.length();
    return 0;
}

int CKzComposite::ReleaseFileHandles(int count) {
    int wanted = count < 0 ? -count : count;
    if (!settings.allowW || openFileCount < wanted) return 1;
    // Table and memo files first for a positive count, index files first
    // for a negative one.
    int closed = 0;
    const std::int32_t errorBefore = lastError;
    auto closeTables = [&] {
        while (closed < wanted && CloseMostRecentFile() == 0) ++closed;
    };
    auto closeIndexes = [&] {
        for (auto& t : tables) {
            if (closed >= wanted) break;
            if (t && t->index) {
                CloseSlotIndex(*t);
                ++closed;
            }
        }
    };
    if (count > 0) {
        closeTables();
        closeIndexes();
    } else {
        closeIndexes();
        closeTables();
    }
    lastError = errorBefore;
    return 0;
}

// ---------------------------------------------------------------- mfopen

void CKzComposite::CloseTableFiles(bool freeSlot) {
    TableSlot* t = Slot(openingSlot);
    if (t) {
        closeSlotFiles(*t, openFileCount);
        t->readAhead.clear();
    }
    // Every field entry this open made goes again (they are at the end).
    while (fields.size() > fieldsBeforeOpen_) DeleteFieldEntry(fields.back().get(), 1);
    firstNewField = nullptr;
    if (freeSlot && t) FreeTableSlot(openingSlot);
}

int CKzComposite::openFailure(int code, bool newSlot) {
    if (const TableSlot* t = Slot(openingSlot)) {
        std::size_t sep = lastSeparator(t->path);
        failedOpenName = sep == std::string::npos ? t->path : t->path.substr(sep + 1);
    }
    CloseTableFiles(newSlot);
    openingSlot = -1;
    return code;
}

int CKzComposite::mfopen(std::string& path, int& slotIndex, bool newSlot, const char* alias) {
    int tableLimit = std::min(maxOpenFiles - 1, kMaxTables);
    if (newSlot ? tableCount >= tableLimit : tableCount - 1 >= tableLimit) return kEngNoFileHandles;
    if (openFileCount >= maxOpenFiles && CloseMostRecentFile() != 0) return kEngNoFileHandles;

    int idx = newSlot ? AddTableSlot() : slotIndex;
    if (idx < 0) return kEngNoMemory;
    TableSlot* slot = Slot(idx);
    if (!slot) return kEngInternalSetup;
    openingSlot = idx;
    failedOpenName.clear();
    firstNewField = nullptr;
    fieldsBeforeOpen_ = fields.size();
    if (!newSlot) {
        // A reopened slot starts from a clean file state but keeps its relation.
        closeSlotFiles(*slot, openFileCount);
        slot->readAhead.clear();
    }

    if (container->inUse()) {
        if (container->opensByTableName()) {
            slot->containerName = container->currentTableName();
            auto p = container->pathOfTable(slot->containerName);
            if (!p) return openFailure(kEngCannotOpenTable, newSlot);
            path = *p;
        } else {
            slot->containerName = container->tableNameOfPath(path);
        }
    } else {
        slot->containerName.clear();
    }

    slot->path = path;
    if (idx == 0 && host.setMasterTablePath) host.setMasterTablePath(path);

    if (!slot->dataFile.openRead(resolveFileCase(path))) return openFailure(kEngCannotOpenTable, newSlot);
    ++openFileCount;
    slot->dataUseStamp = useCounter++;

    int rc = readHeaderAndFields(*slot, idx);
    if (rc != 0) return openFailure(rc, newSlot);

    if (idx == 0) {
        MakeDefaultAlias(slot->path, slot->alias);
    } else if (alias) {
        slot->alias = alias;
        if (slot->alias.size() > 8) slot->alias.resize(8);
    }

    dictionary->loadTableDictionary(*this, firstNewField, slot->alias, idx);
    if (!firstNewField) return openFailure(kEngNoSupportedFields, newSlot);

    bool hasMemo = false;
    for (FieldEntry* f = firstNewField; f; f = f->next)
        if (f->tableSlot == idx && f->isMemo()) hasMemo = true;
    if (hasMemo) {
        rc = openMemoFile(*slot);
        if (rc != 0) return openFailure(rc, newSlot);
    }
    for (FieldEntry* f = firstNewField; f; f = f->next)
        if (f->tableSlot == idx && f->auxWord == idx) f->auxWord = 0;
    slotIndex = idx;
    openingSlot = -1;
    return 0;
}

int CKzComposite::readHeaderAndFields(TableSlot& slot, int idx) {
    std::uint8_t head[32];
    if (!slot.dataFile.seek(0) || zread(slot.dataFile, head, 32) != 32) return kEngNotDatabase;
    // dBASE II tables have another header layout altogether.
    if (head[0] == 0x02) return kEngNotDatabase;
    slot.versionByte = head[0];
    slot.level7 = head[0] == 0x04 || head[0] == 0x8C;
    if (head[15] != 0) return kEngEncrypted;
    slot.recordCount = le32(head + 4);
    slot.headerLength = le16(head + 8);
    slot.recordLength = le16(head + 10);
    slot.fileFlags &= ~static_cast<std::uint32_t>(kSfMemoKindMask);
    slot.visualFoxPro = IsVisualFoxProTable(head[0]);
    slot.nullFlagsLength = 0;
    slot.nullFlagsOffset = 0;
    slot.readAhead.clear();
    slot.lastRecordRead = 0;

    const std::uint32_t descStart = slot.level7 ? 68 : 32;
    const std::uint32_t descSize = slot.level7 ? 48 : 32;
    // The header must hold at least the descriptor terminator, and a record
    // at least its deletion flag; anything else is not a table we can read.
    if (slot.headerLength < descStart + 1 || slot.recordLength < 1) return kEngNotDatabase;

    std::vector<std::uint8_t> desc(slot.headerLength - descStart);
    if (!slot.dataFile.seek(descStart)) return kEngNotDatabase;
    std::int64_t got = zread(slot.dataFile, desc.data(), desc.size());
    if (got < 0) return kEngNotDatabase;
    desc.resize(static_cast<std::size_t>(got));

    bool twoByte = settings.twoByteCharWidths();
    if (!twoByte && !slot.level7) {
        // Writers of character fields longer than 255 bytes keep the high
        // byte of the length in the decimal count. When only that reading
        // makes the fields fill the record exactly, the table is read so,
        // whatever the setting says: the other reading would take every
        // later field from the wrong bytes.
        std::uint32_t oneByte = 1, twoBytes = 1;
        bool anyHigh = false;
        for (std::size_t pos = 0; pos + descSize <= desc.size() && desc[pos] != 0x0D; pos += descSize) {
            const std::uint8_t* d = desc.data() + pos;
            oneByte += d[16];
            bool charField = d[11] == 'C';
            twoBytes += charField ? le16(d + 16) : d[16];
            if (charField && d[17] != 0) anyHigh = true;
        }
        if (anyHigh && oneByte != slot.recordLength && twoBytes == slot.recordLength) twoByte = true;
    }
    const bool ansi = dbCharsAnsi != 0;
    std::uint32_t offset = 1;
    int nullCount = 0;
    int fieldNumber = 0;
    for (std::size_t pos = 0; pos < desc.size() && desc[pos] != 0x0D; pos += descSize, ++fieldNumber) {
        if (pos + descSize > desc.size()) {
            // The header length ends inside a descriptor: the header cannot
            // hold the fields it describes. (One byte left is the place of
            // the terminator, which some writers fill with another byte.)
            if (desc.size() - pos > 1 && desc[pos] != 0) return kEngNotDatabase;
            break;
        }
        const std::uint8_t* d = desc.data() + pos;
        std::string name;
        char type;
        std::uint32_t length;
        std::uint8_t decimals;
        std::uint8_t vfpFlags = 0;
        if (slot.level7) {
            name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 32));
            type = static_cast<char>(d[32]);
            length = d[33];
            decimals = d[34];
        } else {
            name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 10));
            type = static_cast<char>(d[11]);
            length = d[16];
            decimals = d[17];
            vfpFlags = d[18];
            if (type == 'C' && twoByte) {
                length = le16(d + 16);
                decimals = 0;
            }
        }
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (!ansi) name = codepage::oemToAnsi(oemCodePage, name);

        const std::uint32_t fieldOffset = offset;
        offset += length;
        // Field lengths that run past the record would make every decode
        // read beyond it.
        if (offset > slot.recordLength) return kEngNotDatabase;

        // Null-flag bits: each variable-length field, then each nullable
        // field, takes the next bit in field order.
        int varBit = 0, nullBit = 0;
        if (slot.visualFoxPro && type != '0') {
            if (type == 'V' || type == 'Q') varBit = ++nullCount;
            if (vfpFlags & 0x02) nullBit = ++nullCount;
        }

        if (slot.level7 && type == 'I') type = '+';
        std::uint32_t flags = 0;
        bool entry = true;
        int width = static_cast<int>(length);
        bool numericRule = false;
        std::uint32_t picture = 0x11, format2 = 0;
        switch (type) {
        case 'C':
        case 'V':
        case 'Q': flags = 0; break;
        case 'M':
            flags = kFfMemo;
            picture = settings.memoWrap ? 0x140 : 0x11;
            break;
        case 'L': flags = kFfLogical; break;
        case 'D':
            flags = kFfDate;
            picture = 0xA100;
            break;
        case 'T':
            flags = kFfDateTime;
            picture = 0xA100;
            format2 = 0x8030;
            break;
        case 'N':
        case 'F':
            flags = kFfNumeric;
            picture = 0x3005;
            numericRule = true;
            break;
        case 'B':
            if (slot.visualFoxPro) {
                flags = kFfNumeric;
                picture = 0x3005;
                numericRule = true;
                width = 20;
            } else
                entry = false;  // a binary memo
            break;
        case 'Y':
            flags = kFfNumeric;
            picture = 0x3006;
            numericRule = true;
            break;
        case 'I':
        case '+':
            flags = kFfNumeric;
            picture = 0x3005;
            break;
        case 'O':
            if (slot.level7) {
                flags = kFfNumeric;
                picture = 0x3001;
            } else if (!settings.ignoreU)
                return kEngUnknownFieldType;
            else
                entry = false;
            break;
        case '@':
            if (slot.level7) {
                flags = kFfDateTime;
                picture = 0xA100;
                format2 = 0x8030;
            } else if (!settings.ignoreU)
                return kEngUnknownFieldType;
            else
                entry = false;
            break;
        case '0':
            if (slot.visualFoxPro) {
                slot.nullFlagsOffset = static_cast<std::int32_t>(fieldOffset);
                slot.nullFlagsLength = static_cast<std::int32_t>(length);
                entry = false;
            } else if (!settings.ignoreU && !slot.level7) {
                return kEngUnknownFieldType;
            } else {
                entry = false;
            }
            break;
        case 'G':
        case 'P':
        case 'W': entry = false; break;
        default:
            if (!settings.ignoreU && !slot.level7) return kEngUnknownFieldType;
            entry = false;
        }

        int dispWidth = width;
        int dec = 0;
        if (numericRule) {
            int w = width;
            if (decimals != 0 && type != 'B') --w;
            int intPart = w - decimals;
            if (intPart < 0) return kEngUnknownFieldType;
            if (intPart > 20) intPart = 20;
            dec = type == 'Y' ? 2 : decimals;
            dec = std::min(dec, 20 - intPart);
            dispWidth = intPart + dec;
        } else if (type == 'I' || type == '+') {
            dispWidth = 6;
        } else if (type == 'O') {
            dispWidth = 8;
            dec = 6;
        }
        if (!entry) continue;

        FieldEntry* f = AddFieldEntry();
        if (!f) return kEngNoMemory;
        if (!firstNewField) firstNewField = f;
        f->tableSlot = static_cast<std::uint8_t>(idx);
        f->auxWord = idx;
        f->fieldFlags = flags | kFfUsed;
        f->typeLetter = type;
        f->recordOffset = static_cast<std::int32_t>(fieldOffset);
        f->width = static_cast<std::int32_t>(length);
        f->storedDecimals = decimals;
        f->nullBit = nullBit;
        f->varLengthBit = varBit;
        f->picture = picture;
        f->format2 = format2;
        f->decimals = static_cast<std::uint8_t>(dec);
        if (container->inUse()) {
            auto cn = container->fieldName(slot.containerName, fieldNumber);
            name = cn ? *cn : std::string("DUMMY");
        }
        if (name.size() > 32) name.resize(32);
        f->name = name;
        auto setWidth = [&](int chars, bool reportUnit) {
            if (host.setCharFieldWidth)
                host.setCharFieldWidth(*f, chars, reportUnit);
            else
                f->displayWidth = std::min(chars, 254);
        };
        if (flags == 0) {
            bool longText = static_cast<int>(length) > settings.longCharLimit;
            if (longText && settings.longCharWrap) f->picture = 0x140;
            if (longText)
                setWidth(settings.longCharLimit, settings.longCharWrap);
            else
                setWidth(static_cast<int>(length), false);
        } else if (flags == kFfMemo) {
            setWidth(settings.memoLimit, settings.memoWrap);
        } else if (flags == kFfLogical) {
            f->displayWidth = settings.logicalDisplayWidth;
        } else {
            f->displayWidth = dispWidth;
        }
    }
    return 0;
}

}  // namespace kz
