// System fields and the instant report.
#include <algorithm>
#include <span>

#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "services/units.h"
#include "document/measure.h"
#include "document/doc_strings.h"
#include "document/sum_digits.h"
#include "document/kz_doc.h"
#include "expr/compile/compile.h"
#include "expr/definitions/field_definition.h"
#include "expr/compile/sizing.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/table_slot.h"

using namespace kz::doc;

namespace kz {

namespace {

struct SystemField {
    const char* name;
    const char* expression;
    unsigned comment;
};

// The SQL edition has no DBF() (its tables are not files): its reports go
// without the master table's name field.
bool hasTableNameFunction(kz::CKzComposite& model) { return !kz::expr::compileState(model).sqlEdition; }
// A blank report's system fields, in the order a saved report reads them
// back: the save writes each entry after what it reads, so the page and
// record numbers, which change with every record, follow the master
// table's fields and come after the others. Defined in that order, a new
// report keeps its field numbers when it is saved, opened and saved again.
constexpr SystemField kSystemFields[7] = {
    {"DBF_kz", "DBF()", kStrAboutMasterTable},
    {"Date_kz", "DATE()", kStrAboutDate},
    {"Time_kz", "TIME()", kStrAboutTime},
    {"Query_kz", "QUERY()", kStrAboutQuery},
    {"Repname_kz", "REPNAME()", kStrAboutReportName},
    {"Page_kz", "PAGENO()", kStrAboutPage},
    {"Recno_kz", "RECNO()", kStrAboutRecordNumber},
};

kz::UnitMetrics metricsOf(const CKzDoc& doc) {
    kz::UnitMetrics m;
    m.pixelsPerInchX = doc.screenDpiX;
    m.charsPerInch = doc.CharsPerInch();
    return m;
}

int displayWidthOf(const kz::FieldEntry& e) {
    if (e.displayWidth > 0) return e.displayWidth;
    if (e.width > 0) return e.width;
    return std::max<int>(e.resultSizeLow, 1);
}

bool isNumeric(const kz::FieldEntry& e) { return (e.fieldFlags & kz::kFfNumeric) != 0; }

// Digits of the largest record count an instant report prints: the
// counter and the grand totals take that many places more, so that a table
// of more than 999 records prints its count and sums, not asterisks.
int countDigits(const CKzDoc& doc, const kz::CKzComposite& model) {
    return SumExtraDigits(MasterRecordCount(model, doc.edition == Edition::Sql));
}

// Bits of a field entry's second flag word: its width fixed in inches or in
// centimetres; of its third: left out of instant reports.
constexpr std::uint32_t kWidthInInches = 0x01, kWidthInCentimetres = 0x04;
constexpr std::uint32_t kLeaveOutOfInstant = 0x04;

// A text placed by its anchor column: the report file keeps only the left
// edge and width in pixels, so both are worked out here from the anchor and
// the alignment (0x10 left, 0x20 centre, 0x30 right); the anchor column
// stays for the library form.
void placeText(doc::TextObject& t, const kz::UnitMetrics& m, int column, std::uint8_t alignment) {
    t.hrow = static_cast<std::uint8_t>(std::clamp(column, 0, 255));
    t.layout.hlen = static_cast<std::uint8_t>(std::min<std::size_t>(t.text.size(), 255));
    t.layout.hatt = alignment;
    const int width = std::max(kz::columnsToPixels(m, std::max<int>(static_cast<int>(t.text.size()), 1)), 1);
    const int at = kz::columnsToPixels(m, std::max(column, 0));
    const unsigned anchor = (alignment >> 4) & 0x0Fu;
    t.layout.left = anchor == 3 ? std::max(at - width, 0) : anchor == 2 ? std::max(at - width / 2, 0) : at;
    t.layout.width = width;
}

}  // namespace

int CKzDoc::MeasureTextWidth(std::string_view text) {
    std::string copy(text);
    std::replace(copy.begin(), copy.end(), ' ', 'a');
    const auto m = metricsOf(*this);
    const int column = kz::columnPixels(m);
    const int pixels = measureTextPixels ? measureTextPixels(copy) : static_cast<int>(copy.size()) * column;
    return kz::pixelsToColumns(m, pixels + column / 2).column;
}

int CKzDoc::MeasureFieldWidth(int fieldIndex) {
    const kz::FieldEntry* e = recordModel_ ? recordModel_->GetFieldEntry(fieldIndex) : nullptr;
    if (!e) return 0;
    // The picture sample: as wide as the field's display.
    return MeasureTextWidth(std::string(static_cast<std::size_t>(displayWidthOf(*e)), isNumeric(*e) ? '9' : 'X'));
}

int CKzDoc::AddSystemField(std::string_view name, std::string_view expression, int width, int line, int column,
                           std::uint32_t extraFlags, unsigned commentId) {
    if (!recordModel_) return -1;
    kz::CKzComposite& model = *recordModel_;
    // The result type decides the entry's type; then the entry is compiled for good.
    kz::expr::CompileOutput probe;
    if (kz::expr::compileExpression(model, expression, probe, nullptr) != 0) return -1;
    kz::FieldEntry* e = model.AddFieldEntry();
    if (!e) return -1;
    e->name = std::string(name);
    e->exprText = std::string(expression);
    e->fieldFlags = (probe.typeFlags & kz::kFfTypeMask) | kz::kFfCalculation | kz::kFfUserDefined;
    e->tableSlot = kz::kClassReport;
    if (kz::expr::recompileField(model, *e, true) != 0) {
        model.DeleteFieldEntry(e, 1);
        return -1;
    }
    kz::expr::computeExpressionWidth(model, e->code.data(), e->code.size(), *e);
    const int index = model.GetFieldIndex(e);
    if (const auto text = kz::messageText(commentId); commentId && text.rfind("Message ", 0) != 0)
        e->description = text;
    if (width > 0) e->displayWidth = width;
    if (e->displayWidth <= 0) e->displayWidth = displayWidthOf(*e);
    if (line >= 0) {
        FieldPlacement p;
        p.field = index;
        p.line = line;
        p.column = column;
        p.width = e->displayWidth;
        p.extraFlags = extraFlags;
        fieldPlacements.push_back(p);
    }
    return index;
}

bool CKzDoc::AddSystemFields() {
    // DBF_kz comes first in the table.
    const std::span<const SystemField> fields =
        std::span(kSystemFields).subspan(hasTableNameFunction(*recordModel_) ? 0 : 1);
    for (const auto& f : fields)
        if (AddSystemField(f.name, f.expression, -1, -1, 0, 0, f.comment) < 0) return false;
    return true;
}

bool CKzDoc::AddGrandTotal(int fieldIndex, int runningIndex) {
    kz::CKzComposite& model = *recordModel_;
    kz::FieldEntry* t = model.AddFieldEntry();
    if (!t) {
        MessageDialog(kz::kMsgError, kz::messageText(kStrNoMemoryInstant));
        return false;
    }
    const kz::FieldEntry* f = model.GetFieldEntry(fieldIndex);
    t->name = kz::formatMessage("%s%d", {std::string_view("GrSum"), static_cast<std::int64_t>(runningIndex + 1)});
    t->kindFlags = kz::kKfTotal;
    t->fieldFlags = 0x84;  // numeric, placed as a total
    t->totalKind = 1;      // sum
    t->totalLevel = 255;   // report total
    t->evalLevel = 252;
    t->sourceIndex = fieldIndex;
    t->tableSlot = f->tableSlot;
    t->picture = f->picture;
    t->decimals = f->decimals;
    // A sum of n values has up to as many more integer digits as n has.
    const int width = displayWidthOf(*f);
    t->displayWidth = width + f->decimals < 20 ? width + countDigits(*this, model) : width;
    const int index = model.GetFieldIndex(t);
    // Right-aligned under the field on line 7, a rule of '-' above it on line 6.
    const auto it = std::find_if(fieldPlacements.begin(), fieldPlacements.end(),
                                 [&](const FieldPlacement& p) { return p.field == fieldIndex; });
    const int column = it != fieldPlacements.end() ? it->column : 0;
    FieldPlacement p;
    p.field = index;
    p.line = 7;
    p.column = column;
    p.width = t->displayWidth;
    p.alignment = 2;
    fieldPlacements.push_back(p);
    TextObject rule;
    rule.text = std::string(static_cast<std::size_t>(t->displayWidth), '-');
    rule.layout.line = 6;
    placeText(rule, metricsOf(*this), column, 0x30);
    textObjects.push_back(rule);
    return true;
}

Outcome CKzDoc::BuildInstantReport() {
    if (!recordModel_) return Outcome::Failed;
    kz::CKzComposite& model = *recordModel_;
    // Band lines: title 0-3, page header 4, record 5, summary 6-7, page footer 8-9.
    for (auto& l : bandLines) l = BandLine{};
    const std::uint8_t codes[10] = {5, 5, 5, 5, 10, 60, 110, 110, 120, 120};
    for (int i = 0; i < 10; ++i) bandLines[i].band = codes[i];
    fieldPlacements.clear();
    textObjects.clear();

    auto addText = [&](const std::string& text, int line, int column, std::uint8_t alignment) {
        TextObject t;
        t.text = text;
        t.layout.line = static_cast<std::uint8_t>(line);
        t.txflags = 0x02;
        placeText(t, metricsOf(*this), column, alignment);
        textObjects.push_back(t);
    };
    const std::string printed = kz::messageText(kStrPrinted);
    addText(printed, 1, 0, 0x10);
    const int w = MeasureTextWidth(printed);

    UpdateLineColumns();
    const int reportColumns = lineColumns > 0 ? lineColumns : 80;
    const std::size_t dataFields = model.fields.size();
    int n = 0;
    for (std::size_t i = 0; i < dataFields; ++i) {
        kz::FieldEntry& e = *model.fields[i];
        if (e.isDuplicate() || e.isTotal() || (e.fieldFlags & kz::kFfCalculation)) continue;
        if (e.optionFlags & kLeaveOutOfInstant) continue;
        const int alignment = GetObjectAlignment(static_cast<int>(i));
        e.useFlags &= ~(kWidthInInches | kWidthInCentimetres);
        e.measuredWidth = 0;
        const int heading = MeasureTextWidth(e.name);
        const int fieldWidth = std::min(MeasureFieldWidth(static_cast<int>(i)), 254);
        const int width = std::max(heading, fieldWidth);
        const int extra = (n == 0 && alignment != 0) ? 1 : 0;
        const int g = n + width + extra;
        if (g - 1 >= reportColumns) break;  // this field and the rest do not fit
        const int anchor = alignment == 0 ? n : alignment == 2 ? g : n + (width + extra) / 2;
        FieldPlacement p;
        p.field = static_cast<int>(i);
        p.line = 5;
        p.column = anchor;
        p.width = displayWidthOf(e);
        p.alignment = alignment;
        if (e.isMemo()) {
            // A memo keeps its width in the report's unit whatever the pitch
            // (its characters taken at ten to the inch).
            const bool inches = measuringSystem == 1;
            e.measuredWidth = convertHorzMeasure(static_cast<std::uint16_t>(std::clamp(p.width, 0, 65535)),
                                                 inches ? 1 : 2, 0, 10, false);
            e.useFlags |= inches ? kWidthInInches : kWidthInCentimetres;
        }
        fieldPlacements.push_back(p);
        addText(e.name, 4, anchor, static_cast<std::uint8_t>((alignment + 1) << 4));
        n = g + 2;
    }

    // Grand totals of the placed numeric fields with decimals.
    int totals = 0;
    const auto placed = fieldPlacements;
    for (const auto& p : placed) {
        const kz::FieldEntry* e = model.GetFieldEntry(p.field);
        if (!e || !isNumeric(*e) || e->decimals == 0 || (e->fieldFlags & kz::kFfCalculation)) continue;
        if (!AddGrandTotal(p.field, totals)) break;
        ++totals;
    }
    int pageLine = 9;
    if (totals > 0) {
        bandLines[8].band = bandLines[9].band = kBandSummary;
        bandLines[10].band = bandLines[11].band = kBandPageFooter;
        pageLine = 11;
    }

    // System fields around them.
    const bool named =
        !hasTableNameFunction(model) || AddSystemField("DBF_kz", "DBF()", -1, 0, 0, 0x02, kStrAboutMasterTable) >= 0;
    const int dateIndex = named ? AddSystemField("Date_kz", "DATE()", -1, 1, w, 0, kStrAboutDate) : -1;
    if (dateIndex < 0) return Outcome::Failed;
    if (AddSystemField("Time_kz", "TIME()", 5, 1, w + MeasureFieldWidth(dateIndex) + 3, 0x02, kStrAboutTime) < 0)
        return Outcome::Failed;
    const std::string page = kz::messageText(kStrPage);
    addText(page, pageLine, 0, 0x10);
    if (AddSystemField("Page_kz", "PAGENO()", 4, pageLine, MeasureTextWidth(page), 0, kStrAboutPage) < 0)
        return Outcome::Failed;
    const std::string records = kz::messageText(kStrRecordsPrinted);
    addText(records, pageLine - 2, 0, 0x10);
    const int counter = std::max(3, countDigits(*this, model));
    if (AddSystemField("Recno_kz", "RECNO()", counter, pageLine - 2, MeasureTextWidth(records), 0,
                       kStrAboutRecordNumber) < 0)
        return Outcome::Failed;
    if (AddSystemField("Query_kz", "QUERY()", -1, -1, 0, 0, kStrAboutQuery) < 0) return Outcome::Failed;
    if (AddSystemField("Repname_kz", "REPNAME()", -1, -1, 0, 0, kStrAboutReportName) < 0) return Outcome::Failed;
    UpdateLastBandLine();
    model.BuildEvaluationOrder();
    modified = true;
    return Outcome::Done;
}

}  // namespace kz
