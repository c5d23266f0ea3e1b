#include "run/pass/run_from_document.h"

#include <algorithm>
#include <cstdlib>

#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/model_load.h"
#include "document/report_formats.h"
#include "expr/compile/used_fields.h"
#include "expr/definitions/udf.h"
#include "expr/run/interpreter_model.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/engine_errors.h"
#include "model/query/query_analysis.h"
#include "platform/dialogs/color_table.h"
#include "platform/fonts/face_family.h"
#include "platform/strings/message_text.h"
#include "run/layout/document_graphics.h"
#include "run/page_faces.h"
#include "run/page_fonts.h"
#include "run/pass/report_record_set.h"
#include "run/pass/run_strings.h"
#include "run/report_fonts.h"
#include "services/units.h"
#include "services/work_blocks.h"
#include "sql/sql_tables.h"

namespace kz::run {

namespace {

// The colour a text or field prints in: its entry of the colour table
// (index 0 black); an index outside the table prints black.
Rgb printedColour(int index) {
    if (index < 0 || index >= 16) return {};
    const std::uint32_t rgb = kColorTable[index].rgb;
    return {static_cast<std::uint8_t>(rgb & 0xFF), static_cast<std::uint8_t>(rgb >> 8 & 0xFF),
            static_cast<std::uint8_t>(rgb >> 16 & 0xFF)};
}

// GetObjectAlignment: the alignment held in a field's format word (by type),
// 0 for the type's default.
Alignment alignmentOf(const FieldEntry& e) {
    std::uint32_t a = 0;
    if (e.fieldFlags & kFfNumeric)
        a = (e.picture >> 12) & 0x0F;
    else if (e.fieldFlags & (kFfDate | kFfDateTime | kFfTime))
        a = (e.picture >> 8) & 0x0F;
    else if ((e.picture & 0xF0u) != 0x40u)
        a = (e.picture >> 4) & 0x0F;
    if (a >= 1 && a <= 3) return static_cast<Alignment>(a - 1);
    return (e.fieldFlags & kFfNumeric) ? Alignment::Right : Alignment::Left;
}

// Status bit of a placed object that starts its own text (without it the
// object continues the one before it on the line).
constexpr std::uint32_t kPlacedMark = 0x0002;
constexpr std::uint32_t kKeepsMarkup = 0x0800;

// A text object keeps its blanks as the kept-blank character, so that they
// do not collapse while it is edited and stored; it shows and prints them
// as blanks. Under the line-draw face the text is OEM, whose blank mark
// (250) the face draws as a blank and whose 183 is a box-drawing character.
constexpr char kKeptBlank = static_cast<char>(183);

std::string shownText(std::string text, std::string_view face) {
    if (face != kLineDrawFace) std::replace(text.begin(), text.end(), kKeptBlank, ' ');
    return text;
}

// An object without the placed mark continues the text of the one before
// it only when it starts where that one ends on the same line (as the
// report reader marks chained texts); anywhere else it starts its own.
void markJoinedObjects(RunLayout& layout) {
    const RunObject* previous = nullptr;
    for (RunObject& o : layout.objects) {
        if (!o.placed && !(previous && previous->line == o.line && std::abs(previous->right + 1 - o.left) <= 1))
            o.placed = true;
        previous = &o;
    }
}

// The report's font for an object: its stored face (by the index into the
// report's face list) resolved in the font table, with its size and style.
void applyFont(RunObject& o, const CKzDoc& doc, const ReportFonts& fonts) {
    FontRequest request;
    if (o.font >= 0 && o.font < static_cast<int>(doc.content.fontFaces.size()))
        request.face = doc.content.fontFaces[static_cast<std::size_t>(o.font)];
    request.size = o.pointSize;
    request.style = o.style;
    request.textObject = o.kind == ObjectKind::Text;
    const ResolvedFont r = fonts.ResolveObjectFont(request);
    o.font = r.index;
    o.pointSize = r.size;
    o.style = r.style;
}

}  // namespace

RunField runFieldOf(const CKzComposite& model, const FieldEntry& e) {
    RunField f;
    f.name = e.name;
    if (e.isDuplicate()) f.placementOf = e.sourceIndex;
    f.format.typeFlags = e.valueType();
    const std::int32_t width = e.displayWidth > 0 ? e.displayWidth : e.width;
    f.format.width = static_cast<std::uint32_t>(std::max(width, 1));
    f.format.decimals = e.decimals;
    f.format.picture = e.picture;
    f.format.picture2 = e.format2;
    f.format.valueSize = model.GetFieldValueSize(e);
    // A width fixed as a measure: the driver measures what fits it.
    if (e.measuredWidth > 0) {
        f.format.widthFlags = e.useFlags & (kWidthInInches | kWidthInMillimetres);
        f.format.fixedWidth = static_cast<std::uint32_t>(e.measuredWidth);
    }
    f.format.fontIndex = e.fontNumber;
    f.format.style = e.styleByte & 0x0Fu;
    if (e.pointSize > 0) f.format.pointSize = e.pointSize;
    f.zeroIsBlank = (e.picture & 0x200u) != 0;
    if (e.isTotal()) {
        f.isTotal = true;
        f.total.source = e.sourceIndex;
        f.total.kind = static_cast<TotalKind>(std::min<int>(e.totalKind, static_cast<int>(TotalKind::Variance)));
        f.total.level = e.totalLevel;
        f.total.frequency = e.evalLevel;
    }
    return f;
}

namespace {

// The layout's lines, groups and objects and the run's fields, before any
// line is measured.
void fillRunLayout(const CKzDoc& doc, const CKzComposite& model, RunLayout& layout, RunFields& fields,
                   const ReportFonts* fonts) {
    layout = RunLayout{};
    fields = RunFields{};
    layout.screenDpiX = doc.content.screen.x > 0 ? doc.content.screen.x : 96;
    layout.screenDpiY = doc.content.screen.y > 0 ? doc.content.screen.y : 96;
    layout.metric = doc.measuringSystem != 1;

    const int lineCount = std::min<int>(static_cast<int>(doc.bandLines.size()), kLineEntries);
    for (int i = 0; i < lineCount; ++i) {
        const doc::BandLine& b = doc.bandLines[static_cast<std::size_t>(i)];
        RunLine& l = layout.lines[static_cast<std::size_t>(i)];
        l.band = b.band;
        l.condition = b.conditionField;
        // Only the stored meanings travel: a new page, and the inverted condition.
        l.flags = static_cast<std::uint8_t>(b.flags & (kLineNewPage | kLineInvert));
        l.heightUnit = b.heightUnit;
        l.fixedHeight = b.fixedHeight;
    }
    for (std::size_t g = 0; g < layout.groups.size(); ++g) {
        const int field = doc.groups[g].field;
        if (field < 0 || field >= static_cast<int>(model.fields.size())) break;  // levels in use are contiguous
        layout.groups[g].field = field;
        layout.groups[g].flags = doc.groups[g].flags1;
    }

    // One run field per entry, at the entry's own index: groups, conditions
    // and objects keep the model's numbers.
    // Values start null: what no record source fills (a calculation the
    // source does not evaluate) shows as not available, not as an empty or
    // zero value.
    for (const auto& entry : model.fields) {
        const int i = fields.add(runFieldOf(model, *entry));
        if (!fields.at(i).isTotal) fields.setNull(i);
    }

    // Fields placed since the report was read (an instant report not
    // saved yet) come in as a save would store them.
    for (const auto& [key, placed] : doc::currentEntryLayouts(doc, model)) {
        if (placed.field.flags & 0x8000u) continue;  // not used by the layout
        int index = -1;
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i].get() == key) index = static_cast<int>(i);
        if (index < 0) continue;
        const FieldEntry& e = *model.fields[static_cast<std::size_t>(index)];
        RunObject o;
        o.kind = ObjectKind::Field;
        o.field = index;
        o.line = placed.layout.line;
        o.left = placed.layout.left;
        o.right = placed.layout.left + std::max(placed.layout.width, 1) - 1;
        o.font = placed.layout.font;
        o.style = placed.layout.hatt & 0x0Fu;
        if (placed.layout.hpoints > 0) o.pointSize = static_cast<int>(placed.layout.hpoints);
        o.colourIndex = placed.layout.colorInd;
        o.colour = printedColour(o.colourIndex);
        o.lift = placed.layout.baseline;
        o.alignment = alignmentOf(e);
        o.placed = (placed.layout.status & kPlacedMark) != 0;
        o.keepsMarkup = (placed.layout.status & kKeepsMarkup) != 0;
        layout.objects.push_back(std::move(o));
    }
    UnitMetrics metrics;
    metrics.pixelsPerInchX = doc.screenDpiX;
    metrics.charsPerInch = doc.CharsPerInch();
    for (std::size_t ti = 0; ti < doc.textObjects.size(); ++ti) {
        const doc::TextObject& t = doc.textObjects[ti];
        RunObject o;
        o.kind = ObjectKind::Text;
        o.source = static_cast<int>(ti);
        o.line = t.layout.line;
        // Style bits below, the anchor's alignment (plus one) above.
        const unsigned anchor = (t.layout.hatt >> 4) & 0x0Fu;
        if (anchor >= 1 && anchor <= 3) o.alignment = static_cast<Alignment>(anchor - 1);
        // A text made by a report definition or the instant report has only
        // its anchor column until the layout view places it: its left edge,
        // centre or right edge by its alignment.
        if (t.layout.left == 0 && t.layout.width == 0) {
            const int length = t.layout.hlen > 0 ? t.layout.hlen : static_cast<int>(t.text.size());
            const int width = std::max(columnsToPixels(metrics, std::max(length, 1)), 1);
            const int at = columnsToPixels(metrics, t.hrow);
            o.left = o.alignment == Alignment::Right    ? std::max(at - width, 0)
                     : o.alignment == Alignment::Centre ? std::max(at - width / 2, 0)
                                                        : at;
            o.right = o.left + width - 1;
        } else {
            o.left = t.layout.left;
            o.right = t.layout.left + std::max(t.layout.width, 1) - 1;
        }
        o.font = t.layout.font;
        o.style = t.layout.hatt & 0x0Fu;
        if (t.layout.hpoints > 0) o.pointSize = static_cast<int>(t.layout.hpoints);
        o.colourIndex = t.layout.colorInd;
        o.colour = printedColour(o.colourIndex);
        o.lift = t.layout.baseline;
        o.text = shownText(t.text, fonts::reportFace(doc.content.fontFaces, t.layout.font));
        o.placed = (t.layout.status & kPlacedMark) != 0;
        o.keepsMarkup = (t.layout.status & kKeepsMarkup) != 0;
        layout.objects.push_back(std::move(o));
    }
    if (fonts && !fonts->empty())
        for (RunObject& o : layout.objects) applyFont(o, doc, *fonts);
    layout.finish();
    markJoinedObjects(layout);
}

// The lines measured (by the machine's fonts when given, else a sixth of an
// inch each) and stacked, then the graphics placed on them.
void placeRunLayout(const CKzDoc& doc, RunLayout& layout, drivers::EmbeddedItems& items,
                    const fonts::FontProvider* pageFonts) {
    if (pageFonts) {
        markGraphicLines(doc, layout, items);
        const std::vector<KzFontFace> faces = reportPageFaces(doc);
        PageFonts page(faces.data(), static_cast<int>(faces.size()), *pageFonts);
        RecalcBandLines(layout, true, -1, &page, lineDefaultFont(faces));
    } else {
        RecalcBandLines(layout, true, -1);
    }
    // Lines, boxes, pictures and embedded documents take no part in line heights: placed once
    // the lines are. (Charts are the charts' to place: ObjectKind::Chart
    // objects with their chart's index, added before the run.)
    addDocumentGraphics(doc, layout, items);
}

}  // namespace

bool buildRunLayout(const CKzDoc& doc, const CKzComposite& model, RunLayout& layout, RunFields& fields,
                    std::string* error, const ReportFonts* fonts, drivers::EmbeddedItems& items,
                    const fonts::FontProvider* pageFonts) {
    // Every table lays out, an empty one too: the designer shows it and
    // adds lines to it again. Only a run refuses it (prepareDocumentRun).
    if (error) error->clear();
    fillRunLayout(doc, model, layout, fields, fonts);
    placeRunLayout(doc, layout, items, pageFonts);
    return true;
}

RunSettings runSettingsOf(const CKzDoc& doc, const CKzComposite& model) {
    RunSettings s;
    const ReportSettings& w = doc.settings;
    if (doc.topMargin720 > 0) s.topMargin = doc.topMargin720;
    if (doc.bottomMargin720 > 0) s.bottomMargin = doc.bottomMargin720;
    s.copies = std::max(1, w[kRsReportCopies]);
    s.compress = w[kRsCompressLines] == 0;
    s.wrap.semicolonBreaksLine = w[kRsSemicolonNewLine] == 0;
    s.summaryKeepsPageFrame = w[kRsSummaryHeadersFooters] == 0;
    s.blankReportWithoutRecords = doc.blankReportWithoutRecords;
    s.recordsAcross = std::clamp(w[kRsRecordsAcrossMinus1] + 1, 1, 100);
    // Label columns: records run down each column of the page, then across.
    if (s.recordsAcross == 1) s.pageColumns = std::clamp(w[kRsColumnsAcross], 1, 99);
    // Labels: a record height moves each record (or row across) to the next label.
    if (const int h = std::clamp(w[kRsRecordHeight], 0, 9999); h > 0)
        s.recordHeight = doc.measuringSystem != 1 ? (h * 720 + 127) / 254 : h * 720 / 100;
    s.cellWidth = doc.recordWidthPixels > 0
                      ? doc.recordWidthPixels
                      : std::max(1, w[kRsRecordWidth]) * (doc.content.screen.x > 0 ? doc.content.screen.x : 96) / 100;
    // Dates, times, numbers and logical values print by the report's own
    // formats and texts, over the program's regional settings.
    s.format.intl = doc::intlWithFormats(doc.programIntl, doc.content.formats);
    s.format.trueText = doc.content.trueText;
    s.format.falseText = doc.content.falseText;
    s.startPage = static_cast<int>(std::clamp<std::uint32_t>(doc.content.page.firstPage, 1, 999999999));
    s.endPage = static_cast<int>(std::clamp<std::uint32_t>(doc.content.page.lastPage, 1, 999999999));
    // Only a plain numeric field gives each record's copies.
    const int copies = doc.content.page.recordCopiesField;
    if (copies != 0xFFFF && copies < static_cast<int>(model.fields.size())) {
        const FieldEntry& e = *model.fields[static_cast<std::size_t>(copies)];
        if ((e.valueType() & kFfNumeric) && !e.isTotal() && !(e.fieldFlags & (kFfCalculation | kFfUserDefined)))
            s.copiesField = copies;
    }
    return s;
}

namespace {

// The memo fields the layout shows: only their text is read (a memo the
// report does not print costs no reading).
std::vector<int> placedMemoFields(const RunLayout& layout, const CKzComposite& model) {
    std::vector<int> memos;
    for (const RunObject& o : layout.objects) {
        if (o.kind != ObjectKind::Field || o.field < 0 || o.field >= static_cast<int>(model.fields.size())) continue;
        const FieldEntry* e = model.fields[static_cast<std::size_t>(o.field)].get();
        if (e->isDuplicate() && !e->value) e = model.GetFieldEntry(e->sourceIndex);
        if (e && e->isMemo() && std::find(memos.begin(), memos.end(), o.field) == memos.end()) memos.push_back(o.field);
    }
    return memos;
}

// A memo's format codes start from its field's font, style and size (the
// code D goes back to them): those of the object that places it.
void memoDefaultsFromLayout(const RunLayout& layout, CKzComposite& model) {
    std::vector<const FieldEntry*> done;
    for (const RunObject& o : layout.objects) {
        if (o.kind != ObjectKind::Field || o.field < 0 || o.field >= static_cast<int>(model.fields.size())) continue;
        FieldEntry* e = model.fields[static_cast<std::size_t>(o.field)].get();
        if (e->isDuplicate() && !e->value) e = model.GetFieldEntry(e->sourceIndex);
        if (!e || !e->isMemo() || std::find(done.begin(), done.end(), e) != done.end()) continue;
        done.push_back(e);
        e->fontNumber = o.font;
        e->styleByte = static_cast<std::uint8_t>(o.style & 0x0Fu);
        e->pointSize = o.pointSize;
    }
}

// The engine's text of a failure; in the SQL edition followed by the data
// source's own words, which name what it refused (a column a run's
// condition names that the table does not have).
std::string failureText(CKzComposite& model, EngineError code) {
    std::string text = model.GetEngineErrorText(code);
    if (const sql::SqlTables* tables = sql::SqlTables::of(model); tables && !tables->lastError().empty())
        text += (text.empty() ? "" : ": ") + tables->lastError();
    return text;
}

}  // namespace

void markReportUsedFields(const CKzDoc& doc, CKzComposite& model) {
    for (const auto& f : model.fields) f->fieldFlags &= ~static_cast<std::uint32_t>(kFfUsed);
    auto keep = [&](std::int32_t index) {
        if (FieldEntry* e = model.GetFieldEntry(index)) e->fieldFlags |= kFfUsed;
    };
    for (const auto& p : doc.fieldPlacements) keep(p.field);
    for (const auto& [key, placed] : doc.entryLayouts) {
        if (placed.field.flags & 0x8000u) continue;  // stored as not used by the layout
        for (const auto& f : model.fields)
            if (f.get() == key) f->fieldFlags |= kFfUsed;
    }
    for (const auto& g : doc.groups) keep(g.field);
    for (std::int32_t f : doc.sortFields) keep(f);
    for (const auto& b : doc.bandLines)
        if (b.band != doc::kBandFree) keep(b.conditionField);
    for (const auto& picture : doc.pictures)
        if (picture.field) keep(*picture.field);
    for (std::int32_t f : doc.ChartFieldNumbers()) keep(f);
    MarkQueryFields(model, model.query.code.bytes());
    keep(model.controlFilterField);
    for (bool changed = true; changed;) {
        changed = false;
        expr::propagateUsedFields(model, changed);
        // A used total or copy reads its source.
        for (const auto& f : model.fields)
            if ((f->isTotal() || f->isDuplicate()) && (f->fieldFlags & kFfUsed))
                if (FieldEntry* source = model.GetFieldEntry(f->sourceIndex);
                    source && !(source->fieldFlags & kFfUsed)) {
                    source->fieldFlags |= kFfUsed;
                    changed = true;
                }
    }
}

namespace {

// The first entry the run reads that has no code to run: a user function
// the used expressions call, else a used calculation or a total condition
// (a redefinition left it to be edited). Its message, or empty when every
// one is ready. Used is found afresh; a definition nothing reads does not
// stop the run. The fields' marks are left as they were.
std::string uncompiledRefusal(const CKzDoc& doc, CKzComposite& model) {
    std::vector<std::uint32_t> marks;
    marks.reserve(model.fields.size());
    for (const auto& f : model.fields) marks.push_back(f->fieldFlags);
    markReportUsedFields(doc, model);
    std::string refusal;
    if (const expr::UdfEntry* udf = expr::findUncompiledUdf(model, expr::modelUdfs(model)))
        refusal = messageText(kStrUserFunctionEdit, {std::string_view(udf->name)});
    else if (const FieldEntry* e = expr::findUncompiledField(model))
        refusal = messageText(e->isTotal() ? kz::kStrTotalConditionEdit : kz::kStrCalculationEdit,
                              {std::string_view(e->name)});
    for (std::size_t i = 0; i < marks.size(); ++i) model.fields[i]->fieldFlags = marks[i];
    return refusal;
}

}  // namespace

RecordSetPreparer& noRecordSetPreparer() {
    static RecordSetPreparer none;
    return none;
}

bool prepareDocumentRun(CKzDoc& doc, CKzComposite& model, DocumentRun& run, std::string* error,
                        RecordSetPreparer* records, const ReportFonts* fonts, drivers::EmbeddedItems& items,
                        const fonts::FontProvider* pageFonts) {
    run.source.reset();
    run.records.reset();
    if (std::string refused = uncompiledRefusal(doc, model); !refused.empty()) {
        if (error) *error = std::move(refused);
        return false;
    }
    // The designer lays out a report whose lines were all cut (an empty
    // table it can add lines to again); a run has nothing to print then.
    const bool anyLine = std::any_of(doc.bandLines.begin(), doc.bandLines.end(),
                                     [](const doc::BandLine& b) { return b.band != kFreeLine; });
    if (!anyLine) {
        if (error) *error = "the report has no band line";
        return false;
    }
    fillRunLayout(doc, model, run.layout, run.fields, fonts);
    run.settings = runSettingsOf(doc, model);
    if (!records) {
        run.records = std::make_unique<ReportRecordSet>();
        records = run.records.get();
    }
    auto source = std::make_unique<ModelRecordSource>(model);
    std::string reason;
    int code = source->prepare(true, doc, *records, reason);
    if (code != kEngineOk) {
        if (error) *error = reason.empty() ? failureText(model, static_cast<EngineError>(code)) : reason;
        return false;
    }
    // The lines are measured once the records are selected and sorted: the
    // fonts they are measured in are not held while the sort holds its
    // memory.
    placeRunLayout(doc, run.layout, items, pageFonts);
    source->showMemoText(placedMemoFields(run.layout, model));
    memoDefaultsFromLayout(run.layout, model);
    run.needsFullPrePass = model.NeedsFullPrePass();
    run.source = std::move(source);
    return true;
}

}  // namespace kz::run
