// kzscreens entries: the dialogs of the layout itself, opened from the
// sample report's design view as a user opens them: Create Band Line at
// the record line, Paste of a copied band line, Band Line Properties and
// Band Line Justify of the selected record line, the Line and Box
// dialogs of a line and a box just drawn, Record Layout, Page Setup, Ruler
// Spacing, the Insert Field palette (a window beside the frame, not a
// modal dialog) and the field picker.
#include <QApplication>
#include <QDialog>
#include <QPixmap>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "design/view/design_view.h"
#include "dialogs/layout/field_picker.h"
#include "document/kz_doc.h"
#include "programs/kzscreens/screen_registry.h"

namespace {

// The sample's record line (its first line holding a field).
int recordLine(kz::design::DesignSession& s) {
    for (const kz::design::DesignObject& o : s.layout().objects())
        if (o.run.kind == kz::run::ObjectKind::Field) return o.run.line;
    return 0;
}

kz::design::DesignSession* session(kz::ScreenContext& c) {
    kz::design::DesignView* view = c.frame.DesignView();
    return view ? &view->session() : nullptr;
}

// The record line selected (or only the cursor on it), the menus following.
void atRecordLine(kz::ScreenContext& c, bool select) {
    kz::design::DesignSession* s = session(c);
    if (!s) return;
    s->deselectAll();
    s->deselectLines();
    const int line = recordLine(*s);
    s->setCursor(line, 0);
    if (select) s->selectLine(line, true);
    c.frame.SelectionChanged();
}

// A line or box drawn under the record line and selected alone.
void drawnAndSelected(kz::ScreenContext& c, kz::design::DesignSession::Placing kind) {
    kz::design::DesignSession* s = session(c);
    if (!s) return;
    const int top = s->layout().lineTop(recordLine(*s) + 1);
    s->beginPlacing(kind);
    s->placeOutline(20, top, 220, top + 30);
    // The one just drawn: an earlier entry's line or box stays unselected.
    for (int i = s->layout().count() - 1; i >= 0; --i)
        if (s->layout().object(i).ref.source == kz::design::Source::LineBox) {
            s->select(i, true);
            break;
        }
    c.frame.SelectionChanged();
}

const kz::ScreenRegistrar createLines("DLCreate", [](kz::ScreenContext& c) {
    atRecordLine(c, false);
    c.command(30420);
});

const kz::ScreenRegistrar pasteLines("DPaste", [](kz::ScreenContext& c) {
    atRecordLine(c, true);
    c.command(30120);  // Copy
    atRecordLine(c, false);
    c.command(30130);  // Paste: lines ask where they go
});

// Format > Properties with band lines selected (the band strip's own menu
// has the line-only command).
const kz::ScreenRegistrar lineProperties("DLEdit", [](kz::ScreenContext& c) {
    atRecordLine(c, true);
    c.command(30504);
});

const kz::ScreenRegistrar justify("BandLineJustify", [](kz::ScreenContext& c) {
    atRecordLine(c, true);
    c.command(30510);
});

const kz::ScreenRegistrar line("DLine", [](kz::ScreenContext& c) {
    drawnAndSelected(c, kz::design::DesignSession::Placing::Line);
    c.command(30504);
});

const kz::ScreenRegistrar box("DBox", [](kz::ScreenContext& c) {
    drawnAndSelected(c, kz::design::DesignSession::Placing::Box);
    c.command(30504);
});

const kz::ScreenRegistrar recordLayout("DRecOpts", [](kz::ScreenContext& c) { c.command(30514); });

const kz::ScreenRegistrar pageSetup("CommonPageSetupDlg", [](kz::ScreenContext& c) { c.command(30512); });

const kz::ScreenRegistrar rulerSpacing("10048", [](kz::ScreenContext& c) { c.command(30206); });

const kz::ScreenRegistrar palette("10047", [](kz::ScreenContext& c) {
    c.manual = true;
    atRecordLine(c, false);
    if (!c.command(30400)) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        if (!d || !d->isVisible() || d->objectName() != "10047") continue;
        QApplication::processEvents();
        c.grabbed = d->grab().save(QString::fromStdString(c.picturePath), "PNG");
        d->hide();
    }
});

// The field picker over the sample's fields (the picture a field names
// opens it).
const kz::ScreenRegistrar picker("DQSelFld", [](kz::ScreenContext& c) {
    kz::CKzDoc* doc = c.app.document();
    if (doc && doc->RecordModel()) (void)kz::layout::runFieldPicker(&c.frame, *doc->RecordModel(), {});
});

}  // namespace
