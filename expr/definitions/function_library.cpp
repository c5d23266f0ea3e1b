/*
 * Turns a user function into a stream of byte records and back, keeps such streams in an in-memory
 * library, and moves functions between a library and the model. Loading compiles the functions
 * again, in repeated passes because one may need another. UdfLibraryManager remembers the
 * library's last write time: refresh uses it to skip a needless reload, and beginUpdate to refuse
 * an update when the library has changed since. An update therefore runs as beginUpdate, then save
 * or remove, then endUpdate, which notes the new time.
 */
#include "expr/definitions/function_library.h"

#include <algorithm>

#include "platform/strings/message_text.h"
#include "expr/compile/compile.h"
#include "expr/compile/expr_text.h"
#include "expr/run/interpreter_model.h"
#include "expr/definitions/udf.h"
#include "expr/definitions/udf_compile.h"
#include "expr/expr_strings.h"
#include "model/composite.h"
#include "platform/codepage/codepage.h"

namespace kz::expr {

namespace {

// Each record is a type byte, a two-byte length with the low byte first, then the data; 300 bytes
// give the length bytes 2C 01. Data beyond 65535 bytes is cut, as the length could not hold more.
void putRecord(std::vector<std::uint8_t>& out, std::uint8_t type, const void* data, std::size_t n) {
    if (n > 0xFFFF) n = 0xFFFF;
    out.push_back(type);
    out.push_back(std::uint8_t(n));
    out.push_back(std::uint8_t(n >> 8));
    const auto* p = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

// Takes off the padding that loadEntry adds to a body; a line break at the end stays.
std::string trimTrailing(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

}  // namespace

std::vector<std::uint8_t> encodeUdfRecords(const UdfEntry& udf, const LibraryTime& t) {
    std::vector<std::uint8_t> out;
    // Byte 0 must be 1 or decodeUdfRecords refuses the entry, and byte 8 tells it that the text
    // needs no OEM conversion. The year goes low byte first, so 2024 becomes E8 07.
    std::uint8_t header[9] = {1,
                              std::uint8_t(t.year),
                              std::uint8_t(t.year >> 8),
                              std::uint8_t(t.month),
                              std::uint8_t(t.day),
                              std::uint8_t(t.hour),
                              std::uint8_t(t.minute),
                              std::uint8_t(t.second),
                              1};
    putRecord(out, 1, header, 9);
    std::uint8_t id[2] = {std::uint8_t(udf.id), std::uint8_t(udf.id >> 8)};
    putRecord(out, 3, id, 2);
    std::uint32_t w = udf.typeWord;
    std::uint8_t word[4] = {std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(w >> 16), std::uint8_t(w >> 24)};
    // A type word that fits in 16 bits takes the short record: 0x0102 is written as type 4 with 02
    // 01, 0x00010002 as type 8 with 02 00 01 00.
    if (w >> 16)
        putRecord(out, 8, word, 4);
    else
        putRecord(out, 4, word, 2);
    putRecord(out, 5, udf.declaration.data(), udf.declaration.size());
    std::string body = trimTrailing(udf.body);
    putRecord(out, 6, body.data(), body.size());
    putRecord(out, 2, nullptr, 0);
    return out;
}

// Answers true only when the end record, type 2, is reached, so an entry cut short fails. On
// false, out may be partly filled.
bool decodeUdfRecords(const std::uint8_t* data, std::size_t size, UdfRecords& out) {
    out = UdfRecords{};
    std::size_t pos = 0;
    bool header = false;
    while (pos + 3 <= size) {
        std::uint8_t type = data[pos];
        std::size_t n = std::size_t(data[pos + 1]) | (std::size_t(data[pos + 2]) << 8);
        pos += 3;
        // This keeps a record from reaching past the data, so the cases below only need to check n
        // against what they read.
        if (pos + n > size) return false;
        const std::uint8_t* d = data + pos;
        pos += n;
        if (!header && type != 1) return false;
        switch (type) {
        case 1:
            if (n < 1 || d[0] != 1) return false;
            // A header shorter than 9 bytes has no text flag and counts as OEM text.
            out.windowsText = n >= 9 && d[8] != 0;
            header = true;
            break;
        case 2: return true;
        case 3: break;
        case 4:
            if (n < 2) return false;
            out.typeWord = std::uint32_t(d[0]) | (std::uint32_t(d[1]) << 8);
            break;
        case 8:
            if (n < 4) return false;
            out.typeWord = std::uint32_t(d[0]) | (std::uint32_t(d[1]) << 8) | (std::uint32_t(d[2]) << 16) |
                           (std::uint32_t(d[3]) << 24);
            break;
        case 5: out.declaration.assign(reinterpret_cast<const char*>(d), n); break;
        case 6: out.body = trimTrailing(std::string(reinterpret_cast<const char*>(d), n)); break;
        case 7:
            if (n < 2) return false;
            out.value16 = std::int16_t(std::uint16_t(d[0] | (d[1] << 8)));
            break;
        default: return false;
        }
    }
    return false;
}

// ---- in-memory library --------------------------------------------------------

int MemoryFunctionLibrary::open(bool forWriting) {
    // Opening for writing creates a missing library, opening for reading reports it as not found.
    // stamp rises on creation and on each successful write or delete.
    if (deny) return UdfLibAccessDenied;
    if (!exists) {
        if (!forWriting) return UdfLibNotFound;
        exists = true;
        ++stamp;
    }
    open_ = true;
    return UdfLibOk;
}

std::vector<std::string> MemoryFunctionLibrary::entryNames() {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.first);
    return names;
}

bool MemoryFunctionLibrary::readEntry(std::string_view name, std::vector<std::uint8_t>& bytes) {
    for (const auto& e : entries)
        if (kz::codepage::equalNoCase(e.first, name)) {
            bytes = e.second;
            return true;
        }
    return false;
}

// With replace the entry must exist, without it the name must be free; otherwise nothing changes,
// stamp included. Names match regardless of case, and a replaced entry keeps its stored spelling.
bool MemoryFunctionLibrary::writeEntry(std::string_view name, const std::vector<std::uint8_t>& bytes, bool replace) {
    for (auto& e : entries)
        if (kz::codepage::equalNoCase(e.first, name)) {
            if (!replace) return false;
            e.second = bytes;
            ++stamp;
            return true;
        }
    if (replace) return false;
    entries.emplace_back(std::string(name), bytes);
    ++stamp;
    return true;
}

bool MemoryFunctionLibrary::deleteEntry(std::string_view name) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const auto& e) { return kz::codepage::equalNoCase(e.first, name); });
    if (it == entries.end()) return false;
    entries.erase(it);
    ++stamp;
    return true;
}

bool MemoryFunctionLibrary::hasEntry(std::string_view name) {
    std::vector<std::uint8_t> ignored;
    return readEntry(name, ignored);
}

// ---- loading and saving -------------------------------------------------------

UdfLibraryManager::EntryLoad UdfLibraryManager::loadEntry(CKzComposite& model, FunctionLibrary& lib,
                                                          const std::string& name, std::uint8_t libraryFlag,
                                                          bool keep) {
    // The function is compiled into a newly added list entry and accepted only when the compiled
    // name and type agree with the library's. Unreadable ends the whole load, while NotLoaded lets
    // loadAll try again.
    std::vector<std::uint8_t> bytes;
    UdfRecords rec;
    if (!lib.readEntry(name, bytes)) return EntryLoad::Unreadable;
    if (!decodeUdfRecords(bytes.data(), bytes.size(), rec)) return EntryLoad::NotLoaded;
    if (!rec.windowsText) {
        const int page = model.compare.oemCodePage;
        rec.declaration = kz::codepage::oemToAnsi(page, rec.declaration);
        rec.body = kz::codepage::oemToAnsi(page, rec.body);
    }
    // The name is converted like the text, so that it is compared with the compiled name in one
    // code page.
    std::string entryName = rec.windowsText ? name : kz::codepage::oemToAnsi(model.compare.oemCodePage, name);
    UdfList& udfs = modelUdfs(model);
    UdfEntry& udf = udfs.add();
    udf.libraryFlag = libraryFlag;
    udf.typeWord = rec.typeWord;
    udf.value16 = rec.value16;
    int position = 0;
    int rc = compileUdf(model, udf, rec.declaration, rec.body, position);
    bool ok = rc == 0 && kz::codepage::equalNoCase(udf.name, entryName) &&
              (udf.typeWord & kUdfTypeMask) == (rec.typeWord & kUdfTypeMask);
    if (ok) {
        udf.typeWord = (rec.typeWord & kUdfAttribute) | (udf.typeWord & kUdfTypeMask);
        // The body keeps the room its names may need when they are renamed
        // (the library stores it without).
        std::size_t need = udf.body.size() + std::size_t(std::max(compileState(model).textRoom, 0));
        // A 200-character body with a textRoom of 40 is padded to 240; one that would reach
        // kExprTextLimit stays as it is.
        if (need < std::size_t(kExprTextLimit)) udf.body.resize(need, ' ');
        return EntryLoad::Loaded;
    }
    if (!keep) {
        // The failed entry must leave the list, or the next pass would add the function a second
        // time.
        udfs.remove(&udf);
        return EntryLoad::NotLoaded;
    }
    // Kept without code: it cannot be called until it is defined again.
    udf.code.clear();
    udf.name = entryName.substr(0, 20);
    udf.declaration = rec.declaration;
    udf.body = rec.body;
    udf.typeWord = rec.typeWord;
    return EntryLoad::Loaded;
}

// A function that needs one not yet loaded fails to compile and waits for the next pass. If A
// needs B and B needs C, read in that order, pass 1 loads C, pass 2 B and pass 3 A. A pass that
// loads nothing ends the loop, and what is left is loaded with keep set.
UdfLibraryCode UdfLibraryManager::loadAll(CKzComposite& model, FunctionLibrary& lib, std::uint8_t libraryFlag) {
    std::vector<std::string> pending = lib.entryNames();
    bool progress = true;
    while (progress && !pending.empty()) {
        progress = false;
        for (auto it = pending.begin(); it != pending.end();) {
            EntryLoad r = loadEntry(model, lib, *it, libraryFlag, false);
            if (r == EntryLoad::Unreadable) return UdfLibReadError;
            if (r == EntryLoad::Loaded) {
                it = pending.erase(it);
                progress = true;
            } else {
                ++it;
            }
        }
    }
    for (const auto& name : pending)
        if (loadEntry(model, lib, name, libraryFlag, true) == EntryLoad::Unreadable) return UdfLibReadError;
    return UdfLibOk;
}

// A missing user library is no error: the list is then rebuilt from the system library alone. An
// unchanged write time leaves the whole list as it is, system functions included.
UdfLibraryCode UdfLibraryManager::refresh(CKzComposite& model, FunctionLibrary& user, FunctionLibrary* system) {
    auto rc = UdfLibraryCode(user.open(false));
    if (rc != UdfLibOk && rc != UdfLibNotFound) return rc;
    if (rc == UdfLibOk) {
        std::uint32_t t = user.lastWriteTime();
        if (loadedOnce_ && t == remembered_) {
            user.close();
            return UdfLibOk;
        }
    }
    modelUdfs(model).clear();
    if (rc == UdfLibOk) {
        // A library that cannot be read ends the refresh; it is tried again
        // at the next one.
        UdfLibraryCode read = loadAll(model, user, 0);
        user.close();
        if (read != UdfLibOk) {
            loadedOnce_ = false;
            return read;
        }
        remembered_ = user.lastWriteTime();
    } else {
        // Zero stands for no library, which beginUpdate lets pass because its own open may just
        // have created one.
        remembered_ = 0;
    }
    loadedOnce_ = true;
    if (system && system->open(false) == UdfLibOk) {
        loadAll(model, *system, 1);
        system->close();
    }
    return UdfLibOk;
}

// On UdfLibOk the library stays open and the caller must finish with endUpdate; for
// UdfLibNotCurrent it is closed here.
UdfLibraryCode UdfLibraryManager::beginUpdate(FunctionLibrary& user) {
    auto rc = UdfLibraryCode(user.open(true));
    if (rc != UdfLibOk) return rc;
    if (loadedOnce_ && remembered_ != 0 && user.lastWriteTime() != remembered_) {
        user.close();
        return UdfLibNotCurrent;
    }
    return UdfLibOk;
}

void UdfLibraryManager::endUpdate(FunctionLibrary& user) {
    user.close();
    // Noting the time after the close keeps the update's own writes from being taken for a foreign
    // change next time.
    remembered_ = user.lastWriteTime();
}

// An empty previousName saves a new function, the same name replaces the entry, and another name
// is a rename: going from Tax to Tax2 writes Tax2 first and deletes Tax after, so a failed write
// leaves the old entry in place.
UdfLibraryCode UdfLibraryManager::save(FunctionLibrary& user, const UdfEntry& udf, std::string_view previousName,
                                       const LibraryTime& now) {
    std::vector<std::uint8_t> bytes = encodeUdfRecords(udf, now);
    bool replace = !previousName.empty() && kz::codepage::equalNoCase(previousName, udf.name);
    if (replace && !user.hasEntry(udf.name)) return UdfLibWriteError;
    if (!user.writeEntry(udf.name, bytes, replace)) return UdfLibWriteError;
    if (!previousName.empty() && !replace) user.deleteEntry(previousName);
    return UdfLibOk;
}

UdfLibraryCode UdfLibraryManager::remove(FunctionLibrary& user, const UdfEntry& udf) {
    return user.deleteEntry(udf.name) ? UdfLibOk : UdfLibDeleteError;
}

std::string udfLibraryErrorText(int code, std::string_view libraryError, std::string_view name) {
    switch (code) {
    case UdfLibInvalid: return messageText(kStrUdfLibInvalid);
    case UdfLibNotCurrent: return messageText(kStrUdfLibNotCurrent);
    case UdfLibReadError: return messageText(kStrUdfLibReadError, {libraryError});
    case UdfLibCreateError: return messageText(kStrUdfLibCreateError, {libraryError});
    case UdfLibOpenError: return messageText(kStrUdfLibOpenError, {libraryError});
    case UdfLibWriteError: return messageText(kStrUdfLibWriteError, {libraryError, name});
    case UdfLibDeleteError: return messageText(kStrUdfLibDeleteError, {libraryError, name});
    case UdfLibAccessDenied: return messageText(kStrUdfLibAccessDenied);
    // UdfLibNotFound ends up here too, as it has no case of its own.
    default: return messageText(kStrUdfLibOtherError);
    }
}

}  // namespace kz::expr
