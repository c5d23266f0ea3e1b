#pragma once
// The report's fonts as the designer measures its objects with them: the
// report font table built from the installed families, text objects
// fitted to their text in their font after a font change, and the font of
// the program's own windows. The frame owns it beside the design view and
// builds the view again after it measured.
#include <QFont>

#include "dialogs/formats/property_selection.h"
#include "run/report_fonts.h"

namespace kz {

class CKzDoc;

namespace fonts {
class FontProvider;
}

class DesignFonts {
public:
    // The installed families through Qt unless a test gives its own.
    explicit DesignFonts(const fonts::FontProvider* provider = nullptr);

    // RebuildFonts: builds the font table again for the report's default
    // face and size; with `full` (a report open) every text object is
    // measured again (RecalcObjectWidths).
    void RebuildFonts(CKzDoc& doc, bool full);
    // RecalcObjectWidths: every text object of the report fitted to its
    // text in its font, its anchor kept by its alignment.
    void RecalcObjectWidths(CKzDoc& doc);
    // One text object fitted to its text (after its font or text changed).
    void FitTextObject(const CKzDoc& doc, doc::TextObject& text);
    // The width of a text in layout pixels in a face, size (tenths of a
    // point) and style.
    int TextWidth(const CKzDoc& doc, std::string_view text, const std::string& face, int size, std::uint32_t style);
    const run::ReportFonts& table() const { return table_; }

private:
    void ensureTable(const CKzDoc& doc);
    const fonts::FontProvider* provider_;
    run::ReportFonts table_;
    bool built_ = false;
};

// The pages' measure of a field's picture in its font.
class DesignTextMeasure : public formats::TextMeasure {
public:
    DesignTextMeasure(DesignFonts& fonts, const CKzDoc& doc) : fonts_(&fonts), doc_(&doc) {}
    std::optional<int> width(std::string_view text, std::uint8_t face, int size, std::uint32_t style) const override;

private:
    DesignFonts* fonts_;
    const CKzDoc* doc_;
};

// CreateUiFont: the font of the program's own windows (dialogs, bars, the
// design view's field names) at a pixel height and a weight (400 regular,
// 700 bold).
QFont CreateUiFont(int height, int weight);

}  // namespace kz
