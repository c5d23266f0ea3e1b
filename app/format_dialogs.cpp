/*
 * Takes the design view's selection through the property sheet, the font dialog, the alignment
 * dialog or the chart sheet, and writes the outcome into the document. sheetSelectionOf turns the
 * selected fields and texts into targets that point straight at document data or at layouts held
 * in SheetSelection::taken. Those layouts reach the document through commit, which runs when
 * something is written and not on cancel. The property sheet and the font dialog then fit the
 * objects, set modified and rebuild the session.
 */
#include "app/format_dialogs.h"

#include <QApplication>
#include <algorithm>

#include "app/chart_dialogs.h"
#include "design/design_session.h"
#include "dialogs/formats/graphic_alignment.h"
#include "dialogs/formats/property_sheet_dialog.h"
#include "dialogs/formats/property_sheet_model.h"
#include "dialogs/formats/selection_fonts.h"
#include "document/kz_doc.h"
#include "document/model_load.h"
#include "model/composite.h"

namespace kz {

// Without taken layouts the targets already point into doc.entryLayouts and nothing is done; a
// second call, for OK after Apply, ends here too. Moving the vector keeps its elements in place,
// so the layout pointers in the targets stay valid. The placements are dropped because the layouts
// now stand in for them.
void SheetSelection::commit(CKzDoc& doc) {
    if (!taken) return;
    doc.entryLayouts = std::move(*taken);
    doc.fieldPlacements.clear();
    taken.reset();
}

bool sheetSelectionOf(design::DesignSession& session, SheetSelection& out) {
    CKzDoc& doc = session.document();
    CKzComposite* model = doc.RecordModel();
    out.selection = {};
    out.selection.context = formats::formatContextOf(doc);
    std::vector<std::pair<const void*, doc::PlacedEntry>>* layouts = &doc.entryLayouts;
    // With placements present the layouts are worked out into out.taken, and doc.entryLayouts
    // keeps its content. The targets will point into that vector, so nothing may be added to it
    // afterwards.
    if (!doc.fieldPlacements.empty() && model) {
        out.taken = doc::currentEntryLayouts(doc, *model);
        layouts = &*out.taken;
    }
    bool haveKind = false, uniform = true;
    formats::SheetKind first = formats::SheetKind::Text;
    const design::DesignLayout& layout = session.layout();
    for (int i = 0; i < layout.count(); ++i) {
        const design::DesignObject& o = layout.object(i);
        if (!session.isSelected(i) || o.graphic()) continue;
        formats::PropertyTarget t;
        if (o.ref.source == design::Source::Text) {
            if (o.ref.index < 0 || o.ref.index >= static_cast<int>(doc.textObjects.size())) continue;
            t.text = &doc.textObjects[static_cast<std::size_t>(o.ref.index)];
            t.layout = &t.text->layout;
            t.textIndex = o.ref.index;
        } else if (o.ref.source == design::Source::Field && model) {
            FieldEntry* e = model->GetFieldEntry(o.ref.index);
            if (!e) continue;
            t.field = e;
            // Layouts are keyed by the entry's address; a field without one is still taken as a
            // target, with no layout set here.
            const auto placed =
                std::find_if(layouts->begin(), layouts->end(), [e](const auto& l) { return l.first == e; });
            if (placed != layouts->end()) t.layout = &placed->second.layout;
        } else {
            continue;
        }
        out.selection.objects.push_back(t);
        formats::PropertySelection one;
        one.objects.push_back(t);
        formats::SheetKind kind = formats::SheetKind::Text;
        formats::sheetKindOf(one, kind);
        // The first object only sets the kind, so a lone text passes; a second text fails although
        // its kind equals the first, and so does a text beside a field. The objects are collected
        // all the same, which font relies on.
        if (!haveKind) {
            first = kind;
            haveKind = true;
        } else if (kind != first || kind == formats::SheetKind::Text) {
            uniform = false;  // a text object is edited alone, fields by value class
        }
    }
    return haveKind && uniform;
}

bool FormatDialogs::offers(int id) const {
    return id == design::kCmdProperties || id == design::kCmdFont || id == design::kCmdAlignment ||
           id == design::kCmdInsertChart;
}

void FormatDialogs::run(int id, design::DesignSession& session) {
    if (id == design::kCmdProperties) properties(session);
    if (id == design::kCmdFont) font(session);
    if (id == design::kCmdAlignment) graphicAlignment(session);
    if (id == design::kCmdInsertChart) insertChart(session);
}

std::uint8_t* selectedAlignByte(design::DesignSession& session) {
    if (session.selectedCount() != 1) return nullptr;
    const int index = session.firstSelected();
    if (index < 0) return nullptr;
    const design::DesignObject& o = session.layout().object(index);
    CKzDoc& doc = session.document();
    // A negative index turns into a huge unsigned value here, and the bounds tests below then
    // refuse it.
    const auto at = static_cast<std::size_t>(o.ref.index);
    if (o.ref.source == design::Source::LineBox && at < doc.boxes.size()) return &doc.boxes[at].align;
    if (o.ref.source == design::Source::Picture && at < doc.pictures.size()) return &doc.pictures[at].align;
    if (o.ref.source == design::Source::Embedded && at < doc.embedded.size() && doc.embedded[at].record)
        return &doc.embedded[at].record->alignment;
    return nullptr;
}

bool FormatDialogs::takes(int id, design::DesignSession& session) const {
    if (id == design::kCmdAlignment) return selectedAlignByte(session) != nullptr;
    // One chart, one text, or fields of one kind: the sheet that edits them.
    if (id == design::kCmdProperties) {
        // A throwaway selection: layouts taken for the test are dropped with it and never
        // committed to the document.
        SheetSelection s;
        return selectedChartIndex(session) >= 0 || sheetSelectionOf(session, s);
    }
    return true;
}

void FormatDialogs::graphicAlignment(design::DesignSession& session) {
    std::uint8_t* align = selectedAlignByte(session);
    if (!align) return;
    // The dialog edits a copy, so cancelling or confirming the same value leaves the byte and
    // modified alone.
    std::uint8_t value = *align;
    if (!formats::runGraphicAlignment(owner_, value) || value == *align) return;
    *align = value;
    session.document().modified = true;
}

int selectedChartIndex(const design::DesignSession& session) {
    if (session.selectedCount() != 1) return -1;
    const int index = session.firstSelected();
    if (index < 0) return -1;
    const design::DesignObject& o = session.layout().object(index);
    return o.run.kind == run::ObjectKind::Chart ? o.ref.index : -1;
}

namespace {

// What the sheet wrote, shown in the report: the taken layouts handed to
// the document, new texts fitted, and (when the sheet closes) emptied
// texts removed. Apply does the same while the sheet stays open.
class SheetWrites : public formats::PropertySheetHost {
public:
    SheetWrites(design::DesignSession& session, SheetSelection& s, const formats::PropertySheetModel& model,
                DesignFonts& fonts)
        : session_(session), s_(s), model_(model), fonts_(fonts) {}
    void applied() override { settle(false); }
    void settle(bool closing) {
        CKzDoc& doc = session_.document();
        // commit comes first, so that fitting and rebuilding see the layouts the sheet wrote to;
        // rebuild comes last, when the texts are fitted and the emptied ones gone.
        s_.commit(doc);
        // A new text takes the width of its text in its font.
        if (model_.text.changed())
            for (const formats::PropertyTarget& t : s_.selection.objects)
                if (t.text) fonts_.FitTextObject(doc, *t.text);
        // Removing texts moves the others, which the open sheet points at.
        std::vector<int> removed = model_.selection().textsToDelete;
        if (closing && !removed.empty()) {
            // The selection is cleared first, since erasing shifts the text indexes. They are then
            // taken from the highest down: with 2 and 5, erasing 5 leaves 2 in place, while the
            // other order would move 5 to 4.
            session_.deselectAll();
            std::sort(removed.rbegin(), removed.rend());
            for (int index : removed)
                if (index >= 0 && index < static_cast<int>(doc.textObjects.size()))
                    doc.textObjects.erase(doc.textObjects.begin() + index);
        }
        doc.modified = true;
        session_.rebuild();
    }

private:
    design::DesignSession& session_;
    SheetSelection& s_;
    const formats::PropertySheetModel& model_;
    DesignFonts& fonts_;
};

}  // namespace

void FormatDialogs::properties(design::DesignSession& session) {
    // One chart selected: its own sheet.
    if (const int chart = selectedChartIndex(session); chart >= 0) {
        if (editChartProperties(owner_, session.document(), chart)) session.rebuild();
        return;
    }
    SheetSelection s;
    if (!sheetSelectionOf(session, s)) {
        QApplication::beep();
        return;
    }
    // The context keeps only this object's address, so it has to live until the last use of the
    // model and the writes.
    const DesignTextMeasure measure(fonts_, session.document());
    s.selection.context.measure = &measure;
    formats::PropertySheetModel model(s.selection);
    // The model works on its own copy of the targets, which point into the
    // taken layouts: they are handed over only when something is written.
    SheetWrites writes(session, s, model, fonts_);
    if (!formats::runPropertySheet(owner_, model, lastPropertyPage, writes) || !model.changed()) return;
    writes.settle(true);
}

void DesignFontFitting::fitField(CKzDoc& doc, FieldEntry& entry, doc::LayoutBlock& layout) {
    // Builds a one-field target around the caller's entry and layout, so the fitting works on them
    // directly and no commit is needed.
    formats::FormatContext context = formats::formatContextOf(doc);
    const DesignTextMeasure measure(fonts_, doc);
    context.measure = &measure;
    formats::PropertyTarget t;
    t.field = &entry;
    t.layout = &layout;
    formats::fitFieldToText(t, context);
}

int DesignFontFitting::characterWidth(const CKzDoc& doc, const doc::LayoutBlock& layout, char c) {
    const DesignTextMeasure measure(fonts_, doc);
    // The view covers just the one character and needs no terminator; when no width can be
    // measured the result is 0.
    return measure.width(std::string_view(&c, 1), layout.font, static_cast<int>(layout.hpoints), layout.hatt & 0x0Fu)
        .value_or(0);
}

void FormatDialogs::insertChart(design::DesignSession& session) {
    const std::optional<design::Rect> r = session.takeChartOutline();
    if (!r) return;
    CKzDoc& doc = session.document();
    const int chart = insertChartWithSheet(owner_, doc, {r->left, r->top, r->right, r->bottom});
    if (chart < 0) return;
    // A chart reaching below the last band line takes lines down to its
    // bottom edge, as a placed picture does.
    const int lastLine = std::min(session.layout().lineAtY(r->bottom), doc::kMaxBandLinesInUse - 1);
    if (lastLine > doc.lastBandLine)
        doc.EnsureBandLine(doc.bandLines[static_cast<std::size_t>(doc.lastBandLine)].band, lastLine);
    session.rebuild();
    session.chartInserted(chart);
}

void FormatDialogs::font(design::DesignSession& session) {
    SheetSelection s;
    // Any mix of fields and text objects takes a font.
    (void)sheetSelectionOf(session, s);
    if (s.selection.objects.empty()) return;
    CKzDoc& doc = session.document();
    formats::FontChoice choice = formats::fontChoiceOf(doc, s.selection);
    // The dialog lists the faces the format bar lists.
    std::vector<fonts::FontFamily> faces;
    for (int i = 0; i < fonts_.table().count(); ++i) faces.push_back(fonts_.table().entry(i).family);
    if (!formats::chooseFont(owner_, choice, faces)) return;
    // Called before commit and applyFontChoice, while the objects still have their old format.
    session.rememberFormat();
    s.commit(doc);
    if (!formats::applyFontChoice(doc, s.selection, choice)) return;
    // Texts take the width of their text in the new font, fields of their picture.
    const DesignTextMeasure measure(fonts_, doc);
    s.selection.context.measure = &measure;
    for (formats::PropertyTarget& t : s.selection.objects)
        if (t.text)
            fonts_.FitTextObject(doc, *t.text);
        else
            formats::fitFieldToText(t, s.selection.context);
    doc.modified = true;
    session.rebuild();
}

}  // namespace kz
