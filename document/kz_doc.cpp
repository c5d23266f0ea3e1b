/*
 * Holds the report document's working tables and keeps them in step with the record model, the
 * page settings and the stored content. A load copies the content into the tables and derives the
 * page measures; a save copies the tables back. Band lines fill their table from entry 0 without
 * gaps, and the first free entry ends it, so the code that edits, searches and stores lines relies
 * on that order. Measures depend on the settings words, the pitch and the measuring system, which
 * must be set before the layout is worked out. The path, file-kind and active-document helpers
 * stand apart from this state.
 */
#include "document/kz_doc.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <random>

#include "document/doc_eval_services.h"
#include "document/doc_field_deletion.h"
#include "document/doc_strings.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "expr/run/interpreter.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "document/measure.h"
#include "document/repio.h"
#include "services/units.h"

using namespace kz::doc;

namespace {

// The pointer lives in a function-local static and goes out by reference, so the getter, the
// setter, the constructor and the destructor all work on one slot.
kz::CKzDoc*& activeSlot() {
    static kz::CKzDoc* doc = nullptr;
    return doc;
}

// The letters after the last dot, upper-cased; empty unless exactly three.
std::string extensionOf(std::string_view path) {
    auto dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    auto ext = path.substr(dot + 1);
    // A separator after the last dot means the dot belongs to a folder: for C:\A.B\X the text
    // after it is "B\X", three characters long but no extension.
    if (ext.size() != 3 || ext.find_first_of("\\/") != std::string_view::npos) return {};
    std::string up(ext);
    for (auto& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return up;
}

std::string_view fileNamePart(std::string_view path) {
    auto slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace kz::doc {

bool isReportLibraryName(std::string_view path) {
    auto e = extensionOf(path);
    return e == "QV5" || e == "QV1";
}
bool isTemplateLibraryName(std::string_view path) {
    auto e = extensionOf(path);
    return e == "QX5" || e == "QX1";
}
// Unlike isTemplateLibraryName, this looks at just the first three characters after the last dot,
// so text following the extension does not matter: "A.QX5 more" passes here and fails there. QX1
// is not accepted.
bool isTemplateLibraryPath(std::string_view path) {
    auto dot = path.rfind('.');
    if (dot == std::string_view::npos) return false;
    auto ext = path.substr(dot + 1, 3);
    if (ext.size() < 3) return false;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(ext[i])) != "QX5"[i]) return false;
    return true;
}
bool isDbfFileName(std::string_view path) { return extensionOf(path) == "DBF"; }
bool isTextFileName(std::string_view path) {
    auto name = fileNamePart(path);
    // A text file whose name, or whole path, begins with '@' does not count as one.
    return extensionOf(path) == "TXT" && !(name.size() && name[0] == '@') && !(path.size() && path[0] == '@');
}
bool isReportSetName(std::string_view path) { return extensionOf(path) == "KZS"; }
bool isCompoundFile(const std::filesystem::path& path) { return kz::storage::isCompoundFile(path); }

std::string abbreviatePath(std::string_view path, std::size_t bufferSize) {
    // Split into drive, directory, name and extension.
    std::string_view drive;
    std::string_view rest = path;
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = rest.substr(0, 2);
        rest.remove_prefix(2);
    }
    auto lastSlash = rest.find_last_of('\\');
    std::string_view dir = lastSlash == std::string_view::npos ? std::string_view{} : rest.substr(0, lastSlash + 1);
    std::string_view file = lastSlash == std::string_view::npos ? rest : rest.substr(lastSlash + 1);
    auto slashes = std::count(dir.begin(), dir.end(), '\\');
    std::string newDir;
    if (slashes <= 1) {
        newDir = "\\";
    } else if (slashes == 2) {
        newDir = "\\...\\";
    } else {
        std::string_view d = dir;
        const std::size_t start = d.substr(0, 2) == "\\\\" ? 2 : (d[0] == '\\' ? 1 : 0);
        const auto afterFirst = d.find('\\', start);
        newDir = std::string(d.substr(0, afterFirst + 1)) + "...";
        if (slashes == 3) {
            newDir += "\\";
        } else {
            auto trimmed = d.substr(0, d.size() - 1);
            // The closing backslash was trimmed first; otherwise this search would find it instead
            // of the one in front of the last folder.
            auto prev = trimmed.find_last_of('\\');
            newDir += std::string(d.substr(prev));
        }
    }
    std::string out = std::string(drive) + newDir + std::string(file);
    // The size counts a terminating zero, so 261 leaves 260 characters. Zero means no limit.
    if (bufferSize > 0 && out.size() > bufferSize - 1) out.resize(bufferSize - 1);
    return out;
}

}  // namespace kz::doc

namespace kz {

CKzDoc* activeDocument() { return activeSlot(); }
void setActiveDocument(CKzDoc* doc) { activeSlot() = doc; }

CKzDoc::CKzDoc()
    : bandLines(kBandLineEntries),
      repIO_(std::make_unique<CKzRepIO>(this)),
      fieldDeletion_(std::make_shared<DocFieldDeletion>(*this)) {
    // Zero-filled arrays would name field 0 in every sort slot; -1 marks a slot without a field.
    sortFields.fill(-1);
    sortDirections.fill(1);
    // The first document made becomes the active one; a later one takes over through
    // setActiveDocument.
    if (!activeSlot()) activeSlot() = this;
}

// The order matters: the deletion handler is detached before the model goes, and the model is
// freed here in the body, while evalServices_, a member, still exists for its expressions. Errors
// from removing the in-use copy are ignored, since a destructor has nobody to report them to.
CKzDoc::~CKzDoc() {
    if (!inUseCopy.empty() && !inUseCopySaved) {
        std::error_code ec;
        std::filesystem::remove(inUseCopy, ec);
    }
    // A model not the document's own may be gone already: it is not
    // touched, and keeps a handler that now does nothing.
    fieldDeletion_->detach();
    if (recordModel_ && recordModelDeleter_) recordModelDeleter_(recordModel_);
    // The store may be the export object itself, so the pointer moves to the empty store before
    // that object is freed.
    exportStore_ = &noExportSettingsStore();
    if (export_ && exportDeleter_) exportDeleter_(export_);
    if (activeSlot() == this) activeSlot() = nullptr;
}

// Swaps the model in three steps: take the document's handlers off the old one and free it,
// install them in the new one, then build evaluation services for it. Passing the model already
// held frees nothing and just replaces the deleter. Null leaves the document without a model or
// services.
void CKzDoc::SetRecordModel(kz::CKzComposite* model, std::function<void(kz::CKzComposite*)> deleter) {
    if (recordModel_ && recordModel_ != model) {
        // A model the document lets go keeps no handler of the document.
        if (recordModel_->ownerDeletionHandler == fieldDeletion_) recordModel_->ownerDeletionHandler.reset();
        // Compared first, so that a handler somebody else installed stays in place. The same holds
        // below, where the document takes the slot if it still has the empty handler.
        if (recordModel_->fieldDeletionHandler == fieldDeletion_.get())
            recordModel_->fieldDeletionHandler = &kz::noFieldDeletionHandler();
        if (recordModelDeleter_) recordModelDeleter_(recordModel_);
    }
    recordModel_ = model;
    recordModelDeleter_ = std::move(deleter);
    // The document renumbers its field references for as long as it holds
    // the model, whatever the model deletes.
    if (recordModel_) {
        recordModel_->ownerDeletionHandler = fieldDeletion_;
        if (recordModel_->fieldDeletionHandler == &kz::noFieldDeletionHandler())
            recordModel_->fieldDeletionHandler = fieldDeletion_.get();
    }
    // The model's expressions ask the document for the report's name, the
    // library in use and the user-function folder.
    evalServices_.reset();
    if (recordModel_) {
        // The interpreter gets a plain pointer, so evalServices_ must outlive its use of these
        // services.
        evalServices_ = std::make_unique<doc::DocEvalServices>(*this, *recordModel_);
        kz::expr::modelInterpreter(*recordModel_).setServices(evalServices_.get());
        kz::expr::applyReportDateSettings(*recordModel_);
    }
}

// Answers a copy: changes to the groups or sorts made afterwards show up when the order is asked
// for again.
ReportOrder CKzDoc::reportOrder() const {
    ReportOrder order;
    for (std::size_t i = 0; i < order.groups.size(); ++i) {
        order.groups[i].field = groups[i].field;
        order.groups[i].options = groups[i].flags1;
        order.groups[i].runState = groups[i].flags2;
        order.sortFields[i] = sortFields[i];
        order.sortDirections[i] = sortDirections[i];
    }
    return order;
}

// Clears bit 0 of flags2 and leaves the other bits. It stops at the first level without a field,
// so group levels must be filled from 0 without gaps.
void CKzDoc::clearGroupBreaks() {
    for (auto& g : groups) {
        if (g.field == -1) break;
        g.flags2 = static_cast<std::uint8_t>(g.flags2 & ~1u);
    }
}

void CKzDoc::setMasterTablePath(const std::string& path) { paths.set(kz::kPathMasterTable, path); }

// Handing over the object already held does not free it. A null object also resets the store; with
// any other object the store stays as it was until SetExportSettingsStore is called.
void CKzDoc::SetExport(CKzExport* exportSettings, std::function<void(CKzExport*)> deleter) {
    if (export_ && exportDeleter_ && export_ != exportSettings) exportDeleter_(export_);
    export_ = exportSettings;
    exportDeleter_ = std::move(deleter);
    if (!export_) exportStore_ = &noExportSettingsStore();
}

void CKzDoc::SetExportSettingsStore(ExportSettingsStore& store) { exportStore_ = &store; }

// One shared instance stands in for "no store", so exportStore_ always points to something and its
// users need no null check.
ExportSettingsStore& noExportSettingsStore() {
    static ExportSettingsStore none;
    return none;
}

// ---- messages and dialogs ---------------------------------------------

int CKzDoc::MessageDialog(int type, std::string_view text) {
    // The message handler of the user interface sounds the system beep with
    // the box; the core has no sound of its own.
    return kz::showMessage(type, text);
}

// The user's own filter wins over the string table when it is not empty, and is cut to 255
// characters. Two text ids share the table filter.
std::string CKzDoc::GetFilterText(unsigned id) const {
    if ((id == kz::kFilterTextTables || id == kz::kFilterTextTablesAlt) && !databasesFilter.empty())
        return databasesFilter.substr(0, 255);
    if (id == kz::kFilterTextIndexes && !indexesFilter.empty()) return indexesFilter.substr(0, 255);
    return kz::messageText(id);
}

void CKzDoc::SetFunctionFolder(const std::filesystem::path& folder, Edition edition) {
    functions_->setFolder(folder, edition);
}

bool CKzDoc::RefreshUdfs() {
    // Without a model there is nothing to load the functions into, which counts as success.
    if (!recordModel_) return true;
    std::string message;
    if (functions_->refresh(*recordModel_, &message) == kz::expr::UdfLibOk) return true;
    MessageDialog(kz::kMsgWarning, message);
    return false;
}

int CKzDoc::MessageDialogId(int type, unsigned textId) { return MessageDialog(type, kz::messageText(textId)); }

int CKzDoc::DoDialogParam(std::string_view templateName, const kz::DialogProc& proc, std::intptr_t initValue) {
    return kz::runDialog(templateName, proc, initValue);
}

// ---- band-line table ---------------------------------------------------

void CKzDoc::UpdateLastBandLine() {
    // Starts from a full table, where no free entry is found. An empty table also gives 0, the
    // same as a single line, so callers must look at bandLines[0].band to tell the two apart.
    int last = kMaxBandLinesInUse - 1;
    for (int i = 0; i < kMaxBandLinesInUse; ++i) {
        if (bandLines[i].band == kBandFree) {
            last = i == 0 ? 0 : i - 1;
            break;
        }
    }
    lastBandLine = last;
}

void CKzDoc::ResetBandLine(int index) {
    // Accepts the extra entry 256 too, which the functions limited to kMaxBandLinesInUse refuse.
    if (index < 0 || index >= kBandLineEntries) return;
    auto& line = bandLines[index];
    line.conditionField = -1;
    line.flags = line.printWhen = line.heightUnit = 0;
    line.fixedHeight = 0;
    line.scanTable.reset();
}

bool CKzDoc::EnsureBandLine(std::uint8_t band, int index) {
    if (index < 0 || index >= kMaxBandLinesInUse) return false;
    bool added = false;
    const int last = lastBandLine;
    if (index >= last && bandLines[0].band == kBandFree) {
        bandLines[0].band = band;
        ResetBandLine(0);
        added = true;
    }
    for (int i = index; i > last; --i) {
        if (bandLines[i].band == kBandFree) {
            bandLines[i].band = bandLines[last].band;
            ResetBandLine(i);
            added = true;
        }
    }
    if (added) lastBandLine = index;
    return added;
}

// An existing line of the band settles the answer. Otherwise the place follows the code order:
// band 20 in a table of 10, 60, 110 goes before 60. Free entries hold 255, above the other codes,
// so a band with no higher one goes to the first free entry. The index is left untouched when the
// answer is false.
bool CKzDoc::FindBandLinePos(std::uint8_t band, int* index, bool after) const {
    for (int i = 0; i < kMaxBandLinesInUse && bandLines[i].band != kBandFree; ++i) {
        if (bandLines[i].band != band) continue;
        if (after) {
            while (i + 1 < kMaxBandLinesInUse && bandLines[i + 1].band == band) ++i;
            ++i;
        }
        *index = i;
        return true;
    }
    // Group footers stand in falling order, 77 down to 70, the reverse of the other bands, and so
    // need their own search.
    const bool footer = band >= 70 && band <= 77;
    for (int i = 0; i < kMaxBandLinesInUse; ++i) {
        const auto code = bandLines[i].band;
        if (footer && code >= 70 && code <= 77) {
            for (int j = i; j < kMaxBandLinesInUse; ++j) {
                // Stops at the first lower footer or at the summary and beyond: 72 among 73, 71,
                // 110 goes before 71, and 70 goes before 110. A free entry also stops it, as 255
                // is above 110.
                if (bandLines[j].band < band || bandLines[j].band >= 110) {
                    *index = j;
                    return true;
                }
            }
            return false;
        }
        if (code > band) {
            *index = i;
            return true;
        }
    }
    return false;
}

// Opens a gap but leaves the old line's copy at index and does not raise lastBandLine; the caller
// fills the entry and updates the count. The hook runs before the move, while the line numbers are
// still the old ones.
void CKzDoc::InsertBandLine(int index) {
    if (index < 0 || index >= kBandLineEntries - 1) return;
    // Caps the last line at 255, so that the copy to i + 1 ends at entry 256, the last of the 257.
    const int last = std::min(lastBandLine, kBandLineEntries - 2);
    if (onBandLineInserted) onBandLineInserted(index, last);
    // Runs from the end upwards in the table; the other direction would overwrite each line before
    // it was moved.
    for (int i = last; i >= index; --i) bandLines[i + 1] = bandLines[i];
}

bool CKzDoc::BandLinesUseField(std::int32_t id) const {
    // The test for a free line is needed because lastBandLine is 0 on an empty table as well.
    for (int i = 0; i <= lastBandLine && i < kBandLineEntries; ++i)
        if (bandLines[i].band != kBandFree && bandLines[i].conditionField == id) return true;
    return false;
}

bool CKzDoc::IsPageLevelBand(std::uint8_t band) const {
    if (band == kBandPageHeader || band == kBandPageFooter) return true;
    // The code's distance from the first group band picks the level: 22 reads groups[2]. Headers
    // and footers have separate bits, so one of a pair can be page-level without the other.
    if (band >= 20 && band <= 27) return (groups[band - 20].flags1 & 0x10) != 0;
    if (band >= 70 && band <= 77) return (groups[band - 70].flags1 & 0x08) != 0;
    return false;
}

// Resets the working tables and layout objects; the page settings and the stored content stay
// until they are replaced on their own.
void CKzDoc::ResetReportLayout() {
    for (auto& line : bandLines) line = BandLine{};
    lastBandLine = 0;
    for (auto& g : groups) g = GroupLevel{};
    sortFields.fill(-1);
    sortDirections.fill(1);  // a sort slot starts ascending
    textObjects.clear();
    boxes.clear();
    pictures.clear();
    charts.clear();
    modified = true;
}

// ---- identifier --------------------------------------------------------

void CKzDoc::MakeReportId() {
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const auto seed = static_cast<std::uint32_t>(duration_cast<seconds>(now).count()) +
                      static_cast<std::uint32_t>(duration_cast<milliseconds>(now).count() % 1000);
    std::minstd_rand rng(seed);
    for (auto& c : reportId) {
        const auto byte = static_cast<unsigned char>(rng() & 0xFF);
        const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        // Letters are kept as they are and any other byte becomes a digit by its remainder: 65
        // gives 'A', 200 gives '0'. With 52 letters in 256 values, most characters come out as
        // digits.
        c = letter ? static_cast<char>(byte) : static_cast<char>('0' + byte % 10);
    }
}

// ---- page layout -------------------------------------------------------

int CKzDoc::UpdateLineColumns() {
    const bool landscape = settings[kz::kRsLandscape] != 0;
    const int pitch = CharsPerInch();
    const int unit = measuringSystem == 1 ? 1 : 2;
    // Limits the value before it is narrowed: a plain cast would turn -1 into 65535.
    auto clamp16 = [](std::int32_t v) { return static_cast<std::uint16_t>(std::clamp<std::int32_t>(v, 0, 65535)); };
    // The paper is kept portrait: turned, its length runs across.
    const std::int32_t across = landscape ? settings[kz::kRsPageLength] : settings[kz::kRsPageWidth];
    // The conversion takes the target unit before the source unit: 0 characters, 1 hundredths of
    // an inch, 2 tenths of a millimetre. Paper sizes are always metric, margins follow the
    // report's unit. Paper 2159 wide at pitch 10 is about 85 characters; two margins of 50
    // hundredths take 10, leaving about 75.
    const int pageChars = convertHorzMeasure(clamp16(across), 0, 2, pitch, landscape);
    const int margins = convertHorzMeasure(clamp16(settings[kz::kRsLeftMargin] + settings[kz::kRsRightMargin]), 0, unit,
                                           pitch, landscape);
    lineColumns = pageChars - margins;
    return margins;
}

void CKzDoc::UpdatePageMeasures() {
    const bool landscape = settings[kz::kRsLandscape] != 0;
    const bool metric = measuringSystem != 1;
    auto clamp16 = [](std::int32_t v) { return static_cast<std::uint16_t>(std::clamp<std::int32_t>(v, 0, 65535)); };
    auto hundredths = [&](std::int32_t v) -> std::int64_t {
        return metric ? convertVertMeasure(clamp16(v), 0, 2, landscape) : clamp16(v);
    };
    // Hundredths of an inch become 720ths: a margin of 50 gives 360. The division drops any
    // fraction, so 33 gives 237.
    topMargin720 = static_cast<std::int32_t>(hundredths(settings[kz::kRsTopMargin]) * 720 / 100);
    bottomMargin720 = static_cast<std::int32_t>(hundredths(settings[kz::kRsBottomMargin]) * 720 / 100);
    const int pitch = CharsPerInch();
    const std::int64_t widthHundredths =
        metric ? convertHorzMeasure(clamp16(settings[kz::kRsRecordWidth]), 1, 2, pitch, landscape)
               : clamp16(settings[kz::kRsRecordWidth]);
    // Hundredths of an inch to screen pixels: 300 at 96 dots per inch gives 288.
    recordWidthPixels = static_cast<std::int32_t>(widthHundredths * screenDpiX / 100);
    const auto heightHundredths = hundredths(settings[kz::kRsRecordHeight]);
    UpdateLineColumns();
    recordHeight720 = static_cast<std::int32_t>(heightHundredths * 720 / 100);
}

namespace {

// The placed objects of a field whose width is fixed as a measure, made as
// wide as that measure again after it changed.
void fitMeasuredFieldObjects(CKzDoc& doc, const kz::FieldEntry& e) {
    if (e.measuredWidth <= 0) return;
    kz::UnitMetrics m;
    // Falls back to 96 dots per inch when the content has no screen resolution.
    m.pixelsPerInchX = doc.content.screen.x > 0 ? doc.content.screen.x : 96;
    m.charsPerInch = doc.CharsPerInch();
    // Bit 0x01 means the width is already in hundredths of an inch. Otherwise it is in tenths of a
    // millimetre, 254 to the inch, and adding 127 rounds to the nearest: 635 gives 250.
    const int hundredthsOfInch = (e.useFlags & 0x01u) ? e.measuredWidth : (e.measuredWidth * 100 + 127) / 254;
    const int width = std::max(kz::fieldWidthPixels(m, hundredthsOfInch), 1);
    // The object keeps the edge or middle it is aligned by.
    const std::uint32_t nibble = (e.picture >> 4) & 0x0Fu;
    const kz::Justify j = nibble == 3 ? kz::Justify::Right : nibble == 2 ? kz::Justify::Centre : kz::Justify::Left;
    for (auto& [key, placed] : doc.entryLayouts) {
        // Layouts are matched by the entry's address, and the loop goes on after a match because a
        // field may be placed more than once.
        if (key != &e) continue;
        doc::LayoutBlock& l = placed.layout;
        const kz::Span s =
            kz::fitSpanToWidth({l.left, l.left + std::max(l.width, 1)}, width, j, kz::columnsToPixels(m, 254));
        l.left = s.start;
        l.width = std::max(s.end - s.start, 1);
    }
}

}  // namespace

// The pitch and the settings must be in place first. Without a record model the page measures are
// still worked out and just the field widths are skipped.
void CKzDoc::UpdatePageLayout() {
    UpdatePageMeasures();
    const int pitch = CharsPerInch();
    auto clamp16 = [](std::int32_t v) { return static_cast<std::uint16_t>(std::clamp<std::int32_t>(v, 0, 65535)); };
    // Fields whose width is fixed in inches or centimetres take their width
    // in characters at this pitch; a logical field is at most 15 wide.
    if (!recordModel_) return;
    for (const auto& e : recordModel_->fields) {
        // Bit 0x01 fixes the width in inches, bit 0x04 in metric units. A field with neither keeps
        // its width in characters whatever the pitch.
        const std::uint32_t unitBits = e->useFlags & 0x05u;
        if (!unitBits) continue;
        const int unit = (unitBits & 0x01u) ? 1 : 2;
        // A field not measured yet gets its measure from its characters at pitch 10, not at the
        // report's pitch. Twelve characters make 120 hundredths of an inch, which at pitch 12
        // holds about 14. Later calls start from the stored measure, so changes of pitch do not
        // add up.
        if (e->measuredWidth == 0)
            e->measuredWidth = convertHorzMeasure(clamp16(std::max(e->displayWidth, 1)), unit, 0, 10, false);
        e->displayWidth = std::max<int>(convertHorzMeasure(clamp16(e->measuredWidth), 0, unit, pitch, false), 1);
        if ((e->fieldFlags & kz::kFfLogical) && e->displayWidth > 15) {
            e->displayWidth = 15;
            // The measure is cut along with the characters, or the next pass would work out the
            // wider width again; the placed objects are then fitted to it.
            e->measuredWidth = convertHorzMeasure(15, unit, 0, pitch, false);
            fitMeasuredFieldObjects(*this, *e);
        }
    }
}

void CKzDoc::UpdateLogicalTextWidth() {
    if (!recordModel_) return;
    constexpr std::size_t kLongestText = 15;
    const std::size_t longer = std::max(content.trueText.size(), content.falseText.size());
    // The lower limit keeps one column when both texts are empty; "Yes" and "No" give 3.
    recordModel_->settings.logicalDisplayWidth = static_cast<int>(std::clamp<std::size_t>(longer, 1, kLongestText));
}

void CKzDoc::InitReportDefaults() {
    const NewReportDefaults& d = newReportDefaults;
    // Clears every word first, so that a setting not named below starts at zero and not at the
    // last report's value.
    settings.word.fill(0);
    settings[kz::kRsPageLength] = d.pageLength;
    settings[kz::kRsPageWidth] = d.pageWidth;
    settings[kz::kRsTopMargin] = d.topMargin;
    settings[kz::kRsBottomMargin] = d.bottomMargin;
    settings[kz::kRsLeftMargin] = d.leftMargin;
    settings[kz::kRsRightMargin] = d.rightMargin;
    settings[kz::kRsLinesPerInch] = 6;
    settings[kz::kRsReportCopies] = 1;
    settings[kz::kRsRecordCopies] = 1;
    settings[kz::kRsPageOption] = 1;
    settings[kz::kRsBreakRecordArea] = 1;
    settings[kz::kRsRecordOptions] = 1;  // the stored form knows 1 to 15 only
    settings[kz::kRsColumnsAcross] = 1;
    // Three inches, in the report's unit.
    settings[kz::kRsRecordWidth] = measuringSystem == 1 ? 300 : convertHorzMeasure(300, 2, 1, 10, false);
    // Must come before UpdatePageLayout, which works out character widths from the pitch. A pitch
    // of zero or less becomes 10.
    charsPerInch = d.pitch > 0 ? d.pitch : 10;
    UpdatePageLayout();
}

void CKzDoc::DiscardSortFile() {
    if (!paths.empty(kz::kPathSortedRecords)) {
        std::error_code ec;
        // The path is forgotten even when the file cannot be deleted; the error is dropped.
        std::filesystem::remove(std::string(paths.get(kz::kPathSortedRecords)), ec);
        paths.clear(kz::kPathSortedRecords);
    }
}

// ---- tables <-> content ------------------------------------------------

void CKzDoc::StoreTablesToContent() {
    // Emptied first because the lines are appended. Copying stops at the first free line, so a
    // line behind a gap would not be stored. Screen height, baseline and bottom are left out, as
    // they are layout results.
    content.bandLines.clear();
    for (int i = 0; i < kMaxBandLinesInUse && bandLines[i].band != kBandFree; ++i) {
        const auto& l = bandLines[i];
        BandLineRecord r;
        r.code = l.band;
        r.flags = l.flags;
        r.condition = l.conditionField;
        r.scanTable = l.scanTable;
        r.heightUnit = l.heightUnit;
        r.fixedHeight = l.fixedHeight;
        content.bandLines.push_back(r);
    }
    for (int i = 0; i < 8; ++i) {
        content.groups[i].field = groups[i].field;
        // Just flags1 is stored; flags2 holds the state of a run, such as the break bits, and
        // stays in the document.
        content.groups[i].flags = groups[i].flags1;
        content.sorts[i].field = sortFields[i];
        content.sorts[i].direction = sortDirections[i];
    }
    content.page.words = settings.word;
    content.page.pitch = static_cast<std::uint16_t>(charsPerInch);
    content.measurementSystem = measuringSystem;
    content.texts = textObjects;
    content.boxes = boxes;
    content.pictures = pictures;
    content.charts = charts;
}

void CKzDoc::LoadTablesFromContent() {
    // Frees every entry, so that lines of the previous report cannot follow a shorter new table.
    // Lines beyond 256 are not taken.
    for (auto& l : bandLines) l = BandLine{};
    for (std::size_t i = 0; i < content.bandLines.size() && i < static_cast<std::size_t>(kMaxBandLinesInUse); ++i) {
        const auto& r = content.bandLines[i];
        auto& l = bandLines[i];
        l.band = r.code;
        l.flags = r.flags;
        l.conditionField = r.condition;
        l.scanTable = r.scanTable;
        l.heightUnit = r.heightUnit;
        l.fixedHeight = r.fixedHeight;
    }
    // Needs the filled table, as it counts up to the first free entry.
    UpdateLastBandLine();
    for (int i = 0; i < 8; ++i) {
        groups[i].field = content.groups[i].field;
        groups[i].flags1 = content.groups[i].flags;
        sortFields[i] = content.sorts[i].field;
        sortDirections[i] = content.sorts[i].direction;
    }
    settings.word = content.page.words;
    charsPerInch = content.page.pitch == 0 ? 10 : content.page.pitch;
    // Set together with the settings and pitch before UpdatePageMeasures, which reads all three.
    measuringSystem = content.measurementSystem;
    // The margins and record sizes the run reads follow the settings read.
    UpdatePageMeasures();
    textObjects = content.texts;
    boxes = content.boxes;
    pictures = content.pictures;
    charts = content.charts;
}

}  // namespace kz
