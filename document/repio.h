#pragma once
// CKzRepIO: the document's reader and writer of reports, holding the
// report's summary properties and the state of one read or write.
#include <cstdint>
#include <string>
#include <vector>

#include "document/report_data.h"
#include "platform/storage/compound_file.h"

class CKzDoc;

class CReportSummary {
public:
    explicit CReportSummary(CKzDoc* doc) : document(doc) {}
    // The summary of a new report: title "Untitled", author the user name,
    // subject, keywords and comments empty; the last author stays.
    void Reset(const std::string& userName);

    CKzDoc* document;
    std::string author, lastAuthor, keywords, title, subject, comments;
    std::int32_t revisionCount = 0;
    std::uint64_t created = 0;   // file time, 0 until the first store
};

// Read results.
enum ReadResult : int {
    kReadOk = 0,
    kReadLibraryError = 3,
    kReadNotReport = 4,
    kReadFailed = -1,
};

class CKzRepIO {
public:
    explicit CKzRepIO(CKzDoc* doc);

    // Writes the summary stream and the "Contents" record stream into the
    // root storage. 0 success; otherwise the reason is in LastError().
    int StoreReport(kz::storage::Element& root);
    // Reads the "Contents" stream, then the summary stream (a damaged
    // summary keeps the defaults). Answers a ReadResult.
    int ReadReport(const kz::storage::Element& root);

    // Records of a library entry (library encoding).
    int SaveToLibrary(const std::string& libraryPath, const std::string& entryName);
    int LoadFromLibrary(const std::string& libraryPath, const std::string& entryName);

    const std::string& LastError() const { return lastError_; }

    CKzDoc* document;
    CReportSummary summary;
    bool sameAsLoaded = false;   // the save goes to the file the report came from
    int readError = 0;
    bool changedWhileLoading = false;
    bool saved = false;
    std::int32_t spaceDot = 183;
    bool oldFormatLibrary = false;
    std::string defaultAuthor;   // the program's user name

private:
    std::string lastError_;
};
