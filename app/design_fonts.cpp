/*
 * Measures texts with the report's font table and fits text objects and placed fields to the
 * result. TextWidth is the common base: FitTextObject calls it directly, while fields reach it
 * through DesignTextMeasure, which the format code is handed as its measure. The table is built at
 * the first measurement and then kept until RebuildFonts drops it, so a change of the default face
 * or the screen resolution takes effect only after that call.
 */
#include "app/design_fonts.h"

#include <QApplication>
#include <algorithm>

#include "document/kz_doc.h"
#include "document/model_load.h"
#include "model/composite.h"
#include "platform/fonts/face_family.h"
#include "platform/gdi/qt_font_provider.h"
#include "run/font_measure.h"

namespace kz {

namespace {

const fonts::FontProvider& installedFonts() {
    // Made at the first use and shared by the DesignFonts objects that were given no provider.
    static const gdi::QtFontProvider provider;
    return provider;
}

}  // namespace

DesignFonts::DesignFonts(const fonts::FontProvider* provider) : provider_(provider ? provider : &installedFonts()) {}

void DesignFonts::ensureTable(const CKzDoc& doc) {
    if (built_) return;
    UnitMetrics m;
    // A report without a stored screen resolution is measured at 96 pixels an inch, here and in
    // the methods below.
    m.pixelsPerInchX = doc.content.screen.x > 0 ? doc.content.screen.x : 96;
    m.pixelsPerInchY = doc.content.screen.y > 0 ? doc.content.screen.y : 96;
    m.charsPerInch = doc.CharsPerInch();
    table_.setUnitMetrics(m);
    table_.LoadPrinterFonts(*provider_, fonts::reportFace(doc.content.fontFaces, 0));
    built_ = true;
}

void DesignFonts::RebuildFonts(CKzDoc& doc, bool full) {
    built_ = false;
    ensureTable(doc);
    if (full) RecalcObjectWidths(doc);
}

int DesignFonts::TextWidth(const CKzDoc& doc, std::string_view text, const std::string& face, int size,
                           std::uint32_t style) {
    ensureTable(doc);
    run::FontRequest request;
    request.face = face;
    request.size = size;
    request.style = style;
    request.textObject = true;
    const run::ResolvedFont font = table_.ResolveObjectFont(request);
    run::FontTableMeasure measure(table_);
    long long units = 0;
    // The bytes are read as unsigned, so a character above 127 does not become a negative code.
    for (unsigned char c : text) units += measure.charWidth(c, font.index, static_cast<int>(font.style), font.size);
    const int dpi = doc.content.screen.x > 0 ? doc.content.screen.x : 96;
    // Rounded up so that the text is not cut off: exactly half an inch at 96 pixels an inch gives
    // 48, and the least bit more gives 49.
    return static_cast<int>((units * dpi + fonts::kDriverUnitsPerInch - 1) / fonts::kDriverUnitsPerInch);
}

void DesignFonts::FitTextObject(const CKzDoc& doc, doc::TextObject& t) {
    doc::LayoutBlock& l = t.layout;
    // A text that only has its anchor column is placed by the run's layout.
    if (l.width <= 0) return;
    const auto& faces = doc.content.fontFaces;
    const std::string face = l.font < faces.size() ? faces[l.font] : std::string();
    // The low four bits of hatt are the style and the next four the anchor: 0x23 means style 3 and
    // anchor 2, which is centred. An empty text still keeps a width of one pixel.
    const int width = std::max(TextWidth(doc, t.text, face, static_cast<int>(l.hpoints), l.hatt & 0x0Fu), 1);
    const int anchor = (l.hatt >> 4) & 0x0F;
    const Justify j = anchor == 3 ? Justify::Right : anchor == 2 ? Justify::Centre : Justify::Left;
    UnitMetrics m;
    m.pixelsPerInchX = doc.content.screen.x > 0 ? doc.content.screen.x : 96;
    m.charsPerInch = doc.CharsPerInch();
    const Span s = fitSpanToWidth({l.left, l.left + l.width}, width, j, columnsToPixels(m, 254));
    l.left = s.start;
    l.width = std::max(s.end - s.start, 1);
}

// Texts are fitted to their text and placed fields to their picture, each
// in its font and keeping its anchor by its alignment.
void DesignFonts::RecalcObjectWidths(CKzDoc& doc) {
    for (doc::TextObject& t : doc.textObjects) FitTextObject(doc, t);
    CKzComposite* model = doc.RecordModel();
    // Text objects need no record model and are fitted by now; fields cannot be without one.
    if (!model) return;
    // Fields placed since the report was read get their layouts as a save
    // would store them, so the fitted widths are the ones kept.
    if (!doc.fieldPlacements.empty()) {
        doc.entryLayouts = doc::currentEntryLayouts(doc, *model);
        // The layouts just taken over include these placements, and keeping both would hold the
        // same field twice.
        doc.fieldPlacements.clear();
    }
    formats::FormatContext context = formats::formatContextOf(doc);
    // The context keeps only a pointer to this measure, so it must outlive the loop.
    const DesignTextMeasure measure(*this, doc);
    context.measure = &measure;
    for (const auto& field : model->fields) {
        const auto placed = std::find_if(doc.entryLayouts.begin(), doc.entryLayouts.end(),
                                         [&field](const auto& l) { return l.first == field.get(); });
        if (placed == doc.entryLayouts.end()) continue;
        formats::PropertyTarget t;
        t.field = field.get();
        // The fit writes through this pointer straight into the document's stored layout.
        t.layout = &placed->second.layout;
        formats::fitFieldToText(t, context);
    }
}

std::optional<int> DesignTextMeasure::width(std::string_view text, std::uint8_t face, int size,
                                            std::uint32_t style) const {
    const auto& faces = doc_->content.fontFaces;
    return fonts_->TextWidth(*doc_, text, face < faces.size() ? faces[face] : std::string(), size, style);
}

QFont CreateUiFont(int height, int weight) {
    QFont f = QApplication::font();
    if (height > 0) f.setPixelSize(height);
    // The weight is held to 100 to 900, so 0 becomes 100 and 1000 becomes 900. A height of 0 or
    // less leaves the application font's own size.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    return f;
}

}  // namespace kz
