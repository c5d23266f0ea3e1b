// New, open, save and close of report files and library entries.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/report_formats.h"
#include "expr/run/interpreter_model.h"
#include "document/model_load.h"
#include "document/repio.h"
#include "model/composite.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "services/file_locations.h"
#include "sql/sql_tables.h"

using namespace kz::doc;
namespace fs = std::filesystem;

namespace kz {

void CKzDoc::NewEmptyReport() {
    ++reportGeneration;
    ResetReportLayout();
    InitReportDefaults();
    content = ReportContent{};
    content.formats = doc::formatsFrom(programIntl);
    content.trueText = newReportDefaults.trueText;
    content.falseText = newReportDefaults.falseText;
    UpdateLogicalTextWidth();
    if (recordModel_) kz::expr::setReportIntl(*recordModel_, doc::intlWithFormats(programIntl, content.formats));
    exportStore_->resetToDefaults();
    repIO_->summary.Reset(repIO_->defaultAuthor);
    repIO_->contentsTrailer.clear();
    repIO_->sameAsLoaded = false;
    embedded.clear();
    openLock_.release();
    pathName.clear();
    reportName.clear();
    titleName = kz::messageText(kStrUntitled);
    reportLibraryEntry = -1;
    titleLocked = false;
    reportOpen = true;
    modified = true;  // every new report counts as modified
}

// Steps common to every load once the content is read: the tables, the
// text objects' hard blanks, and the warning about unknown records.
void CKzDoc::AfterContentRead() {
    ++reportGeneration;
    // A report of a revision before 7 named the old printer's fonts by
    // number: they become faces this machine has.
    if (content.header.revision < 7)
        doc::ConvertOldReportFonts(content, content.printer ? content.printer->driver : std::string(), *oldReportFonts);
    LoadTablesFromContent();
    const auto current = static_cast<char>(recordModel_ ? recordModel_->compare.spaceDotChar : 183);
    const auto stored = static_cast<char>(content.spaceDot);
    if (stored != current)
        for (auto& t : textObjects) std::replace(t.text.begin(), t.text.end(), stored, current);
    if (!content.unrecognisedTypes.empty() && !viewerMode) {
        std::string text = kz::messageText(kStrUnrecognisedTypes);
        for (std::size_t i = 0; i < content.unrecognisedTypes.size(); ++i)
            text +=
                kz::formatMessage(i == 0 ? ": %X" : ", %X", {static_cast<std::int64_t>(content.unrecognisedTypes[i])});
        MessageDialog(kz::kMsgWarning, text);
    }
}

Outcome CKzDoc::LoadIntoModel() {
    exportStore_->resetToDefaults();
    if (exportStore_->readFromContent(content, paths) != Outcome::Done) {
        MessageDialog(kz::kMsgError, kz::messageText(kStrErrorReadingReport));
        return Outcome::Failed;
    }
    // Before the tables open and the calculations compile: their logical
    // fields and results take the width of this report's texts.
    UpdateLogicalTextWidth();
    if (onReportLoaded) {
        const Outcome outcome = onReportLoaded(*this);
        if (outcome == Outcome::Done) TakeProgramMeasuringSystem();
        return outcome;
    }
    if (!recordModel_) {
        TakeProgramMeasuringSystem();
        return Outcome::Done;
    }
    const ModelLoadResult loaded = loadContentIntoModel(*this, *recordModel_);
    if (loaded.outcome != Outcome::Done) return loaded.outcome;
    // The records the report prints: non-deleted, deleted or all.
    const std::int32_t printRecords = settings[kz::kRsDeletedSelection];
    recordModel_->engine.readDeleted = printRecords != 0;
    recordModel_->engine.readUndeleted = printRecords != 1;
    // The charts name fields by their numbers in the file too.
    const std::string charts = RenumberChartFields(loaded.storedToCurrent);
    if (!charts.empty()) MessageDialog(kz::kMsgWarning, charts);
    TakeProgramMeasuringSystem();
    return Outcome::Done;
}

std::string CKzDoc::RenumberChartFields(const std::vector<int>& fieldMap) {
    std::string first;
    if (!recordModel_) return first;
    for (auto& chart : charts) {
        std::string message = chartRecords->renumberFields(chart.record, fieldMap, *recordModel_);
        if (message.empty() || chart.needsCorrection) continue;
        chart.needsCorrection = true;
        if (first.empty()) first = std::move(message);
    }
    return first;
}

std::vector<std::int32_t> CKzDoc::ChartFieldNumbers() const {
    std::vector<std::int32_t> numbers;
    for (const auto& chart : charts) {
        const auto some = chartRecords->fieldNumbers(chart.record);
        numbers.insert(numbers.end(), some.begin(), some.end());
    }
    return numbers;
}

namespace {

bool chartShowsAny(const doc::ChartRecordCodec& codec, std::span<const std::uint8_t> record,
                   const std::vector<int>& fields) {
    if (codec.bandLine(record) < 0) return false;
    const std::vector<std::int32_t> numbers = codec.fieldNumbers(record);
    return std::any_of(numbers.begin(), numbers.end(), [&fields](std::int32_t n) {
        return std::find(fields.begin(), fields.end(), n) != fields.end();
    });
}

}  // namespace

bool CKzDoc::fieldFeedsChart(int fieldIndex) {
    return std::any_of(charts.begin(), charts.end(), [&](const doc::ChartObject& chart) {
        return chartShowsAny(*chartRecords, chart.record, {fieldIndex});
    });
}

std::vector<std::string> CKzDoc::chartsUsingFields(const std::vector<int>& fieldIndexes) {
    std::vector<std::string> titles;
    for (const doc::ChartObject& chart : charts) {
        if (!chartShowsAny(*chartRecords, chart.record, fieldIndexes)) continue;
        std::string title = chartRecords->title(chart.record);
        if (!title.empty()) titles.push_back(std::move(title));
    }
    return titles;
}

void CKzDoc::StoreFromModel() {
    exportStore_->storeToContent(paths, content);
    if (onReportSaving)
        onReportSaving(*this);
    else if (recordModel_)
        storeModelIntoContent(*this, *recordModel_);
}

bool CKzDoc::IsCompoundFileInUse(const fs::path& path) const { return kz::storage::isFileLockedElsewhere(path); }

fs::path CKzDoc::MakeInUseCopy(const fs::path& path) {
    const std::string prefix = kz::messageText(kStrCopyOf);
    const fs::path dir = path.parent_path();
    const std::string stem = path.stem().string(), ext = path.extension().string();
    const auto bytes = kz::files::readWholeFile(path);
    if (!bytes) return {};
    const std::string& data = *bytes;
    // The first name not yet taken: "Copy of R.KZD", "Copy of R (2).KZD", ...
    for (int i = 1; i < 1000; ++i) {
        const std::string name = prefix + stem + (i == 1 ? "" : " (" + std::to_string(i) + ")") + ext;
        const fs::path target = dir / name;
        int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (out < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        bool ok = true;
        std::size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::write(out, data.data() + done, data.size() - done);
            if (n <= 0) {
                ok = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (::close(out) != 0) ok = false;
        if (!ok) {
            ::unlink(target.c_str());
            return {};
        }
        return target;
    }
    return {};
}

bool CKzDoc::ReadEmbeddedObjects(const kz::storage::Element& root) {
    embedded.clear();
    const doc::ItemScreen screen{screenDpiX, screenDpiX, measuringSystem != 1};
    for (const auto& child : root.children) {
        if (!child.isStorage) continue;
        EmbeddedObject object{child, std::nullopt};
        if (const auto* stream = child.find(doc::kItemRecordStream); stream && !stream->isStorage) {
            std::string why;
            object.record = doc::decodeItemRecord(stream->data, &why);
            if (!object.record) {
                // A damaged object record fails the whole read, as a damaged report record does.
                MessageDialog(kz::kMsgError, kz::messageText(kStrErrorReadingReport) + ": " + why);
                embedded.clear();
                CloseReport(true);
                return false;
            }
            doc::fitItemToScreen(*object.record, screen);
        }
        embedded.push_back(std::move(object));
    }
    return true;
}

Outcome CKzDoc::OpenReportFile(const fs::path& requested) {
    // A name relative to the working folder (a command-line argument) is
    // kept whole: the report's folder later completes bare file names, such
    // as a pasted picture's, and an empty folder would send them elsewhere.
    std::error_code absoluteError;
    fs::path path = fs::absolute(requested, absoluteError);
    if (absoluteError) path = requested;
    if (!isCompoundFile(path)) {
        MessageDialog(kz::kMsgError, kz::messageText(kStrReadFailed, {std::string_view("not a report file")}));
        return Outcome::Failed;
    }
    if (IsCompoundFileInUse(path)) {
        if (MessageDialog(kz::kMsgQuestionYes,
                          kz::messageText(kStrFileInUse, {std::string_view(kz::files::fromNativePath(path))})) !=
            kz::kIdYes)
            return Outcome::Declined;
        const fs::path copy = MakeInUseCopy(path);
        if (copy.empty()) {
            MessageDialog(kz::kMsgWarning, kz::messageText(kStrInUseCopyFailed));
        } else {
            if (!inUseCopy.empty() && !inUseCopySaved) {
                std::error_code ec;
                fs::remove(inUseCopy, ec);
            }
            inUseCopy = copy;
            inUseCopySaved = false;
            path = copy;
        }
    }
    // The functions its calculations call, as the library holds them now.
    if (!RefreshUdfs()) return Outcome::Failed;
    std::string error;
    auto root = kz::storage::readCompoundFile(path, &error);
    if (!root) {
        MessageDialog(kz::kMsgError, kz::messageText(kStrReadFailed, {std::string_view(error)}));
        return Outcome::Failed;
    }
    const ReadResult result = repIO_->ReadReport(*root);
    // Its data source missing and not made: the open report stays.
    if (result == ReadResult::Declined) return Outcome::Declined;
    if (result == ReadResult::NoDataSource) return Outcome::Failed;
    if (result != ReadResult::Ok) {
        const auto& dec = repIO_->LastDecode();
        std::string text = result == ReadResult::NotReport ? kz::messageText(kStrInvalidRevision)
                           : dec.invalidType               ? kz::messageText(kStrInvalidReportType)
                                                           : kz::messageText(kStrErrorReadingReport);
        if (!repIO_->LastError().empty() && !dec.invalidType) text += ": " + repIO_->LastError();
        MessageDialog(kz::kMsgError, text);
        CloseReport(true);
        return Outcome::Failed;
    }
    AfterContentRead();
    if (!ReadEmbeddedObjects(*root)) return Outcome::Failed;
    repIO_->sameAsLoaded = true;
    // The document keeps the file's name as stored names are kept (ANSI);
    // pathName alone is the file system's.
    const std::string name = kz::files::fromNativePath(path);
    paths.set(kz::kPathReportFile, name);
    // Any failure of the model's part fails the open as a whole.
    if (LoadIntoModel() != Outcome::Done) {
        CloseReport(true);
        return Outcome::Failed;
    }
    openLock_.acquire(path, false);
    pathName = path;
    reportName = name;
    titleName = kz::files::fromNativePath(path.filename());  // the copy's name when a copy was opened
    paths.set(kz::kPathReportFile, name);
    titleLocked = false;
    reportLibraryEntry = -1;
    reportOpen = true;
    modified = repIO_->changedWhileLoading;
    return Outcome::Done;
}

Outcome CKzDoc::SaveReportFile(const fs::path& path) {
    // Whether the master table lies beside the report is decided by where
    // the report goes now, also the first time and under a new name.
    const std::string previousPath(paths.get(kz::kPathReportFile));
    const std::string name = kz::files::fromNativePath(path);
    paths.set(kz::kPathReportFile, name);
    StoreFromModel();
    StoreTablesToContent();
    paths.set(kz::kPathReportFile, previousPath);
    if (!reportId[0]) MakeReportId();
    std::error_code ec;
    repIO_->sameAsLoaded = !pathName.empty() && fs::equivalent(pathName, path, ec);
    kz::storage::Element root;
    root.name = "Root Entry";
    root.isStorage = true;
    for (const auto& e : embedded) {
        root.children.push_back(e.storage);
        if (!e.record) continue;
        doc::EmbeddedItemRecord stored = *e.record;
        if (stored.bottom < stored.top) {
            // Not placed since it was read: its frame keeps its size, its
            // place stays the stored distance from its line.
            stored.bottom = stored.top + std::max(stored.height - 1, 0);
        } else if (stored.line < bandLines.size() && bandLines[stored.line].height > 0) {
            // Placed on the layout: its distance from its line's bottom.
            stored.topOffset = std::max(0, bandLines[stored.line].bottom - stored.top);
        }
        root.children.back().stream(doc::kItemRecordStream).data = doc::encodeItemRecord(stored);
    }
    // The summary is stored first; nothing reaches the disk unless the
    // whole file was built.
    const auto savedSummary = repIO_->summary;
    if (!repIO_->StoreReport(root)) {
        MessageDialog(kz::kMsgError, kz::messageText(kStrSaveFailed, {std::string_view(repIO_->LastError())}));
        return Outcome::Failed;
    }
    std::string error;
    if (!kz::storage::writeCompoundFile(path, root, &error)) {
        repIO_->summary = savedSummary;
        repIO_->saved = false;
        MessageDialog(kz::kMsgError, kz::messageText(kStrSaveFailed, {std::string_view(error)}));
        return Outcome::Failed;
    }
    if (!inUseCopy.empty() && fs::equivalent(inUseCopy, path, ec)) inUseCopySaved = true;
    openLock_.acquire(path, false);
    pathName = path;
    reportName = name;
    titleName = kz::files::fromNativePath(path.filename());
    paths.set(kz::kPathReportFile, name);
    titleLocked = false;
    modified = false;
    return Outcome::Done;
}

std::string CKzDoc::FindLibraryFile(const std::string& stored) {
    if (stored.empty()) return stored;
    // A name without an extension is opened under the library's own.
    const bool bare = fs::path(kz::copyFileName(stored)).extension().empty();
    auto existing = [&](const std::string& candidate) -> std::optional<std::string> {
        for (const std::string& name :
             {candidate, bare ? candidate + "." + library_.defaultExtension() : std::string()}) {
            if (name.empty()) continue;
            auto found = kz::files::findExisting(name);
            if (found && kz::files::isRegularFile(*found)) return kz::files::fromNativePath(*found);
        }
        return std::nullopt;
    };
    if (auto found = existing(stored)) return *found;
    for (const std::string& folder : {libraryDirectory, dataDirectory}) {
        if (folder.empty()) continue;
        if (auto found = existing(kz::joinDirAndName(stored, folder))) return *found;
    }
    kz::LocateSettings settings;
    settings.dataDirectory = dataDirectory;
    settings.libraryDir = libraryDirectory;
    const auto chosen = fileLocator->locate(kz::libraryFileRequest(stored, settings));
    if (chosen && !chosen->empty()) return *chosen;
    return stored;
}

Outcome CKzDoc::OpenLibraryReport(const fs::path& storedLibrary, std::string_view name) {
    if (!RefreshUdfs()) return Outcome::Failed;
    const fs::path library = FindLibraryFile(storedLibrary.string());
    const ReadResult result = repIO_->LoadFromLibrary(library.string(), std::string(name));
    if (result != ReadResult::Ok) {
        std::string text;
        if (result == ReadResult::LibraryError)
            text = kz::messageText(kStrReadingReport, {std::string_view(library_.GetLibraryErrorText()), name});
        else if (result == ReadResult::NotReport)
            text = kz::messageText(kStrInvalidRevision);
        else
            text = kz::messageText(repIO_->LastDecode().invalidType ? kStrInvalidReportType : kStrErrorReadingReport);
        MessageDialog(kz::kMsgError, text);
        CloseReport(true);
        return Outcome::Failed;
    }
    AfterContentRead();
    embedded.clear();
    paths.set(kz::kPathReportFile, library.string());
    if (LoadIntoModel() != Outcome::Done) {
        CloseReport(true);
        return Outcome::Failed;
    }
    openLock_.release();
    pathName = library;
    reportName = std::string(name);
    titleName = std::string(name);
    paths.set(kz::kPathReportFile, library.string());
    titleLocked = true;
    reportOpen = true;
    modified = repIO_->changedWhileLoading;
    return Outcome::Done;
}

Outcome CKzDoc::SaveLibraryReport(const fs::path& library, std::string_view name) {
    const std::string previousPath(paths.get(kz::kPathReportFile));
    paths.set(kz::kPathReportFile, library.string());
    StoreFromModel();
    StoreTablesToContent();
    paths.set(kz::kPathReportFile, previousPath);
    if (repIO_->SaveToLibrary(library.string(), std::string(name)) != Outcome::Done) return Outcome::Failed;
    modified = false;
    return Outcome::Done;
}

void CKzDoc::ForgetCompoundFile() {
    openLock_.release();
    pathName.clear();
}

void CKzDoc::CloseReport(bool full) {
    DropReport(full);
    // The designer holds the connection for the report alone; the viewer's
    // run keeps it for the next report, which may read the same source
    // under the logon its control file gave.
    if (viewerMode) return;
    if (CKzComposite* model = RecordModel())
        if (sql::SqlTables* tables = sql::SqlTables::of(*model)) {
            sql::SqlSession& session = tables->session();
            if (session.current()) session.DisconnectDataSource(session.GetCurrentDataSource());
        }
}

void CKzDoc::DropReport(bool full) {
    ++reportGeneration;
    titleLocked = false;
    openedFromTemplate = false;
    openLock_.release();
    pathName.clear();
    if (full) {
        content = ReportContent{};
        ResetReportLayout();
        // The closed report's tables and field entries go with it: nothing
        // of them stays open until the next report empties the model.
        if (CKzComposite* model = RecordModel()) clearRecordModel(*model);
    }
    embedded.clear();
    repIO_->contentsTrailer.clear();
    modified = false;
    reportOpen = false;
    chartsAvailable = false;
    selectedObjects = 0;
}

}  // namespace kz
