#pragma once
// CKzRepIO: the document's reader and writer of reports, holding the
// report's summary properties and the state of one read or write.
#include <cstdint>
#include <string>
#include <vector>

#include "document/outcome.h"
#include "document/report_codec.h"
#include "document/report_data.h"
#include "platform/storage/compound_file.h"

class CKzDoc;

namespace kz {
struct LibraryFile;
struct LibraryDirNode;
}  // namespace kz

class CReportSummary {
public:
    explicit CReportSummary(CKzDoc* doc) : document(doc) {}
    // The summary of a new report: title "Untitled", author the user name,
    // subject, keywords and comments empty; the last author stays.
    void Reset(const std::string& userName);
    // The File Properties dialog: Done after OK (the report counts as
    // changed), Declined after Cancel.
    kz::Outcome EditProperties();

    CKzDoc* document;
    std::string author, lastAuthor, keywords, title, subject, comments;
    std::int32_t revisionCount = 0;
    std::uint64_t created = 0;  // file time, 0 until the first store
};

// What reading a report gave (the numbers are the reader's own codes).
enum class ReadResult : int {
    Ok = 0,
    LibraryError = 3,  // the library could not be read: its error is in the document's library engine
    NotReport = 4,     // not a report, or of an unknown revision
    Failed = -1,       // damaged or unreadable (LastError() and LastDecode() say why)
};

class CKzRepIO {
public:
    explicit CKzRepIO(CKzDoc* doc);

    // Writes the summary stream and the "Contents" record stream of the
    // document's content into the root storage. False when a record cannot
    // be written: the reason is in LastError() and the root is unchanged.
    bool StoreReport(kz::storage::Element& root);
    // Reads the "Contents" stream into the document's content, then the
    // summary stream (a damaged summary keeps the defaults).
    ReadResult ReadReport(const kz::storage::Element& root);

    // A library entry (library encoding). SaveToLibrary fails with a message
    // shown, and the library keeps its old entry.
    kz::Outcome SaveToLibrary(const std::string& libraryPath, const std::string& entryName);
    ReadResult LoadFromLibrary(const std::string& libraryPath, const std::string& entryName);

    // The library dialogs' entry information: the date of the last save and
    // the identifying text of each entry's header record, and its
    // description.
    void ReadLibraryEntryInfo(kz::LibraryFile* lib, kz::LibraryDirNode* list);

    const std::string& LastError() const { return lastError_; }
    const kz::doc::DecodeResult& LastDecode() const { return lastDecode_; }

    CKzDoc* document;
    CReportSummary summary;
    bool sameAsLoaded = false;  // the save goes to the file the report came from
    ReadResult readError = ReadResult::Ok;
    bool changedWhileLoading = false;
    bool saved = false;
    std::int32_t spaceDot = 183;
    bool oldFormatLibrary = false;
    std::string defaultAuthor;  // the program's user name
    // What followed the end record in "Contents" (the framework's list of
    // embedded items), carried through load and save unchanged.
    kz::doc::Bytes contentsTrailer;

private:
    void ResetSummaryForRead();
    void StampHeader();
    std::string lastError_;
    kz::doc::DecodeResult lastDecode_;
};
