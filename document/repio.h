#pragma once
// The report reader and writer of the document (CKzRepIO) and the report's
// summary properties (CReportSummary).
#include <cstdint>
#include <string>
#include <vector>

#include "document/outcome.h"
#include "document/report_codec.h"
#include "document/report_data.h"
#include "platform/storage/compound_file.h"

namespace kz {

class CKzDoc;
struct LibraryFile;
struct LibraryDirNode;

// CReportSummary: the report's summary properties (title, subject, author,
// keywords, comments, revision count and creation time), kept in the
// summary stream of a report file and edited in the File Properties dialog.
class CReportSummary {
public:
    explicit CReportSummary(CKzDoc* doc) : document(doc) {}
    // The summary of a new report: title "Untitled", author the user name,
    // subject, keywords and comments empty; the last author stays.
    void Reset(const std::string& userName);
    // The File Properties dialog: Done after OK (the report counts as
    // changed), Declined after Cancel.
    Outcome EditProperties();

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
    // The data source the report names is not here and was not made: the
    // user cancelled (Declined), or making or connecting it failed with its
    // message shown (NoDataSource). The open report stays as it was.
    Declined = 5,
    NoDataSource = 6,
};

// CKzRepIO: the report reader and writer. It reads and writes the report
// content of the document to report files and library entries, holding the
// summary properties and the state of one read or write.
class CKzRepIO {
public:
    explicit CKzRepIO(CKzDoc* doc);

    // Writes the summary stream and the "Contents" record stream of the
    // document's content into the root storage. False when a record cannot
    // be written: the reason is in LastError() and the root is unchanged.
    bool StoreReport(storage::Element& root);
    // Reads the "Contents" stream into the document's content, then the
    // summary stream (a damaged summary keeps the defaults).
    ReadResult ReadReport(const storage::Element& root);

    // A library entry (library encoding). SaveToLibrary fails with a message
    // shown, and the library keeps its old entry.
    Outcome SaveToLibrary(const std::string& libraryPath, const std::string& entryName);
    ReadResult LoadFromLibrary(const std::string& libraryPath, const std::string& entryName);

    // The library dialogs' entry information: the date of the last save and
    // the identifying text of each entry's header record, and its
    // description.
    void ReadLibraryEntryInfo(LibraryFile* lib, LibraryDirNode* list);

    // Why the last read or store failed, and what the last read gave.
    const std::string& LastError() const { return lastError_; }
    const doc::DecodeResult& LastDecode() const { return lastDecode_; }

    CKzDoc* document;
    CReportSummary summary;
    bool sameAsLoaded = false;              // the save goes to the file the report came from
    ReadResult readError = ReadResult::Ok;  // what the last read gave
    bool changedWhileLoading = false;       // the load changed the report: it counts as modified
    bool saved = false;                     // the last store or library save went through
    std::int32_t spaceDot = 183;            // the hard-blank character of the report's texts
    bool oldFormatLibrary = false;          // the report came from a library of the previous format
    std::string defaultAuthor;              // the program's user name
    // What followed the end record in "Contents" (the framework's list of
    // embedded items), carried through load and save unchanged.
    doc::Bytes contentsTrailer;

private:
    // The summary of a report about to be read: a new report's.
    void ResetSummaryForRead();
    // The header record of a save: this revision, the time, the system.
    void StampHeader();
    std::string lastError_;
    doc::DecodeResult lastDecode_;
};

}  // namespace kz
