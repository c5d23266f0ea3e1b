/*
 * Fetches one field of another table by key. LookupValue tidies the caller's key and picks the
 * entry for the requested table, index, tag and field, answering from its remembered value or
 * through the index and the data file. A new combination takes a free entry, or else the one with
 * the oldest stamp, and openEntry locates the field from the table header. soughtKey then builds
 * the key the index search expects, and seekAndRead walks the records with that key until one
 * passes the deleted-record switches. Create must run before the first look-up.
 */
#include "xbase/index/lookup_tables.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "services/calendar.h"
#include "platform/dialogs/message_helpers.h"
#include "model/table_code_page.h"
#include "platform/codepage/codepage.h"
#include "platform/files/path_names.h"
#include "xbase/index/index_bytes.h"
#include "xbase/index/index_kinds.h"
#include "xbase/index/key_forms.h"

namespace kz {

using namespace index_bytes;

namespace {

std::string upper(std::string_view text) { return codepage::upper(text); }

bool hasFolder(const std::string& path) { return path.find_first_of(":\\/") != std::string::npos; }

// The file a stored name means on this machine (Windows names mapped,
// components matched without regard to case); the name itself otherwise.
std::string nativeName(const std::string& path) {
    if (auto found = files::findExisting(path)) return found->string();
    return path;
}

}  // namespace

void LookupTables::Create(int count) {
    Free();
    entries_ = std::vector<Entry>(static_cast<std::size_t>(count < 0 ? 0 : count));
}

// Free also calls this for entries that never opened anything, so the index is tested first. The
// names and the stamp stay; clearing open keeps them from matching, since LookupValue checks it
// before it compares names.
void LookupTables::release(Entry& e) {
    if (e.index) {
        // The shared buffer stays: other indexes of the pass go on with it.
        engine_.FreeIndexCachePages({e.index}, true);
        engine_.CloseIndexFile(e.index);
    }
    e.dataFile.close();
    e.open = false;
    e.width = 0;
    e.lastKey.clear();
}

void LookupTables::Free() {
    for (auto& e : entries_) release(e);
    entries_.clear();
}

int LookupTables::openCount() const {
    int open = 0;
    for (const auto& e : entries_)
        if (e.open) ++open;
    return open;
}

void LookupTables::ResolveLookupFilePaths(LookupRequest& request) const {
    const TableSlot* master = model_.Slot(0);
    const std::string masterPath = master ? master->path : std::string();
    const auto cut = masterPath.find_last_of("\\/");
    // The separator is kept, so master "D:\jobs\main.dbf" turns "rates.dbf" into
    // "D:\jobs\rates.dbf". Without a master table or a folder in its path the names stay
    // unchanged.
    const std::string folder = cut == std::string::npos ? std::string() : masterPath.substr(0, cut + 1);
    for (std::string* p : {&request.dataPath, &request.indexPath})
        if (!p->empty() && !hasFolder(*p) && !folder.empty()) *p = folder + *p;
}

int LookupTables::FormatLookupKey(int width, int decimals, int keyType, std::string_view key, std::string& out) {
    out.clear();
    if (keyType == kLookupDate) {
        std::int32_t day = 0;
        if (key.size() >= 4) std::memcpy(&day, key.data(), 4);
        if (static_cast<std::uint32_t>(day) == 0x80000001u) {
            out.assign(8, ' ');
            return 0;
        }
        DateRecord date;
        dayNumberToDate(day, date);
        char text[24];
        // Fills the digits from the right, which gives short values their leading zeros: day 0
        // comes out as "16000301".
        auto put = [&](char* at, int value, int digits) {
            for (int i = digits - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
        };
        if (date.year < 0 || date.year > 9999) return 1;
        put(text, date.year, 4);
        put(text + 4, date.month, 2);
        put(text + 6, date.day, 2);
        out.assign(text, 8);
        return 0;
    }
    double value = keyNumber(key);
    if (value == kBlankNumber || std::isnan(value)) value = 0;
    // The limit on decimals also keeps the text inside the buffer: the largest double has 309
    // digits before the point, so with the point and 30 decimals it takes 340 of the 400 bytes.
    if (width < 1 || width > 250 || decimals < 0 || decimals > 30) return 1;
    // Printed without the process locale, zero-filled to the width after the sign.
    char digits[400];
    const auto res =
        std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return 1;
    std::string body(digits, res.ptr);
    const bool negative = std::signbit(value) && value != 0;
    // The minus sign takes one place of the width: -12.5 with width 8 and 2 decimals leaves room
    // for 7, so "12.50" is filled to "0012.50" and the key is "-0012.50".
    const int room = width - (negative ? 1 : 0);
    if (static_cast<int>(body.size()) < room) body.insert(0, static_cast<std::size_t>(room) - body.size(), '0');
    out = (negative ? "-" : "") + body;
    // A negative fraction that is too wide may give up the zero before its point: -0.5 with width
    // 4 and 2 decimals goes from "-0.50" to "-.50" and fits.
    if (static_cast<int>(out.size()) > width && out.compare(0, 2, "-0") == 0) out.erase(1, 1);
    return static_cast<int>(out.size()) > width ? 1 : 0;
}

// The field sought is the one in fieldName_, which must be set before the call. width stays 0
// until that field is found, and that is how LookupValue recognises an entry that failed. After
// false the entry may still hold open files.
bool LookupTables::openEntry(Entry& e, const LookupRequest& request, const std::string& openData,
                             const std::string& openIndex, int keyType) {
    e.valueKind = 0;
    e.index = nullptr;
    e.width = 0;
    e.maxWidth = 254;
    e.lastKey.clear();
    e.stamp = clock_++;
    e.dataPath = upper(request.dataPath);
    e.indexPath = upper(request.indexPath);
    e.tagName = upper(request.tagName);
    if (!e.dataFile.open(openData)) return false;
    // Set as soon as the data file is open, so that a failure further down leaves an entry that
    // counts as occupied, not one taken for free with its file still open.
    e.open = true;
    if (engine_.OpenIndexFile(openIndex, e.index, request.tagName) != 0) {
        e.index = nullptr;
        return false;
    }
    IndexHandle& h = *e.index;
    if (h.nullableKey) return false;
    if (engine_.ShareIndexCachePages({e.index}) != 0) return false;
    // Dates count as numbers here because both arrive as the 8 bytes of a double. The letter has
    // to be set before keyLength is worked out below, which reads it back.
    if (isFoxPro(h.kind))
        IndexEngine::SetKeyTypeLetter(e.index, keyType == kLookupCharacter ? 'C' : 'N');
    else if (h.kind == NtxIndex && keyType == kLookupNumeric)
        IndexEngine::SetKeyTypeLetter(e.index, 'N');
    // Numeric FoxPro keys are sought and compared in value form, 8 bytes, whatever length the
    // index stores.
    e.keyLength = isFoxPro(h.kind) && h.typeLetter() == 'N' ? 8 : h.keyLength;

    std::uint8_t head[32];
    if (e.dataFile.readAt(0, head, 32) != 32) return false;
    const unsigned version = head[0];
    const unsigned masked = version & 0x8F;
    // A header whose byte 28 is 4 is the wide-field variant: its record
    // length is the word at 4, its field widths the words at 14 of the
    // descriptors (up to 512 bytes), and it has no version to test.
    const bool wideVariant = head[28] == 4;
    // The mask drops bits 4 to 6, so 0xF5 is tested as 0x85. Under it 0x30 would become 0, which
    // is why that version is compared unmasked.
    if (!wideVariant && !(masked == 3 || masked == 0x83 || masked == 0x8B || masked == 0x85 || version == 0x30))
        return false;
    if (head[15] != 0) return false;  // encrypted
    e.headerLength = le16(head + 8);
    e.recordLength = le16(head + (wideVariant ? 4 : 10));
    // The table's own mark decides its page, as for the tables of the model.
    const unsigned char* toAnsi = markedPageToAnsiTable(model_.compare, codePageOfLanguageDriver(head[29]));
    e.maxWidth = wideVariant ? 512 : 254;
    if (e.recordLength < 1 || e.headerLength < 33) return false;

    const bool wideCharacters = model_.settings.twoByteCharWidths();
    const std::string wanted = upper(std::string_view(fieldName_));
    // Byte 0 of a record is the deletion flag, so the first field starts at 1; after fields of 10
    // and 5 bytes the third starts at 16.
    std::int64_t offset = 1;
    for (std::int64_t at = 32; at + 32 <= e.headerLength; at += 32) {
        std::uint8_t d[32];
        const long got = e.dataFile.readAt(at, d, 32);
        if (got < 1 || d[0] == 0x0D) break;
        if (got != 32) break;
        const char type = static_cast<char>(d[11]);
        // With two-byte widths the byte after the width serves as its high byte: 0x2C 0x01 means
        // 300.
        const int width = wideVariant                     ? static_cast<int>(le16(d + 14))
                          : type == 'C' && wideCharacters ? static_cast<int>(le16(d + 16))
                                                          : d[16];
        std::string name = textIn(d, 11);
        if (toAnsi) codepage::convertWithTable(toAnsi, name.data(), name.size());
        if (upper(name) == wanted) {
            switch (type) {
            case 'B': e.valueKind = 8; break;
            case 'F':
            case 'N': e.valueKind = 1; break;
            case 'I': e.valueKind = 2; break;
            case 'Y': e.valueKind = 4; break;
            case 'T': e.valueKind = 16; break;
            default: e.valueKind = 0; break;
            }
            // A field that reaches past the record is a damaged table.
            if (width < 1 || offset + width > e.recordLength) return false;
            e.fieldOffset = offset;
            e.width = width;
            return true;
        }
        offset += width;
    }
    return false;
}

// Character keys are cut or padded with blanks to the key length, so "AB" for a key of 5 becomes
// "AB" and three blanks. False comes only from an NTX number or date that cannot be formatted.
bool LookupTables::soughtKey(Entry& e, int keyType, std::string_view key, std::string& sought) {
    const IndexHandle& h = *e.index;
    if (keyType == kLookupCharacter) {
        sought.assign(key.substr(0, std::min<std::size_t>(key.size(), static_cast<std::size_t>(e.keyLength))));
        if (static_cast<int>(sought.size()) < e.keyLength) sought.resize(static_cast<std::size_t>(e.keyLength), ' ');
        return true;
    }
    if (h.kind == NtxIndex) return FormatLookupKey(e.keyLength, h.keyInfo, keyType, key, sought) == 0;
    sought.assign(key.substr(0, 8));
    sought.resize(8, '\0');
    return true;
}

// Relies on the index position the seek leaves: NextIndexKey steps on from it while records are
// skipped. Only a successful read replaces the remembered key and value, so a failed look-up
// leaves the earlier pair intact.
int LookupTables::seekAndRead(Entry& e, const std::string& sought, LookupResult& out) {
    std::uint32_t recno = 0;
    if (engine_.SeekIndexKey(e.index, sought, recno) != kNavFound) return 1;
    // NTX keys are text even for numbers and dates, so they are compared as strings below; the
    // other numeric keys are compared as 8 bytes.
    const bool character = e.index->typeLetter() == 'C' || e.index->kind == NtxIndex;
    // At most as many records as the table holds can share the key.
    for (std::uint64_t guard = 0; guard < 100000000; ++guard) {
        if (recno < 1) return 1;
        // Records count from 1: with a header of 97 bytes and records of 20, record 3 starts at 97
        // + 2 * 20 = 137.
        const std::int64_t at = e.headerLength + static_cast<std::int64_t>(recno - 1) * e.recordLength;
        char flag = 0;
        if (e.dataFile.readAt(at, &flag, 1) != 1) return 1;
        const bool deleted = flag == '*';
        // A record the switches exclude does not end the look-up; the next one with the same key
        // gets its turn.
        if ((deleted && model_.engine.readDeleted) || (!deleted && model_.engine.readUndeleted)) {
            const int count = std::min(e.width, e.maxWidth);
            std::string bytes(static_cast<std::size_t>(count), '\0');
            if (e.dataFile.readAt(at + e.fieldOffset, bytes.data(), count) != count) return 1;
            LookupResult value;
            value.valueKind = e.valueKind;
            switch (e.valueKind) {
            case 1: {
                const auto first = bytes.find_first_not_of(' ');
                double v = 0;
                if (first != std::string::npos) {
                    const char* begin = bytes.data() + first;
                    // from_chars accepts no leading plus sign, so one is stepped over, and it
                    // stops by itself at trailing blanks. A blank field is not parsed and stays 0.
                    std::from_chars(begin + (*begin == '+'), bytes.data() + bytes.size(), v);
                }
                value.number = v;
                break;
            }
            case 2: {
                std::int32_t v = 0;
                if (count >= 4) std::memcpy(&v, bytes.data(), 4);
                value.number = v;
                break;
            }
            case 4: {
                std::int64_t v = 0;
                if (count >= 8) std::memcpy(&v, bytes.data(), 8);
                // Currency is stored as a whole number of ten-thousandths: 12345 is 1.2345.
                value.number = static_cast<double>(v) / 10000.0;
                break;
            }
            case 8: {
                double v = 0;
                if (count >= 8) std::memcpy(&v, bytes.data(), 8);
                value.number = v;
                break;
            }
            case 16:
                // Binary words: no code page applies to them.
                value.text = bytes;
                break;
            default: {
                // Text in the page the table's own header names.
                std::uint8_t mark = 0;
                const unsigned char* toAnsi =
                    e.dataFile.readAt(29, &mark, 1) == 1
                        ? markedPageToAnsiTable(model_.compare, codePageOfLanguageDriver(mark))
                        : nullptr;
                if (toAnsi) codepage::convertWithTable(toAnsi, bytes.data(), bytes.size());
                value.text = bytes;
                break;
            }
            }
            e.lastKey = sought;
            e.lastValue = value;
            out = value;
            return 0;
        }
        std::string next;
        if (engine_.NextIndexKey(e.index, next, recno) != kNavFound) return 1;
        // Only records with the same key may answer.
        const std::size_t n = static_cast<std::size_t>(e.keyLength);
        if (character) {
            const std::string a = next.substr(0, std::min(n, next.size()));
            const std::string b = sought.substr(0, std::min(n, sought.size()));
            if (std::strcmp(a.c_str(), b.c_str()) != 0) return 1;
        } else if (next.size() < 8 || std::memcmp(next.data(), sought.data(), 8) != 0) {
            return 1;
        }
    }
    return 1;
}

// The caller's fieldName comes back in upper case. Names without a folder get none here;
// ResolveLookupFilePaths has to be called beforehand for that.
int LookupTables::LookupValue(LookupRequest& request, std::string& fieldName, int keyType, std::string_view key,
                              LookupResult& out) {
    std::string keyBytes;
    if (keyType == kLookupCharacter) {
        keyBytes.assign(key.substr(0, std::min<std::size_t>(key.size(), 250)));
        const auto nul = keyBytes.find('\0');
        if (nul != std::string::npos) keyBytes.resize(nul);
        const auto spaceDot = static_cast<unsigned char>(model_.compare.spaceDotChar);
        for (auto& c : keyBytes)
            if (static_cast<unsigned char>(c) == spaceDot) c = ' ';
    } else {
        keyBytes.assign(key.substr(0, std::min<std::size_t>(key.size(), 8)));
        keyBytes.resize(8, '\0');
    }
    if (entries_.empty()) {
        // No entry was prepared for a look-up: an internal set-up fault.
        fatalErrorBox(35);
        model_.engine.lastError = EngineError::InternalSetup;
        return 1;
    }
    // Compared in upper case; files are opened by the names as given.
    fieldName = upper(fieldName);
    fieldName_ = fieldName;
    const std::string data = upper(request.dataPath), index = upper(request.indexPath), tag = upper(request.tagName);
    Entry* chosen = nullptr;
    Entry* oldest = nullptr;
    for (auto& e : entries_) {
        if (!e.open) {
            chosen = &e;
            break;
        }
        if (!oldest || e.stamp < oldest->stamp) oldest = &e;
        if (e.dataPath != data || e.fieldName != fieldName || e.indexPath != index) continue;
        if (!tag.empty() && e.tagName != tag) continue;
        // An earlier attempt to open this combination failed. It is not tried again while the
        // entry lasts, and the stamp is not renewed, so the entry ages towards replacement.
        if (e.width == 0 || !e.index) return 1;
        e.stamp = clock_++;
        std::string sought;
        if (!soughtKey(e, keyType, keyBytes, sought)) return 1;
        if (!e.lastKey.empty() && e.lastKey == sought) {
            out = e.lastValue;
            return 0;
        }
        return seekAndRead(e, sought, out);
    }
    if (!chosen) {
        // Reached only when every entry is open, and there is at least one, so oldest is set. Its
        // files must be closed before openEntry fills the entry anew.
        chosen = oldest;
        release(*chosen);
        chosen->stamp = clock_++;
    }
    Entry& e = *chosen;
    e.fieldName = fieldName;
    const bool ok = openEntry(e, request, nativeName(request.dataPath), nativeName(request.indexPath), keyType);
    e.fieldName = fieldName;
    if (!ok) {
        e.width = 0;
        // With the data file open the entry is kept as a remembered failure, and a repeated call
        // returns at once. If the data file could not be opened, the entry is freed and a later
        // call tries again.
        if (!e.dataFile.isOpen()) release(e);
        return 1;
    }
    std::string sought;
    if (!soughtKey(e, keyType, keyBytes, sought)) return 1;
    return seekAndRead(e, sought, out);
}

}  // namespace kz
