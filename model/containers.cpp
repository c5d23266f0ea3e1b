// Reading a database container: its header and field descriptors, its
// Table and Field records, the table paths from the memo file's property
// blocks, and a check of every table file it names. Every count and offset
// comes from the files and is checked against what was read: a damaged or
// truncated container is refused, never read past its end.
#include "model/containers.h"

#include <algorithm>
#include <cstring>

#include "model/model_strings.h"
#include "platform/codepage/codepage.h"
#include "platform/files/path_names.h"
#include "platform/files/xb_file.h"
#include "platform/strings/message_text.h"

namespace kz {

namespace {

// Turns a container path into a list of tables that later lookups search by name, by path or by
// field position. A read goes through the container header, the column layout, the memo block size
// and the records, and only then opens the listed tables. The helpers at the top report a short
// read as false, which the read turns into a ContainerResult. The lookups search tables_ alone and
// open no file, so they find nothing until a read has filled it. Where entries share a name or
// path, the first in the list answers.
constexpr std::uint32_t kMaxBlockSize = 2048;
constexpr std::size_t kPathOffset = 23;  // of a property block's text

// Bytes are combined one by one, low byte first, so the result depends on neither the host's byte
// order nor alignment: 0x28 0x01 gives 0x0128, or 296.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool isVisualFoxPro(std::uint8_t version) { return version >= 0x30 && version <= 0x32; }

// Applied when a file is opened and to derive folder_. Table paths are stored as
// ResolveContainerPath returned them, and the path lookups compare that stored form.
std::string nativePath(const std::string& stored) { return files::resolvePath(stored).string(); }

// A partial read counts as failure, so after true the whole buffer is filled. The caller's buffer
// must hold count bytes.
bool readAt(XbFile& file, std::int64_t offset, void* buffer, std::size_t count) {
    return file.seek(offset) && zread(file, buffer, count) == static_cast<std::int64_t>(count);
}

// A text field of a record up to its first blank or zero.
std::string wordOf(const std::uint8_t* p, std::size_t width) {
    std::size_t n = 0;
    while (n < width && p[n] != ' ' && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// The field descriptors of a table file: their names, up to the 0x0D
// terminator (within the header).
bool readDescriptorNames(XbFile& file, std::uint16_t headerLength, std::vector<std::string>& names,
                         std::vector<std::uint8_t>* lengths = nullptr) {
    // Descriptors are 32 bytes each and start at offset 32, after the fixed header. With a header
    // length of 97 the loop visits 32, 64 and 96, and the terminator may be the header's very last
    // byte.
    for (std::uint32_t at = 32; at + 1 <= headerLength; at += 32) {
        std::uint8_t d[32];
        // One byte is read first because the terminator need not be followed by 31 more bytes;
        // demanding a full descriptor here would refuse valid headers.
        if (!readAt(file, at, d, 1)) return false;
        if (d[0] == 0x0D) return true;
        if (at + 32 > headerLength || !readAt(file, at, d, 32)) return false;
        // The name field is 11 bytes; the bound matters when a name fills it and no zero follows.
        names.emplace_back(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
        if (lengths) lengths->push_back(d[16]);
    }
    // The header ended without a terminator, so the names gathered so far are not to be used.
    return false;
}

// Byte offsets of the needed columns, counted without the deletion flag; -1 means the column was
// not found. widthOf follows the order of kColumns in read().
struct Columns {
    int objectId = -1, parentId = -1, objectType = -1, objectName = -1, property = -1;
    std::size_t widthOf[5] = {};
};

}  // namespace

std::string ContainerResult::message() const {
    if (status == ContainerStatus::Ok) return {};
    return messageText(status == ContainerStatus::CannotOpen ? kStrContainerCannotOpen : kStrContainerReadError,
                       {name});
}

void DatabaseContainer::clear() {
    tables_.clear();
    folder_.clear();
}

std::string DatabaseContainer::ResolveContainerPath(const std::string& folder, const std::string& stored) {
    // Drive and rooted paths go back unchanged, backslashes included; the folder plays no part.
    if (stored.size() >= 2 && stored[1] == ':') return stored;
    if (!stored.empty() && files::isSeparator(stored[0])) return stored;
    std::string base = folder;
    while (!base.empty() && files::isSeparator(base.back())) base.pop_back();
    std::size_t at = 0;
    while (true) {
        // Comparing at the end of the string is allowed and simply fails to match, so a path made
        // only of such prefixes ends the loop. Folder "C:/data/dbc/" with "..\tables\a.dbf" gives
        // "C:/data/tables/a.dbf".
        if (stored.compare(at, 3, "..\\") == 0 || stored.compare(at, 3, "../") == 0) {
            const std::size_t sep = base.find_last_of("\\/");
            // A separator at position 0 is kept, so going up from "/data" gives "/", and going up
            // again stays there.
            base = sep == std::string::npos ? std::string() : base.substr(0, sep == 0 ? 1 : sep);
            at += 3;
        } else if (stored.compare(at, 2, ".\\") == 0 || stored.compare(at, 2, "./") == 0) {
            at += 2;
        } else {
            break;
        }
    }
    std::string rest = stored.substr(at);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    if (base.empty()) return rest;
    return files::isSeparator(base.back()) ? base + rest : base + "/" + rest;
}

ContainerResult DatabaseContainer::read(const std::string& path) {
    const std::string fileName(files::fileNamePart(path));
    auto fail = [](ContainerStatus s, std::string name) { return ContainerResult{s, std::move(name)}; };

    XbFile dbc;
    if (!dbc.openRead(nativePath(path))) return fail(ContainerStatus::CannotOpen, fileName);
    folder_ = std::string(files::directoryPart(nativePath(path)));

    // The container's header and the columns it must have. Checked before
    // the memo file: a file that is no container is refused as such.
    std::uint8_t head[32];
    // The container itself must be version 0x30, which is narrower than the 0x30 to 0x32 accepted
    // for its tables.
    if (!readAt(dbc, 0, head, 32) || head[15] != 0 || head[0] != 0x30) return fail(ContainerStatus::ReadError, path);
    const std::uint32_t recordCount = le32(head + 4);
    const std::uint16_t headerLength = le16(head + 8);
    const std::uint16_t recordLength = le16(head + 10);
    std::vector<std::string> names;
    std::vector<std::uint8_t> widths;
    if (recordLength == 0 || !readDescriptorNames(dbc, headerLength, names, &widths))
        return fail(ContainerStatus::ReadError, path);
    Columns c;
    // The order here, in slots and in widthOf must agree, since one index k serves all three.
    static constexpr const char* kColumns[] = {"OBJECTID", "PARENTID", "OBJECTTYPE", "OBJECTNAME", "PROPERTY"};
    int* slots[] = {&c.objectId, &c.parentId, &c.objectType, &c.objectName, &c.property};
    std::size_t offset = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (int k = 0; k < 5; ++k) {
            if (codepage::equalNoCase(names[i], kColumns[k])) {
                *slots[k] = static_cast<int>(offset);
                c.widthOf[k] = widths[i];
            }
        }
        // Unrecognised columns advance the offset too. Widths 4, 4, 10, 128 and 4 give the offsets
        // 0, 4, 8, 18 and 146, and a total of 150 that needs a record of at least 151 bytes.
        offset += widths[i];
    }
    // Every column inside the record (after the deletion flag), the ids and
    // the property block number four bytes wide.
    if (offset + 1 > recordLength) return fail(ContainerStatus::ReadError, path);
    // Only OBJECTID may sit at offset 0. For the other columns 0 is refused along with -1.
    if (c.parentId <= 0 || c.objectType <= 0 || c.objectName <= 0 || c.property <= 0 || c.objectId < 0 ||
        c.widthOf[0] < 4 || c.widthOf[1] < 4 || c.widthOf[4] < 4)
        return fail(ContainerStatus::ReadError, path);

    // The memo file and its block size.
    std::string memoPath = files::replaceExtension(path, "DCT");
    XbFile dct;
    if (!dct.openRead(nativePath(memoPath))) return fail(ContainerStatus::CannotOpen, memoPath);
    std::uint8_t memoHead[8];
    if (!readAt(dct, 0, memoHead, 8)) return fail(ContainerStatus::ReadError, memoPath);
    // The memo file stores its block size high byte first, unlike the table header: 0x00 0x40 is
    // 64.
    const std::uint32_t blockSize = (static_cast<std::uint32_t>(memoHead[6]) << 8) | memoHead[7];
    if (blockSize == 0 || blockSize > kMaxBlockSize) return fail(ContainerStatus::ReadError, memoPath);

    // The records.
    tables_.clear();
    struct PendingField {
        std::int32_t parent;
        std::string name;
    };
    // Fields wait here because a field record may come before its table's record; they are
    // attached once all tables are known.
    std::vector<PendingField> pendingFields;
    std::vector<std::uint8_t> record(recordLength);
    std::vector<std::uint8_t> block(blockSize);
    for (std::uint32_t r = 0; r < recordCount; ++r) {
        // Widened before multiplying, since a 32-bit count times a 16-bit length can exceed 32
        // bits.
        const std::int64_t at = static_cast<std::int64_t>(headerLength) + static_cast<std::int64_t>(r) * recordLength;
        // A record count larger than the file holds ends here, at the first short read.
        if (!readAt(dbc, at, record.data(), recordLength)) return fail(ContainerStatus::ReadError, path);
        if (record[0] == '*') continue;
        const std::uint8_t* fields = record.data() + 1;
        const std::string type = wordOf(fields + c.objectType, c.widthOf[2]);
        // The stored type may be a shortened form: "Tab" is compared with the first three letters
        // of "Table". An empty type would equal the empty prefix, hence the separate test.
        const bool isTable = !type.empty() && codepage::equalNoCase(type, std::string("Table").substr(0, type.size()));
        const bool isField = !type.empty() && codepage::equalNoCase(type, std::string("Field").substr(0, type.size()));
        if (!isTable && !isField) continue;
        const std::string name = wordOf(fields + c.objectName, c.widthOf[3]);
        if (isField) {
            pendingFields.push_back({static_cast<std::int32_t>(le32(fields + c.parentId)), name});
            continue;
        }
        ContainerTable t;
        t.objectId = static_cast<std::int32_t>(le32(fields + c.objectId));
        t.name = name;
        const std::uint32_t blockNo = le32(fields + c.property);
        std::string stored;
        if (blockNo != 0) {
            if (!readAt(dct, static_cast<std::int64_t>(blockNo) * blockSize, block.data(), blockSize))
                return fail(ContainerStatus::ReadError, path);
            if (block[3] == 1 && blockSize > kPathOffset) {
                const char* text = reinterpret_cast<const char*>(block.data() + kPathOffset);
                // The size test above keeps this subtraction from wrapping; a 64-byte block leaves
                // 41 bytes. Only this one block is read, so the path must end within it.
                const std::size_t room = blockSize - kPathOffset;
                const std::size_t n = strnlen(text, room);
                // A path without its terminator inside the block reads as empty.
                if (n < room) stored.assign(text, n);
            }
        }
        t.path = stored.empty() ? std::string() : ResolveContainerPath(folder_, stored);
        tables_.push_back(std::move(t));
    }
    // Fields keep their record order, which the match by position below relies on. A field whose
    // parent id fits no table is dropped; with duplicate ids the first table takes it.
    for (PendingField& f : pendingFields) {
        for (ContainerTable& t : tables_) {
            if (t.objectId == f.parent) {
                t.fields.push_back({std::move(f.name), {}});
                break;
            }
        }
    }

    // Every table must be a Visual FoxPro table; its descriptors give the
    // short names of the fields, by position.
    for (ContainerTable& t : tables_) {
        const std::string quoted = "\"" + t.name + " \"";
        XbFile table;
        std::uint8_t th[32];
        // An empty path, left when no usable property block was found, fails the read just as an
        // unopenable file does.
        if (t.path.empty() || !table.openRead(nativePath(t.path)) || !readAt(table, 0, th, 32) || th[15] != 0 ||
            !isVisualFoxPro(th[0]))
            return fail(ContainerStatus::ReadError, quoted);
        std::vector<std::string> shortNames;
        if (!readDescriptorNames(table, le16(th + 8), shortNames)) return fail(ContainerStatus::ReadError, quoted);
        // Stops at the shorter list: surplus container fields keep an empty tableName and surplus
        // descriptors are ignored.
        for (std::size_t i = 0; i < t.fields.size() && i < shortNames.size(); ++i)
            t.fields[i].tableName = shortNames[i];
    }
    return {};
}

// No value means the name is not listed, which differs from a listed table whose path is empty.
std::optional<std::string> DatabaseContainer::pathOfTable(const std::string& tableName) const {
    for (const ContainerTable& t : tables_)
        if (codepage::equalNoCase(t.name, tableName)) return t.path;
    return std::nullopt;
}

std::string DatabaseContainer::tableNameOfPath(const std::string& path) const {
    for (const ContainerTable& t : tables_)
        if (codepage::equalNoCase(t.path, path)) return t.name;
    return {};
}

// Field numbers count from 0 in container order; a negative or too large number gives no value.
std::optional<std::string> DatabaseContainer::fieldName(const std::string& tableName, int fieldNumber) const {
    for (const ContainerTable& t : tables_) {
        if (!codepage::equalNoCase(t.name, tableName)) continue;
        if (fieldNumber < 0 || static_cast<std::size_t>(fieldNumber) >= t.fields.size()) return std::nullopt;
        return t.fields[static_cast<std::size_t>(fieldNumber)].name;
    }
    return std::nullopt;
}

std::string DatabaseContainer::GetContainerFieldName(const std::string& tablePath,
                                                     const std::string& tableFieldName) const {
    for (const ContainerTable& t : tables_) {
        if (!codepage::equalNoCase(t.path, tablePath)) continue;
        for (const ContainerField& f : t.fields)
            if (f.tableName == tableFieldName) return f.name;
        return {};
    }
    return {};
}

// Built on the first call and shared by every later one, so references to it stay valid while the
// program runs.
DatabaseContainer& programContainer() {
    static DatabaseContainer list;
    return list;
}

}  // namespace kz
