/*
 * Moves the document's report between memory, report files and library entries, and edits its
 * summary properties. A save copies the summary comments and the hard-blank code into the content,
 * stamps the header and encodes the whole stream into a buffer before the destination is touched.
 * A load decodes into a local ReportContent and moves it into the document only after the decode,
 * edition and chart checks have passed, so a refused report leaves the open content alone. Both
 * load paths leave their outcome in readError and lastDecode_.
 */
#include "document/repio.h"

#include <charconv>
#include <ctime>

#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/sql_report_source.h"
#include "platform/storage/summary_info.h"

using namespace kz::doc;

namespace kz {

namespace {

// StoreReport and ReadReport must use the same stream name, or a stored report would read back as
// holding no report.
constexpr const char kContents[] = "Contents";

// The File Properties dialog and its controls.
constexpr const char kPropertiesDialog[] = "132";
// The first five ids are the editable boxes that EditProperties ties to its copies; kCtlReportName
// is only written, at Init.
enum PropertiesControl : int {
    kCtlComments = 1101,
    kCtlAuthor = 1102,
    kCtlKeywords = 1103,
    kCtlTitle = 1104,
    kCtlSubject = 1105,
    kCtlReportName = 1106,  // static text
};
// The most characters a property keeps.
constexpr std::size_t kPropertyChars = 255;

// Records read straight from a library entry's stream.
class LibraryRecordSource : public RecordSource {
public:
    // Owns neither the engine nor the library. The caller rewinds the stream to the entry's first
    // cell before the first read and keeps the library open while records are read.
    LibraryRecordSource(kz::LibraryEngine& engine, kz::LibraryFile* lib) : engine_(engine), lib_(lib) {}
    bool header(std::uint16_t* type, std::uint16_t* length) override {
        std::uint8_t h[4];
        // Type and length come low byte first: the bytes 62 00 05 00 (hex) give type 98 and length
        // 5.
        if (engine_.ReadLibraryStream(lib_, 4, h) != kz::LibraryError::None) return false;
        *type = static_cast<std::uint16_t>(h[0] | (h[1] << 8));
        *length = static_cast<std::uint16_t>(h[2] | (h[3] << 8));
        return true;
    }
    bool data(std::uint8_t* dest, std::size_t n) override {
        // A record without data succeeds without a call to the engine.
        return n == 0 || engine_.ReadLibraryStream(lib_, n, dest) == kz::LibraryError::None;
    }

private:
    kz::LibraryEngine& engine_;
    kz::LibraryFile* lib_;
};

}  // namespace

// revisionCount and created are left as they stand; ReadReport replaces them when the file's
// summary carries usable values.
void CReportSummary::Reset(const std::string& userName) {
    title = kz::messageText(kStrUntitled);
    author = userName;
    subject.clear();
    keywords.clear();
    comments.clear();
}

// The dialog procedure writes only to local copies. The members are assigned after the dialog has
// answered OK, so Cancel needs no undo.
Outcome CReportSummary::EditProperties() {
    struct Item {
        int id;
        std::string* text;
    };
    // The index order is shared by this array, by items and by the assignments after the dialog; a
    // change to one needs the same change in the other two.
    std::string edited[5] = {comments, author, keywords, title, subject};
    const Item items[5] = {{kCtlComments, &edited[0]},
                           {kCtlAuthor, &edited[1]},
                           {kCtlKeywords, &edited[2]},
                           {kCtlTitle, &edited[3]},
                           {kCtlSubject, &edited[4]}};
    const std::string reportName = document->titleName;
    auto proc = [&](kz::DialogHost& host, kz::DialogEvent event, int id, std::intptr_t) -> bool {
        if (event == kz::DialogEvent::Init) {
            host.setItemText(kCtlReportName, reportName);
            for (const auto& item : items) {
                // The limit is set before the text goes in, and OK cuts each text to the same 255
                // characters again.
                host.setItemLimit(item.id, kPropertyChars);
                host.setItemText(item.id, *item.text);
            }
            return true;
        }
        if (event == kz::DialogEvent::Command && id == kz::kIdDlgOk) {
            // The comments box takes any length: it is cut as the others are.
            for (const auto& item : items) *item.text = host.itemText(item.id).substr(0, kPropertyChars);
            host.endDialog(kz::kIdDlgOk);
            return true;
        }
        return false;
    };
    // Any answer but OK counts as Declined, and returning here keeps the members and the modified
    // flag as they were.
    if (document->DoDialogParam(kPropertiesDialog, proc, 0) != kz::kIdDlgOk) return Outcome::Declined;
    comments = edited[0];
    author = edited[1];
    keywords = edited[2];
    title = edited[3];
    subject = edited[4];
    document->modified = true;  // OK marks the report changed, even with nothing edited
    return Outcome::Done;
}

// The document pointer is kept here and in the summary without ownership, so the document must
// outlive this object.
CKzRepIO::CKzRepIO(CKzDoc* doc) : document(doc), summary(doc) {}

void CKzRepIO::ResetSummaryForRead() { summary.Reset(defaultAuthor); }

// Must run before encodeReport in both saves, because the header is encoded as part of the
// content.
void CKzRepIO::StampHeader() {
    auto& h = document->content.header;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // decodeReport refuses any revision above 8 as newer, so raising this number without raising
    // that limit makes fresh files unreadable here.
    h.revision = 8;
    h.minor = 1;
    // tm_year counts from 1900 and tm_mon from 0: March 2024 arrives as 124 and 2 and is stored as
    // 2024 and 3.
    h.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    h.month = static_cast<std::uint8_t>(local.tm_mon + 1);
    h.day = static_cast<std::uint8_t>(local.tm_mday);
    h.hour = static_cast<std::uint8_t>(local.tm_hour);
    h.minute = static_cast<std::uint8_t>(local.tm_min);
    h.second = static_cast<std::uint8_t>(local.tm_sec);
    h.system = "Windows";
}

bool CKzRepIO::StoreReport(kz::storage::Element& root) {
    lastError_.clear();
    // Cleared first, so that a failed encoding leaves it false.
    saved = false;
    auto& content = document->content;
    content.description = summary.comments;
    content.spaceDot = static_cast<std::uint32_t>(spaceDot);
    StampHeader();
    EncodeResult er;
    Bytes records = encodeReport(content, Encoding::Storage, &er);
    // Only ok is tested: overflow concerns the narrower values of the library form.
    if (!er.ok) {
        lastError_ = kz::messageText(kStrRecordTooLong, {std::string_view(er.error)});
        return false;
    }
    // The trailer goes in raw behind the end record, where ReadReport found it. Decoding stops at
    // the end record, so these bytes are never parsed as records.
    records.insert(records.end(), contentsTrailer.begin(), contentsTrailer.end());

    // Every save stamps its own time as both the creation and the last save
    // time, whether the file is new or the one the report came from.
    const std::uint64_t now = kz::storage::currentFileTime();
    summary.created = now;
    kz::storage::SummaryProperties props;
    props.title = summary.title;
    props.subject = summary.subject;
    props.author = summary.author;
    props.keywords = summary.keywords;
    props.comments = summary.comments;
    // With no user name set, the earlier last author is kept.
    if (!defaultAuthor.empty()) summary.lastAuthor = defaultAuthor;
    props.lastAuthor = summary.lastAuthor;
    // The file gets the number of this save, while the counter itself moves only once the streams
    // are in place: a count of 4 writes "5" and then becomes 5.
    props.revision = std::to_string(summary.revisionCount + 1);
    props.created = summary.created;
    props.lastSaved = now;

    root.isStorage = true;
    root.stream(kz::storage::kSummaryStreamName).data = kz::storage::encodeSummary(props);
    root.stream(kContents).data = std::move(records);
    ++summary.revisionCount;
    saved = true;
    return true;
}

namespace {

// Damaged leaves the switch and shares the final return, which also serves any value outside the
// enumeration.
ReadResult readResultOf(DecodeStatus status) {
    switch (status) {
    case DecodeStatus::Ok: return ReadResult::Ok;
    case DecodeStatus::NotReport: return ReadResult::NotReport;
    case DecodeStatus::Damaged: break;
    }
    return ReadResult::Failed;
}

// The SQL edition's reader refuses a file holding a record 54 as no
// report, without a message of its own (the caller's says it is none).
void refuseForEdition(const CKzDoc& doc, DecodeResult& result) {
    // Only a decode that went well is turned down here, so a damaged file keeps its own status and
    // error text.
    if (result.status != DecodeStatus::Ok || !result.sqlRefusedRecord || doc.edition != kz::Edition::Sql) return;
    result.status = DecodeStatus::NotReport;
    result.error.clear();
}

// A report whose chart records the charts cannot read is damaged.
void checkCharts(const CKzDoc& doc, const ReportContent& content, DecodeResult& result) {
    // Runs after refuseForEdition, so the charts of a report already refused are not examined. The
    // first chart that gives a reason ends the check, and an empty reason means the record can be
    // read.
    if (result.status != DecodeStatus::Ok) return;
    for (const auto& ch : content.charts) {
        std::string why = doc.chartRecords->unreadable(ch.record);
        if (!why.empty()) {
            result.status = DecodeStatus::Damaged;
            result.error = std::move(why);
            return;
        }
    }
}

}  // namespace

// Works in the order decode, checks, data sources, replacement. Everything that can refuse the
// report comes before the first change to the content, the summary or the trailer.
ReadResult CKzRepIO::ReadReport(const kz::storage::Element& root) {
    lastError_.clear();
    readError = ReadResult::Ok;
    changedWhileLoading = false;
    const auto* contents = root.find(kContents);
    // A storage that happens to carry the name has no record bytes, so it counts as no report.
    if (!contents || contents->isStorage) {
        lastDecode_ = DecodeResult{DecodeStatus::NotReport, "the file holds no report", false};
        readError = ReadResult::NotReport;
        lastError_ = lastDecode_.error;
        return readError;
    }
    // The source only points into the element's bytes, so root must stay unchanged until the
    // trailer has been copied out below.
    MemoryRecordSource src(contents->data.data(), contents->data.size());
    ReportContent content;
    lastDecode_ = decodeReport(src, Encoding::Storage, &content);
    refuseForEdition(*document, lastDecode_);
    checkCharts(*document, content, lastDecode_);
    if (lastDecode_.status != DecodeStatus::Ok) {
        readError = readResultOf(lastDecode_.status);
        lastError_ = lastDecode_.error;
        return readError;
    }
    // The data sources it names, made where missing, before it takes the
    // open report's place.
    switch (doc::ensureReportDataSources(*document, content)) {
    case doc::ReportSourcesCheck::Ready: break;
    // lastError_ stays empty for this result and the next; the reason is carried by the result
    // code alone.
    case doc::ReportSourcesCheck::Declined: return readError = ReadResult::Declined;
    case doc::ReportSourcesCheck::Failed: return readError = ReadResult::NoDataSource;
    }
    ResetSummaryForRead();
    // The offset stands just past the end record, where decodeReport stopped. In a 500-byte stream
    // whose end record finishes at byte 460, the last 40 bytes become the trailer.
    contentsTrailer.assign(contents->data.begin() + static_cast<long>(src.offset()), contents->data.end());
    document->content = std::move(content);
    spaceDot = static_cast<std::int32_t>(document->content.spaceDot);
    // The comments come from the description record; the summary stream's own comments are not
    // read back.
    summary.comments = document->content.description;

    // The summary stream: a missing or damaged one keeps the defaults.
    if (const auto* s = root.find(kz::storage::kSummaryStreamName); s && !s->isStorage) {
        kz::storage::SummaryProperties props;
        // Filled with the defaults first, so that a property the decoding does not set keeps its
        // default.
        props.title = summary.title;
        props.subject = summary.subject;
        props.author = summary.author;
        props.keywords = summary.keywords;
        bool timeValid = false;
        if (kz::storage::decodeSummary(s->data, &props, &timeValid)) {
            summary.title = props.title;
            summary.subject = props.subject;
            summary.author = props.author;
            summary.keywords = props.keywords;
            std::int32_t count = 0;
            auto [p, ec] = std::from_chars(props.revision.data(), props.revision.data() + props.revision.size(), count);
            // "12" gives 12 and "7x" gives 7; an empty text, one without leading digits or a
            // number too large for 32 bits leaves the count alone.
            if (ec == std::errc() && p != props.revision.data()) summary.revisionCount = count;
            if (timeValid) summary.created = props.created;
        }
    }
    return ReadResult::Ok;
}

// Writes the new records to a chain of their own, then points the directory entry at it, and frees
// the old chain last. Until that switch the old entry stays complete, so a failure only has to
// give back the new chain.
Outcome CKzRepIO::SaveToLibrary(const std::string& libraryPath, const std::string& entryName) {
    CKzDoc& doc = *document;
    kz::LibraryEngine& engine = doc.Library();
    // Shows the engine's current error text, so it has to be called before any further engine
    // call, such as a close, can replace that error.
    auto writingError = [&] {
        doc.MessageDialog(kz::kMsgError,
                          kz::messageText(kStrWritingReport, {std::string_view(engine.GetLibraryErrorText())}));
    };
    // The library form first, so that a report that cannot be kept in a
    // library changes nothing in it.
    doc.content.description = summary.comments;
    doc.content.spaceDot = static_cast<std::uint32_t>(spaceDot);
    StampHeader();
    EncodeResult er;
    const Bytes records = encodeReport(doc.content, Encoding::Library, &er);
    // A value such as 70000 bound for a 16-bit slot sets overflow while ok stays true. The entry
    // would read back different from the open report, so it is refused as well.
    if (!er.ok || er.overflow) {
        doc.MessageDialog(kz::kMsgError, er.ok ? kz::messageText(kStrLibraryInformationLoss)
                                               : kz::messageText(kStrRecordTooLong, {std::string_view(er.error)}));
        return Outcome::Failed;
    }
    // Passed by pointer and tested again after the open, which may have changed it to the format
    // found.
    std::uint16_t format = 5;
    // The library's name is ANSI, as the document keeps names.
    kz::LibraryFile* lib = engine.OpenLibraryFile(kz::files::resolvePath(libraryPath), kz::LibraryShare::DenyWrite,
                                                  kz::LibraryAccess::ReadWrite, &format, 512);
    if (!lib) {
        writingError();
        return Outcome::Failed;
    }
    if (format != 5) {  // a library of the previous format is only read
        engine.CloseLibraryFile(lib);
        return Outcome::Failed;
    }
    kz::LibraryDirNode* old = engine.FindLibraryEntry(lib, entryName);
    // A missing name is the normal case for a first save. Any other error means the directory
    // could not be searched, and adding an entry then could duplicate one.
    if (!old && engine.lastError() != kz::LibraryError::NoSuchName) {
        writingError();
        engine.CloseLibraryFile(lib);
        return Outcome::Failed;
    }
    Outcome result = Outcome::Failed;
    const std::uint32_t chain = engine.NewLibraryChain(lib);
    // Zero stands for failure here, not for a chain.
    if (chain == 0) {
        writingError();
    } else if (engine.WriteLibraryStream(lib, records.size(), records.data(), true, false) != kz::LibraryError::None) {
        writingError();
        engine.FreeLibraryChain(lib, chain);
    } else {
        kz::LibraryDirNode node;
        node.name = entryName;
        node.firstCell = chain;
        // An existing entry only has its start changed; a new name gets an entry of its own.
        const kz::LibraryError switched =
            old ? engine.SetLibraryEntryStart(lib, node) : engine.AddLibraryEntry(lib, node);
        if (switched != kz::LibraryError::None) {
            writingError();
            engine.FreeLibraryChain(lib, chain);
        } else {
            // Freed only after the entry points at the new chain; sooner, a failed switch would
            // leave the entry without its data.
            if (old) engine.FreeLibraryChain(lib, old->firstCell);
            result = Outcome::Done;
        }
    }
    // Comes after the last use of old->firstCell.
    engine.FreeLibraryDirectory(old);
    engine.CloseLibraryFile(lib);
    saved = result == Outcome::Done;
    return result;
}

// An entry holds the record stream alone, so title, author, subject and keywords stay at their
// reset values and only the comments come from the report.
ReadResult CKzRepIO::LoadFromLibrary(const std::string& libraryPath, const std::string& entryName) {
    CKzDoc& doc = *document;
    kz::LibraryEngine& engine = doc.Library();
    lastError_.clear();
    readError = ReadResult::Ok;
    ResetSummaryForRead();
    std::uint16_t format = 5;
    kz::LibraryFile* lib = engine.OpenLibraryFile(kz::files::resolvePath(libraryPath), kz::LibraryShare::DenyWrite,
                                                  kz::LibraryAccess::Read, &format, 512);
    if (!lib) {
        readError = ReadResult::LibraryError;
        return readError;
    }
    // Format 0 marks a library of the previous format, which can be read though SaveToLibrary will
    // not write to it.
    oldFormatLibrary = format == 0;
    kz::LibraryDirNode* node = engine.FindLibraryEntry(lib, entryName);
    if (!node) {
        engine.CloseLibraryFile(lib);
        readError = ReadResult::LibraryError;
        return readError;
    }
    engine.RewindLibraryStream(lib, node->firstCell);
    LibraryRecordSource src(engine, lib);
    ReportContent content;
    lastDecode_ = decodeReport(src, Encoding::Library, &content);
    refuseForEdition(doc, lastDecode_);
    checkCharts(doc, content, lastDecode_);
    // Taken before the directory is freed and the library closed, since those calls may replace
    // it. It is put back below when it explains a short read, for a caller that fetches the
    // message from the engine.
    const kz::LibraryError libError = engine.lastError();
    engine.FreeLibraryDirectory(node);
    engine.CloseLibraryFile(lib);
    if (lastDecode_.status != DecodeStatus::Ok) {
        // A short read inside the library is the library's error.
        if (lastDecode_.status == DecodeStatus::Damaged && libError != kz::LibraryError::None) {
            engine.setLastError(libError);
            readError = ReadResult::LibraryError;
        } else {
            readError = readResultOf(lastDecode_.status);
        }
        lastError_ = lastDecode_.error;
        return readError;
    }
    doc.content = std::move(content);
    // An entry has no trailer; keeping the one of an earlier file would write that file's embedded
    // items behind this report.
    contentsTrailer.clear();
    spaceDot = static_cast<std::int32_t>(doc.content.spaceDot);
    summary.comments = doc.content.description;
    return ReadResult::Ok;
}

// Reads at most two records of each entry instead of decoding the report. An entry that cannot be
// read still gets an info object, with an empty description, and the loop goes on.
void CKzRepIO::ReadLibraryEntryInfo(kz::LibraryFile* lib, kz::LibraryDirNode* list) {
    kz::LibraryEngine& engine = document->Library();
    for (kz::LibraryDirNode* node = list; node; node = node->next) {
        auto info = std::make_unique<kz::LibraryEntryInfo>();
        node->description.clear();
        engine.RewindLibraryStream(lib, node->firstCell);
        LibraryRecordSource src(engine, lib);
        std::uint16_t type = 0, length = 0;
        Bytes data;
        if (src.header(&type, &length)) {
            data.resize(length);
            // The mask strips the two framing bits from the type. A length above 8 is needed
            // because the seconds are in data[8]; bytes 0 and 1 hold the revision and are passed
            // over.
            if (src.data(data.data(), length) && (type & 0x3FFF) == 1 && length > 8) {
                info->year = data[2] | (data[3] << 8);
                info->month = data[4];
                info->day = data[5];
                info->hour = data[6];
                info->minute = data[7];
                info->second = data[8];
                if (length >= 10)
                    for (std::size_t i = 9; i < data.size() && data[i]; ++i)
                        info->ident.push_back(static_cast<char>(data[i]));
                // The description, when the next record is one.
                if (src.header(&type, &length) && (type & 0x3FFF) == 98) {
                    data.resize(length);
                    if (src.data(data.data(), length)) {
                        std::string text(data.begin(), data.end());
                        // Cut at the first NUL, as decodeReport cuts the same record.
                        if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
                        node->description = text;
                    }
                }
            }
        }
        node->info = std::move(info);
    }
    // Clears what an unreadable entry may have left behind, so that one bad entry does not make
    // the whole listing look failed.
    engine.setLastError(kz::LibraryError::None);
}

}  // namespace kz
