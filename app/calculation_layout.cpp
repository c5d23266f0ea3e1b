/*
 * Turns what the field dialogs ask for into changes of the open design session. The methods that
 * need the design view fetch it from the frame on each call, and without one they change nothing.
 * Placing a field goes one way: the edit cursor is set, insertFieldAtCursor reads it and adds a
 * placement to the document, the layout is rebuilt, and the new object is looked up by its field
 * index. Object numbers are looked up again after a rebuild rather than kept across it.
 */
#include "app/calculation_layout.h"

#include <algorithm>

#include "app/main_frame.h"
#include "app/status_prompt.h"
#include "design/view/design_view.h"
#include "design/view/text_typing.h"
#include "dialogs/fields/auto_total.h"
#include "document/report_data.h"
#include "model/composite.h"
#include "platform/ui/text.h"
#include "run/field_values.h"
#include "run/pass/run_from_document.h"
#include "services/settings.h"

namespace kz {

namespace {

// An entry layout whose field flags carry this bit does not count as placed, so its field can
// still be inserted.
constexpr std::uint32_t kNotOnLayout = 0x8000u;

// Whether a field stands on the layout already (a field is placed once).
bool isPlaced(const CKzDoc& doc, int field, const FieldEntry* entry) {
    // A placement is held in one of two lists: new ones by field index here, stored ones by entry
    // address below. DesignFonts moves the first kind into the second when it measures again, so
    // both must be asked.
    if (std::any_of(doc.fieldPlacements.begin(), doc.fieldPlacements.end(),
                    [field](const doc::FieldPlacement& p) { return p.field == field; }))
        return true;
    return std::any_of(doc.entryLayouts.begin(), doc.entryLayouts.end(),
                       [entry](const auto& l) { return l.first == entry && !(l.second.field.flags & kNotOnLayout); });
}

}  // namespace

std::vector<int> CalculationLayout::selectedFields() const {
    design::DesignView* view = frame_.DesignView();
    if (!view) return {};
    std::vector<int> fields;
    for (const design::DesignObject& object : view->session().layout().objects()) {
        if (!object.selected) continue;
        // One selected object that is not a field empties the whole answer: two fields and a text
        // selected together give no fields at all, not two.
        if (object.ref.source != design::Source::Field) return {};
        fields.push_back(object.ref.index);
    }
    return fields;
}

int CalculationLayout::selectedField() const {
    const std::vector<int> fields = selectedFields();
    design::DesignView* view = frame_.DesignView();
    // The size test also guards the view: without a view the list is empty, and the condition is
    // settled before view is dereferenced.
    if (fields.size() != 1 || view->session().selectedCount() != 1) return -1;
    CKzComposite* model = view->session().document().RecordModel();
    const FieldEntry* entry = model ? model->GetFieldEntry(fields[0]) : nullptr;
    if (!entry) return -1;
    // A reference copy stands for the field it shows.
    return entry->isDuplicate() ? entry->sourceIndex : fields[0];
}

bool CalculationLayout::placeTotals(int band, const std::vector<std::pair<int, int>>& totalsAndSources) {
    design::DesignView* view = frame_.DesignView();
    if (!view || !view->session().isOpen()) return false;
    design::DesignSession& session = view->session();
    const int line = fields::firstLineOfBand(session.document(), band);
    if (line < 0) return false;
    // Where each source stands, before the new line moves it.
    std::vector<std::pair<int, int>> edges;
    // A source that is not on the layout still gets an entry, which keeps edges[i] matched to
    // totalsAndSources[i] in the loop below.
    for (const auto& [total, source] : totalsAndSources) {
        const int at = session.layout().find({design::Source::Field, source});
        const design::Rect r = at >= 0 ? session.layout().object(at).rect : design::Rect{};
        edges.emplace_back(r.left, r.width());
    }
    session.setCursor(line, 0);
    if (!session.insertBandLine()) return false;
    const int column = session.layout().columnWidth();
    std::vector<std::size_t> placed;
    for (std::size_t i = 0; i < totalsAndSources.size(); ++i) {
        // Each insertion moves the selection and current object, so the cursor is set anew for
        // each total, at the left edge its source had before the line was inserted.
        session.setCursor(line, edges[i].first);
        // The source's pixel width becomes whole columns, rounded down: 85 pixels at 8 a column
        // give 10. A source narrower than one column gives 0, and the total then takes its own
        // shown width.
        if (insertFieldAtCursor(totalsAndSources[i].first, edges[i].second / column)) placed.push_back(i);
    }
    // The new totals are the selection, the first of them the current
    // object: the prompt no longer describes the field clicked before.
    session.deselectAll();
    int first = -1;
    for (std::size_t i : placed) {
        // insertFieldAtCursor leaves just its own field selected, so the earlier totals have to be
        // selected again here. Each one is looked up only now, after the last rebuild.
        const int at = session.layout().find({design::Source::Field, totalsAndSources[i].first});
        if (at >= 0) session.select(at, true);
        if (first < 0) first = at;
    }
    session.makeCurrent(first);
    return !placed.empty();
}

void CalculationLayout::definitionsChanged() {
    if (design::DesignView* view = frame_.DesignView()) view->session().rebuild();
}

void CalculationLayout::definitionsRemoved() {
    design::DesignView* view = frame_.DesignView();
    if (!view) return;
    // The selection and the current object go before the rebuild, so that neither is left pointing
    // at an object of a removed definition.
    view->session().deselectAll();
    view->session().clearCurrent();
    view->session().rebuild();
}

void CalculationLayout::fieldsRenumbered(const std::vector<int>& newIndexOf) {
    if (design::DesignView* view = frame_.DesignView()) view->session().renumberFields(newIndexOf);
}

bool CalculationLayout::acceptsDropAt(int x, int y) const {
    design::DesignView* view = frame_.DesignView();
    if (!view || !view->isVisible()) return false;
    // x and y are screen coordinates. A drop counts only inside the viewport, so the view's frame
    // and scroll bars refuse it.
    const QPoint local = view->viewport()->mapFromGlobal(QPoint(x, y));
    return view->viewport()->rect().contains(local);
}

bool CalculationLayout::dropField(int field, int x, int y) {
    if (!acceptsDropAt(x, y)) return false;
    design::DesignView* view = frame_.DesignView();
    const QPoint at = view->toLayout(view->viewport()->mapFromGlobal(QPoint(x, y)));
    // insertFieldAtCursor takes no position of its own, so the drop point must become the edit
    // cursor first.
    view->session().setCursorAt(at.x(), at.y());
    if (insertFieldAtCursor(field)) return true;
    // A field on the layout already comes again as a reference copy of it,
    // as from the Insert Field palette.
    view->typing().commit();
    const bool copied = view->session().insertFieldAtCursor(field) >= 0;
    view->viewport()->update();
    return copied;
}

void CalculationLayout::trackFieldDrag(int x, int y) { dragCursor_.follow(frame_.DesignView(), x, y); }

void CalculationLayout::endFieldDrag(bool placed) { dragCursor_.end(frame_.DesignView(), placed); }

bool CalculationLayout::insertFieldAtCursor(int field, int width) {
    design::DesignView* view = frame_.DesignView();
    if (!view || !view->session().isOpen()) return false;
    design::DesignSession& session = view->session();
    CKzDoc& doc = session.document();
    const CKzComposite* model = doc.RecordModel();
    const FieldEntry* entry = model ? model->GetFieldEntry(field) : nullptr;
    // Refused are an unknown field, a reference copy and a field that is placed already. The
    // document is untouched up to here, so dropField can go on to insert a copy instead.
    if (!entry || entry->isDuplicate() || isPlaced(doc, field, entry)) return false;
    doc::FieldPlacement placed;
    placed.field = field;
    placed.line = session.cursor().line;
    // The cursor's x is in pixels and is cut down to a whole column: x 50 at 8 pixels a column
    // gives column 6, not 6.25.
    placed.column = session.cursor().x / session.layout().columnWidth();
    // Without a width of its own choosing the field is as wide as it shows.
    placed.width = width > 0 ? width : run::fieldShownWidth(*model, *entry, run::runSettingsOf(doc, *model).format);
    doc.fieldPlacements.push_back(placed);
    doc.modified = true;
    // The placement has no layout object until the rebuild, so the search for its index must come
    // after it.
    session.rebuild();
    session.deselectAll();
    const int index = session.layout().find({design::Source::Field, field});
    if (index >= 0) session.select(index, true);
    // The new field is the cursor's object, which the prompt describes.
    session.makeCurrent(index);
    view->viewport()->update();
    return true;
}

void CalculationLayout::showPrompt(std::string_view text) { frame_.SetStatusText(ui::toQt(text)); }

void CalculationLayout::showFieldPrompt(int field) {
    design::DesignView* view = frame_.DesignView();
    CKzDoc* doc = view ? &view->session().document() : nullptr;
    CKzComposite* model = doc ? doc->RecordModel() : nullptr;
    UiSettings plain;  // without settings: a calculation shows its expression
    plain.showCalcComment = 0;
    // Without a view or a record model an empty text is shown, which replaces the prompt of the
    // field described before.
    showPrompt(model ? fieldListPrompt(*doc, *model, field, ui_ ? *ui_ : plain) : std::string());
}

}  // namespace kz
