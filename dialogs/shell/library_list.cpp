/*
 * Reads a report library's directory into a sorted list and carries out deletes and copies on that
 * library. Fill opens the library, takes over the engine's linked directory as LibraryListEntry
 * values, frees it and closes the file, so no library stays open between calls. Delete and Copy
 * take an index into the list last read, open the library named in library_ again, and find the
 * entry by its stored name.
 */
#include "dialogs/shell/library_list.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "document/kz_doc.h"
#include "document/repio.h"
#include "platform/codepage/codepage.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "services/library_engine.h"

namespace kz::shell {

namespace {

constexpr unsigned kStrInvalidLibrary = 752;
constexpr unsigned kStrDeletingReport = 739;
constexpr unsigned kStrLibraryWord = 233;

// A negative year marks an entry without a save date. Otherwise May 9, 1998 at 7:03 gives
// "05/09/1998  07:03:00".
std::string savedText(const LibraryEntryInfo& info) {
    if (info.year < 0) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d  %02d:%02d:%02d", info.month, info.day, info.year, info.hour,
                  info.minute, info.second);
    return text;
}

bool lessNoCase(const LibraryListEntry& a, const LibraryListEntry& b) {
    return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
}

}  // namespace

std::string libraryStatusText(const std::string& library) {
    return messageText(kStrLibraryWord) + ": " + std::string(files::fileNamePart(library));
}

// The old entries go and library_ changes before the open is tried, so a failed read leaves an
// empty list under the new name.
bool LibraryList::Fill(const std::string& library, std::string* error) {
    entries_.clear();
    library_ = library;
    LibraryEngine& engine = doc_->Library();
    bool oldFormat = false;
    LibraryFile* lib = doc_->OpenReportLibrary(library, doc::LibraryUse::Read, &oldFormat);
    if (!lib) {
        if (error) *error = messageText(kStrInvalidLibrary);
        return false;
    }
    LibraryDirNode* list = engine.ReadLibraryDirectory(lib);
    // A null list alone is no failure: a library without reports gives one too, and only the
    // engine's last error tells the two apart.
    if (!list && engine.lastError() != LibraryError::None) {
        if (error) *error = engine.GetLibraryErrorText();
        engine.CloseLibraryFile(lib);
        return false;
    }
    doc_->RepIO()->ReadLibraryEntryInfo(lib, list);
    for (const LibraryDirNode* node = list; node; node = node->next) {
        LibraryListEntry entry;
        // Kept untranslated, because Delete and Copy hand this name back to the engine.
        entry.storedName = node->name;
        // A library of the previous format kept its names in the DOS
        // character set: they are listed as the user reads them.
        entry.name = oldFormat ? codepage::oemToAnsi(codepage::defaultOemCodePage(), node->name) : node->name;
        entry.comment = node->description;
        if (node->info) {
            entry.saved = savedText(*node->info);
            entry.userId = node->info->ident;
        }
        entries_.push_back(std::move(entry));
    }
    LibraryEngine::FreeLibraryDirectory(list);
    engine.CloseLibraryFile(lib);
    // The sort is stable, so names that differ only in case keep their directory order.
    std::stable_sort(entries_.begin(), entries_.end(), lessNoCase);
    return true;
}

// With "Salary" and "Sales" listed, "sal" gives 0 and "SALE" gives 1; an empty prefix matches
// nothing.
int LibraryList::FindPrefix(std::string_view prefix) const {
    if (prefix.empty()) return -1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name.size() >= prefix.size() &&
            strncasecmp(entries_[i].name.c_str(), std::string(prefix).c_str(), prefix.size()) == 0)
            return static_cast<int>(i);
    return -1;
}

// Indexes held from before the call no longer apply afterwards, since the list is read again
// whether or not the delete worked. An index out of range returns false and leaves *error
// untouched.
bool LibraryList::Delete(int index, std::string* error) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return false;
    const std::string name = entries_[index].storedName;
    LibraryEngine& engine = doc_->Library();
    LibraryFile* lib = doc_->OpenReportLibrary(library_, doc::LibraryUse::Change, nullptr);
    bool done = false;
    if (lib) {
        LibraryDirNode* node = engine.FindLibraryEntry(lib, name);
        done = node && engine.DeleteLibraryEntry(lib, *node) == LibraryError::None;
        LibraryEngine::FreeLibraryDirectory(node);
        if (!done && error) *error = messageText(kStrDeletingReport, {std::string_view(engine.GetLibraryErrorText())});
        engine.CloseLibraryFile(lib);
    } else if (error) {
        *error = messageText(kStrDeletingReport, {std::string_view(engine.GetLibraryErrorText())});
    }
    if (done && doc_->reportOpen && strcasecmp(doc_->reportName.c_str(), name.c_str()) == 0) doc_->modified = true;
    // The return value and *error speak of the deletion only; a failure to read the list again is
    // not reported.
    std::string ignored;
    Fill(library_, &ignored);
    return done;
}

bool LibraryList::Copy(int index, const std::string& target, const std::string& newName) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return false;
    LibraryEngine& engine = doc_->Library();
    LibraryFile* source = doc_->OpenReportLibrary(library_, doc::LibraryUse::Read, nullptr);
    if (!source) return false;
    // The target is named as the dialog names files (ANSI).
    const bool copied =
        engine.CopyLibraryEntry(source, files::resolvePath(target), entries_[index].storedName, newName);
    engine.CloseLibraryFile(source);
    return copied;
}

}  // namespace kz::shell
