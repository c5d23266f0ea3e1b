#pragma once
// The reports of a report library as the library dialogs list them: sorted
// by name without regard to case, each with its comment and the date, time
// and user of its last save; and the dialogs' changes to the library
// (delete an entry, copy one into another library). Plain C++ over the
// document's library engine; errors are the engine's texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kz {
class CKzDoc;
}

namespace kz::shell {

struct LibraryListEntry {
    std::string name;        // as listed: ANSI
    std::string storedName;  // as the library's directory holds it (OEM in a library of the previous format)
    std::string comment;
    std::string saved;   // "MM/DD/YYYY  HH:MM:SS"; empty when the entry has no save date
    std::string userId;  // empty when none
};

// "Library: <file name>", the status bar's line for a library.
std::string libraryStatusText(const std::string& library);

class LibraryList {
public:
    explicit LibraryList(CKzDoc& doc) : doc_(&doc) {}

    // Reads the library's entries. False when it cannot be read: the
    // open's own message has been shown, *error holds what the dialog adds
    // ("Invalid report library", or the library engine's error text).
    bool Fill(const std::string& library, std::string* error);
    const std::string& library() const { return library_; }
    const std::vector<LibraryListEntry>& entries() const { return entries_; }
    // The first entry whose name begins with prefix (any case), or -1.
    int FindPrefix(std::string_view prefix) const;

    // Deletes the entry; false with "<error> deleting report". The open
    // report, when it was that entry, is marked changed: it no longer has a
    // stored copy. The list is read again.
    bool Delete(int index, std::string* error);
    // Copies the entry into the library target under newName (the engine
    // asks before it replaces an entry and shows its own messages).
    bool Copy(int index, const std::string& target, const std::string& newName);

private:
    CKzDoc* doc_;
    std::string library_;
    std::vector<LibraryListEntry> entries_;
};

}  // namespace kz::shell
