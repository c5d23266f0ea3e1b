// Opening a table into a table slot: the header, the field descriptors (as
// field-list entries), the memo file, the alias; and the services around
// open files (the open-file budget, reopening files closed for it).
#include <algorithm>
#include <cstring>
#include <new>

#include "model/table_code_page.h"
#include "platform/codepage/codepage.h"
#include "xbase/file_names.h"
#include "xbase/index/index_bytes.h"
#include "xbase/xbase_tables.h"

namespace kz {

using index_bytes::le16;
using index_bytes::le32;

namespace {

// The colon counts as a separator too, so openFailure reports "C:CUST.DBF" as "CUST.DBF". Without
// a separator the result is npos.
std::size_t lastSeparator(const std::string& path) { return path.find_last_of("\\:/"); }

}  // namespace

bool XbaseTables::FileWithExtensionExists(const std::string& path, std::string_view extension) {
    std::string p = path;
    CKzComposite::ReplaceFileExtension(p, extension);
    return fileExistsAnyCase(p);
}

// ---------------------------------------------------------------- open-file budget

EngineError XbaseTables::CloseMostRecentFile() {
    // Without this setting no file is closed behind the caller's back, so each open that has
    // reached the budget fails.
    if (!model_.settings.allowW) return EngineError::NoFileHandle;
    XbaseTableFiles* best = nullptr;
    bool bestIsData = false;
    std::uint32_t bestStamp = 0;
    // Each slot offers at most one file, and the one with the highest use stamp over all slots is
    // closed. Index files are not candidates here; only ReleaseFileHandles closes those.
    for (int i = 0; i < kMaxTables; ++i) {
        if (!model_.Slot(i)) continue;
        XbaseTableFiles& t = files_[static_cast<std::size_t>(i)];
        bool d = t.dataFile.isOpen(), m = t.memoFile.isOpen();
        if (!d && !m) continue;
        bool offerData;
        // With both files open the later stamp wins: data 12 and memo 15 offer the memo with stamp
        // 15. Equal stamps offer the memo.
        if (d && m)
            offerData = t.dataUseStamp > t.memoUseStamp;
        else
            offerData = d;
        std::uint32_t stamp = offerData ? t.dataUseStamp : t.memoUseStamp;
        if (!best || stamp > bestStamp) {
            best = &t;
            bestIsData = offerData;
            bestStamp = stamp;
        }
    }
    if (!best) {
        model_.engine.lastError = EngineError::NoFileHandle;
        return EngineError::NoFileHandle;
    }
    if (bestIsData) {
        best->dataFile.close();
        // The block held belongs to the file just closed, so the next read must fetch its records
        // again.
        best->readAhead.clear();
    } else {
        best->memoFile.close();
    }
    --openFileCount_;
    return EngineError::Ok;
}

// Brings back a data file closed for the budget, and does nothing if it is open. The header is not
// read again: lengths, offsets and record count stay as readHeaderAndFields left them.
EngineError XbaseTables::ReopenDataFile(TableSlot& slot) {
    XbaseTableFiles& f = files(slot);
    if (f.dataFile.isOpen()) return EngineError::Ok;
    if (openFileCount_ >= model_.engine.maxOpenFiles && CloseMostRecentFile() != EngineError::Ok)
        return EngineError::NoFileHandle;
    if (!f.dataFile.openRead(resolveFileCase(slot.path))) {
        model_.engine.lastError = EngineError::NoFileHandle;
        return EngineError::NoFileHandle;
    }
    ++openFileCount_;
    // The fresh stamp makes this the newest file, and so the first one CloseMostRecentFile would
    // pick until a later stamp is given.
    f.dataUseStamp = useCounter_++;
    f.readAhead.clear();
    return EngineError::Ok;
}

// The memo's extension follows from the slot's memo kind bits, tested in the order FPT, SMT, DBV.
// With none set, as readHeaderAndFields leaves them, the answer is .DBT.
std::string XbaseTables::MemoPathOf(const TableSlot& slot) const {
    std::string p = slot.path;
    const char* ext = ".DBT";
    if (slot.fileFlags & kSfMemoFpt)
        ext = ".FPT";
    else if (slot.fileFlags & kSfMemoSmt)
        ext = ".SMT";
    else if (slot.fileFlags & kSfMemoDbv)
        ext = ".DBV";
    CKzComposite::ReplaceFileExtension(p, ext);
    return resolveFileCase(p);
}

EngineError XbaseTables::ReopenMemoFile(TableSlot& slot) {
    XbaseTableFiles& f = files(slot);
    if (f.memoFile.isOpen()) return EngineError::Ok;
    if (openFileCount_ >= model_.engine.maxOpenFiles && CloseMostRecentFile() != EngineError::Ok)
        return EngineError::NoFileHandle;
    if (!f.memoFile.openRead(MemoPathOf(slot))) {
        model_.engine.lastError = EngineError::NoFileHandle;
        return EngineError::NoFileHandle;
    }
    ++openFileCount_;
    f.memoUseStamp = useCounter_++;
    // Measured again at each reopen, because the file may have changed its length while it was
    // closed.
    f.memoFileLength = f.memoFile.length();
    return EngineError::Ok;
}

// The sign of count gives the order and its size the number of files: -2 with one index open
// closes that index, then one data or memo file. Once past the first test the result is Ok even if
// fewer files could be closed.
EngineError XbaseTables::ReleaseFileHandles(int count) {
    int wanted = count < 0 ? -count : count;
    if (!model_.settings.allowW || openFileCount_ < wanted) return EngineError::NoFileHandle;
    // Table and memo files first for a positive count, index files first
    // for a negative one.
    int closed = 0;
    // CloseMostRecentFile sets lastError when it runs out of files. Here that merely ends the
    // loop, so the earlier error is put back.
    const EngineError errorBefore = model_.engine.lastError;
    auto closeTables = [&] {
        while (closed < wanted && CloseMostRecentFile() == EngineError::Ok) ++closed;
    };
    auto closeIndexes = [&] {
        for (int i = 0; i < kMaxTables; ++i) {
            if (closed >= wanted) break;
            TableSlot* t = model_.Slot(i);
            if (t && files_[static_cast<std::size_t>(i)].index) {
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
    model_.engine.lastError = errorBefore;
    return EngineError::Ok;
}

// ---------------------------------------------------------------- mfopen

void XbaseTables::CloseTableFiles(bool freeSlot) {
    // Undoes the open in progress, which it finds through openingSlot and fieldsBeforeOpen_; both
    // must have been set by mfopen. It relies on new field entries being appended, since it
    // deletes from the back.
    const int opening = model_.openingSlot;
    TableSlot* t = model_.Slot(opening);
    if (t) {
        XbaseTableFiles& f = files_[static_cast<std::size_t>(opening)];
        closeSlotFiles(f);
        f.readAhead.clear();
    }
    // Every field entry this open made goes again (they are at the end).
    while (model_.fields.size() > fieldsBeforeOpen_) model_.DeleteFieldEntry(model_.fields.back().get(), 1);
    model_.firstNewField = nullptr;
    // Only a slot made by this open is freed; a reopened one stays with its owner.
    if (freeSlot && t) model_.FreeTableSlot(opening);
}

// Common way out for a failed mfopen once openingSlot is set; it hands code back so that callers
// can return it directly. The file name is copied before CloseTableFiles, which may free the slot,
// and openingSlot is reset after it, because CloseTableFiles needs it.
EngineError XbaseTables::openFailure(EngineError code, bool newSlot) {
    if (const TableSlot* t = model_.Slot(model_.openingSlot)) {
        std::size_t sep = lastSeparator(t->path);
        model_.engine.failedOpenName = sep == std::string::npos ? t->path : t->path.substr(sep + 1);
    }
    CloseTableFiles(newSlot);
    model_.openingSlot = -1;
    return code;
}

// Opens a table into a new slot or, with newSlot false, again into slotIndex. The steps build on
// each other: path, data file, header and fields, alias, dictionary, then the memo file if a field
// needs one. slotIndex is written only on success, while path may already have been replaced by
// the container's.
EngineError XbaseTables::mfopen(std::string& path, int& slotIndex, bool newSlot, const char* alias) {
    CKzComposite& m = model_;
    // One handle is kept free beside the tables. With maxOpenFiles 5 the limit is 4: a fifth new
    // table is refused, but reopening one of four passes, since its own slot is already counted (4
    // - 1 < 4).
    int tableLimit = std::min(m.engine.maxOpenFiles - 1, kMaxTables);
    if (newSlot ? m.tableCount >= tableLimit : m.tableCount - 1 >= tableLimit) return EngineError::NoFileHandles;
    if (openFileCount_ >= m.engine.maxOpenFiles && CloseMostRecentFile() != EngineError::Ok)
        return EngineError::NoFileHandles;

    // The failures up to the slot test return directly: openingSlot does not yet name this slot,
    // so openFailure would clean up the wrong one.
    int idx = newSlot ? m.AddTableSlot() : slotIndex;
    if (idx < 0) return EngineError::NoMemory;
    TableSlot* slot = m.Slot(idx);
    if (!slot) return EngineError::InternalSetup;
    XbaseTableFiles& f = files_[static_cast<std::size_t>(idx)];
    m.openingSlot = idx;
    m.engine.failedOpenName.clear();
    m.firstNewField = nullptr;
    // Marks where this open's entries begin. It must be taken before the first openFailure, or the
    // clean-up would cut the list at an older mark.
    fieldsBeforeOpen_ = m.fields.size();
    if (!newSlot) {
        // A reopened slot starts from a clean file state but keeps its relation.
        closeSlotFiles(f);
        f.readAhead.clear();
    }

    if (m.container->inUse()) {
        // Either the container's current table name gives the path, and the caller's path is
        // overwritten, or the caller's path gives the name. The name is needed later to look up
        // field names.
        if (m.container->opensByTableName()) {
            slot->containerName = m.container->currentTableName();
            auto p = m.container->pathOfTable(slot->containerName);
            if (!p) return openFailure(EngineError::CannotOpenTable, newSlot);
            path = *p;
        } else {
            slot->containerName = m.container->tableNameOfPath(path);
        }
    } else {
        slot->containerName.clear();
    }

    // Set before the file is opened, so that openFailure can report its name.
    slot->path = path;
    if (idx == 0) m.host->setMasterTablePath(path);

    if (!f.dataFile.openRead(resolveFileCase(path))) return openFailure(EngineError::CannotOpenTable, newSlot);
    ++openFileCount_;
    f.dataUseStamp = useCounter_++;

    EngineError rc = readHeaderAndFields(*slot, idx);
    if (rc != EngineError::Ok) return openFailure(rc, newSlot);

    // The master table's alias comes from its path, and the alias argument is ignored for it.
    // Other slots take the argument cut to 8 characters; a null one leaves the alias as it is.
    if (idx == 0) {
        m.MakeDefaultAlias(slot->path, slot->alias);
    } else if (alias) {
        slot->alias = alias;
        if (slot->alias.size() > 8) slot->alias.resize(8);
    }

    m.dictionary->loadTableDictionary(m, m.firstNewField, slot->alias, idx);
    // Null when no descriptor gave a field entry, for example in a table holding only types that
    // are skipped.
    if (!m.firstNewField) return openFailure(EngineError::NoSupportedFields, newSlot);

    bool hasMemo = false;
    for (FieldEntry* e = m.firstNewField; e; e = e->next)
        if (e->tableSlot == idx && e->isMemo()) hasMemo = true;
    if (hasMemo) {
        rc = openMemoFile(*slot, f);
        if (rc != EngineError::Ok) return openFailure(rc, newSlot);
    }
    // readHeaderAndFields put the slot number into auxWord. Entries that still hold it go back to
    // 0; a value changed since then is kept.
    for (FieldEntry* e = m.firstNewField; e; e = e->next)
        if (e->tableSlot == idx && e->auxWord == idx) e->auxWord = 0;
    slotIndex = idx;
    m.openingSlot = -1;
    return EngineError::Ok;
}

// Reads the header facts into the slot and its files entry, then makes a field entry for each
// descriptor the engine can decode. The data file must be open. On an error the entries made so
// far stay in the list, and mfopen removes them through openFailure.
EngineError XbaseTables::readHeaderAndFields(TableSlot& slot, int idx) {
    CKzComposite& m = model_;
    XbaseTableFiles& f = files_[static_cast<std::size_t>(idx)];
    std::uint8_t head[32];
    if (!f.dataFile.seek(0) || zread(f.dataFile, head, 32) != 32) return EngineError::NotDatabase;
    // dBASE II tables have another header layout altogether.
    if (head[0] == 0x02) return EngineError::NotDatabase;
    f.versionByte = head[0];
    // These two version bytes select the other descriptor layout used below: 48-byte descriptors
    // from offset 68 instead of 32-byte ones from offset 32.
    f.level7 = head[0] == 0x04 || head[0] == 0x8C;
    if (head[15] != 0) return EngineError::Encrypted;
    slot.recordCount = le32(head + 4);
    slot.markedCodePage = codePageOfLanguageDriver(head[29]);
    f.headerLength = le16(head + 8);
    slot.recordLength = le16(head + 10);
    slot.fileFlags &= ~static_cast<std::uint32_t>(kSfMemoKindMask);
    f.visualFoxPro = IsVisualFoxProTable(head[0]);
    // A reopened slot may still hold the null-flag place of its former table; a length of 0 means
    // there is none.
    f.nullFlagsLength = 0;
    f.nullFlagsOffset = 0;
    f.readAhead.clear();
    f.lastRecordRead = 0;

    const std::uint32_t descStart = f.level7 ? 68 : 32;
    const std::uint32_t descSize = f.level7 ? 48 : 32;
    // The header must hold at least the descriptor terminator, and a record
    // at least its deletion flag; anything else is not a table we can read.
    if (f.headerLength < descStart + 1 || slot.recordLength < 1) return EngineError::NotDatabase;

    // The test above keeps this subtraction from wrapping. A header of 97 bytes leaves 65: two
    // 32-byte descriptors and the terminator.
    std::vector<std::uint8_t> desc(f.headerLength - descStart);
    if (!f.dataFile.seek(descStart)) return EngineError::NotDatabase;
    std::int64_t got = zread(f.dataFile, desc.data(), desc.size());
    if (got < 0) return EngineError::NotDatabase;
    // A file that ends early gives fewer bytes; cutting the buffer keeps the loops on what was
    // really read.
    desc.resize(static_cast<std::size_t>(got));

    bool twoByte = m.settings.twoByteCharWidths();
    if (!twoByte && !f.level7) {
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
        // Example: a single character field of 300 bytes stores 44 and 1. With the deletion flag
        // the readings give 45 and 301, so a record length of 301 selects the two-byte one. Both
        // sums start at 1 for that flag.
        if (anyHigh && oneByte != slot.recordLength && twoBytes == slot.recordLength) twoByte = true;
    }
    // The names' page table, taken once for the table (null: ANSI already).
    const unsigned char* const toAnsi = tableToAnsiTable(m.compare, &slot);
    // Byte 0 of a record is the deletion flag, so the first field lies at 1.
    std::uint32_t offset = 1;
    int nullCount = 0;
    int fieldNumber = 0;
    // fieldNumber counts skipped descriptors too, because the container's field names are looked
    // up by the position in the header.
    for (std::size_t pos = 0; pos < desc.size() && desc[pos] != 0x0D; pos += descSize, ++fieldNumber) {
        if (pos + descSize > desc.size()) {
            // The header length ends inside a descriptor: the header cannot
            // hold the fields it describes. (One byte left is the place of
            // the terminator, which some writers fill with another byte.)
            if (desc.size() - pos > 1 && desc[pos] != 0) return EngineError::NotDatabase;
            break;
        }
        const std::uint8_t* d = desc.data() + pos;
        std::string name;
        char type;
        std::uint32_t length;
        std::uint8_t decimals;
        std::uint8_t vfpFlags = 0;
        if (f.level7) {
            name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 32));
            type = static_cast<char>(d[32]);
            length = d[33];
            decimals = d[34];
        } else {
            // A name that fills its place has no NUL, hence the bounded length.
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
        if (toAnsi) codepage::convertWithTable(toAnsi, name.data(), name.size());

        const std::uint32_t fieldOffset = offset;
        // Advanced before the type is looked at, so that a field without an entry still moves the
        // later ones to their right place.
        offset += length;
        // Field lengths that run past the record would make every decode
        // read beyond it.
        if (offset > slot.recordLength) return EngineError::NotDatabase;

        // Null-flag bits: each variable-length field, then each nullable
        // field, takes the next bit in field order.
        int varBit = 0, nullBit = 0;
        // Bits are numbered from 1, and 0 means none. A nullable V field in front takes 1 for its
        // length and 2 for null; a nullable C after it takes 3. The '0' field holds these flags
        // and takes no bit itself.
        if (f.visualFoxPro && type != '0') {
            if (type == 'V' || type == 'Q') varBit = ++nullCount;
            if (vfpFlags & 0x02) nullBit = ++nullCount;
        }

        // The changed letter lets later code tell a level 7 integer from the 'I' of other tables
        // by typeLetter alone.
        if (f.level7 && type == 'I') type = '+';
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
            picture = m.settings.memoWrap ? 0x140 : 0x11;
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
            if (f.visualFoxPro) {
                flags = kFfNumeric;
                picture = 0x3005;
                numericRule = true;
                // The stored length of this binary number says nothing about its digits, so the
                // display is worked out from 20. With 4 decimals that gives 16 places before the
                // point and 4 after it.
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
            if (f.level7) {
                flags = kFfNumeric;
                picture = 0x3001;
            } else if (!m.settings.ignoreU)
                return EngineError::UnknownFieldType;
            else
                entry = false;
            break;
        case '@':
            if (f.level7) {
                flags = kFfDateTime;
                picture = 0xA100;
                format2 = 0x8030;
            } else if (!m.settings.ignoreU)
                return EngineError::UnknownFieldType;
            else
                entry = false;
            break;
        case '0':
            if (f.visualFoxPro) {
                // The field gets no entry of its own; its place is kept so that the null bits can
                // be found in each record.
                f.nullFlagsOffset = static_cast<std::int32_t>(fieldOffset);
                f.nullFlagsLength = static_cast<std::int32_t>(length);
                entry = false;
            } else if (!m.settings.ignoreU && !f.level7) {
                return EngineError::UnknownFieldType;
            } else {
                entry = false;
            }
            break;
        case 'G':
        case 'P':
        case 'W': entry = false; break;
        default:
            // An unknown type stops the open unless the setting or level 7 lets it be skipped; its
            // length is already in offset.
            if (!m.settings.ignoreU && !f.level7) return EngineError::UnknownFieldType;
            entry = false;
        }

        int dispWidth = width;
        int dec = 0;
        if (numericRule) {
            // A width of 10 with 2 decimals loses one place for the point: 9 - 2 leaves 7 before
            // it, and dispWidth becomes 9, the digits without the point.
            int w = width;
            if (decimals != 0 && type != 'B') --w;
            int intPart = w - decimals;
            // More decimals than the width can hold, such as width 3 with 3 decimals (2 - 3 = -1),
            // make the descriptor unusable.
            if (intPart < 0) return EngineError::UnknownFieldType;
            if (intPart > 20) intPart = 20;
            dec = type == 'Y' ? 2 : decimals;
            // Both parts together stay within 20 digits, and the decimals give way: 20 places
            // before the point leave none after it.
            dec = std::min(dec, 20 - intPart);
            dispWidth = intPart + dec;
        } else if (type == 'I' || type == '+') {
            dispWidth = 6;
        } else if (type == 'O') {
            dispWidth = 8;
            dec = 6;
        }
        // Skipped only here, after the offset and the null bits have been counted, since the
        // fields that follow depend on both.
        if (!entry) continue;

        FieldEntry* e = m.AddFieldEntry();
        if (!e) return EngineError::NoMemory;
        if (!m.firstNewField) m.firstNewField = e;
        e->tableSlot = static_cast<std::uint8_t>(idx);
        e->auxWord = idx;
        e->fieldFlags = flags | kFfUsed;
        e->typeLetter = type;
        e->recordOffset = static_cast<std::int32_t>(fieldOffset);
        // The bytes in the record, not the 20 assumed for the display of a 'B' field.
        e->width = static_cast<std::int32_t>(length);
        e->storedDecimals = decimals;
        e->nullBit = nullBit;
        e->varLengthBit = varBit;
        e->picture = picture;
        e->format2 = format2;
        e->decimals = static_cast<std::uint8_t>(dec);
        if (m.container->inUse()) {
            // The container's name replaces the one from the header; a field it does not know
            // becomes "DUMMY".
            auto cn = m.container->fieldName(slot.containerName, fieldNumber);
            name = cn ? *cn : std::string("DUMMY");
        }
        if (name.size() > 32) name.resize(32);
        e->name = name;
        auto setWidth = [&](int chars, bool reportUnit) { m.host->setCharFieldWidth(*e, chars, reportUnit); };
        // This local value lacks kFfUsed, so 0 means a character type: C, V or Q.
        if (flags == 0) {
            bool longText = static_cast<int>(length) > m.settings.longCharLimit;
            // With a limit of 100, a field of 254 is shown 100 wide, and takes the wrapping
            // picture if longCharWrap is set; a field of 60 keeps its 60.
            if (longText && m.settings.longCharWrap) e->picture = 0x140;
            if (longText)
                setWidth(m.settings.longCharLimit, m.settings.longCharWrap);
            else
                setWidth(static_cast<int>(length), false);
        } else if (flags == kFfMemo) {
            setWidth(m.settings.memoLimit, m.settings.memoWrap);
        } else if (flags == kFfLogical) {
            e->displayWidth = m.settings.logicalDisplayWidth;
        } else {
            e->displayWidth = dispWidth;
        }
    }
    return EngineError::Ok;
}

}  // namespace kz
