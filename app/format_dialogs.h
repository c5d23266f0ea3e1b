#pragma once
// The design view's Format > Properties and Format > Font, and the object
// menu's Alignment of a graphic object: the selected objects handed to the
// property sheet, the font dialog or the alignment dialog, and the view
// built again after what they wrote.
#include <optional>
#include <utility>
#include <vector>

#include "app/design_fonts.h"
#include "design/design_commands.h"
#include "dialogs/formats/property_selection.h"

class QWidget;

namespace kz {

class CKzDoc;

// The selection as the sheet edits it. Field layouts that the document
// still keeps as placements are taken over here and handed to the document
// only when something is written, so that a cancelled dialog leaves the
// report as it was.
struct SheetSelection {
    formats::PropertySelection selection;
    std::optional<std::vector<std::pair<const void*, doc::PlacedEntry>>> taken;
    // Hands the taken layouts to the document.
    void commit(CKzDoc& doc);
};

// The selected fields and text objects in layout order (graphic objects
// are skipped); false when there are none, or when they are not one text
// object or fields of one value class (what the property sheet edits).
bool sheetSelectionOf(design::DesignSession& session, SheetSelection& out);

// The record index of the one chart selected (its place in the document's
// charts), -1 when the selection is not one chart.
int selectedChartIndex(const design::DesignSession& session);

// The alignment byte of the one selected line, box, picture or embedded
// object; null for any other selection (a chart keeps no alignment byte).
std::uint8_t* selectedAlignByte(design::DesignSession& session);

// Objects whose font the format bar changed, fitted in the designer's
// fonts as the Font dialog fits them.
class DesignFontFitting : public design::FontFitting {
public:
    explicit DesignFontFitting(DesignFonts& fonts) : fonts_(fonts) {}
    void fitText(CKzDoc& doc, doc::TextObject& text) override { fonts_.FitTextObject(doc, text); }
    void fitField(CKzDoc& doc, FieldEntry& entry, doc::LayoutBlock& layout) override;
    int characterWidth(const CKzDoc& doc, const doc::LayoutBlock& layout, char c) override;

private:
    DesignFonts& fonts_;
};

class FormatDialogs : public design::DesignDialogs {
public:
    explicit FormatDialogs(QWidget* owner) : owner_(owner) {}
    bool offers(int id) const override;
    // Alignment... takes one selected line, box, picture or embedded object;
    // Properties... one chart, one text, or fields of one kind of value.
    bool takes(int id, design::DesignSession& session) const override;
    void run(int id, design::DesignSession& session) override;
    // The page the next property sheet opens on.
    int lastPropertyPage = 0;
    // The fonts the objects are measured with.
    DesignFonts& fonts() { return fonts_; }
    design::FontFitting& fontFitting() { return fitting_; }

private:
    void properties(design::DesignSession& session);
    void font(design::DesignSession& session);
    // Insert > Chart: the chart sheet on the outline the user drew; OK adds the chart.
    void insertChart(design::DesignSession& session);
    // The alignment byte of the one selected line, box, picture or embedded object.
    void graphicAlignment(design::DesignSession& session);
    QWidget* owner_;
    DesignFonts fonts_;
    DesignFontFitting fitting_{fonts_};
};

}  // namespace kz
