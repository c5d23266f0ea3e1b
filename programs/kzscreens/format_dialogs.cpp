// kzscreens entries: the field property sheet of each kind of object with
// each of its pages, opened by Format > Properties on a field or text of
// the sample report (the date-time and time sheets, which the sample has
// no field for, on a field of their own), Format > Font, the parameter
// picture dialogs and the alignment of a graphic object. A page that
// several sheets hold is pictured in each (the alignment page offers word
// wrap only to character fields): <template>-<kind>.png.
#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QTimer>
#include <deque>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "design/view/design_view.h"
#include "dialogs/formats/graphic_alignment.h"
#include "dialogs/formats/param_picture_dialogs.h"
#include "dialogs/formats/property_sheet_dialog.h"
#include "dialogs/formats/property_sheet_model.h"
#include "model/composite.h"
#include "programs/kzscreens/screen_registry.h"

namespace {

// Takes the picture of the modal window once it is up, with the page of
// the sheet shown, then closes it.
void grabAndClose(kz::ScreenContext& c, int page) {
    QTimer::singleShot(0, [&c, page] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) return grabAndClose(c, page);
        if (auto* tabs = d->findChild<QTabWidget*>()) tabs->setCurrentIndex(page);
        c.grabModal();
        d->reject();
    });
}

// Selects the first field of the sample named so (or its first text
// object), as a click would.
bool selectObject(kz::ScreenContext& c, const char* fieldName) {
    kz::design::DesignView* view = c.frame.DesignView();
    if (!view) return false;
    kz::design::DesignSession& s = view->session();
    s.deselectAll();
    const kz::CKzComposite* model = s.document().RecordModel();
    for (int i = 0; i < s.layout().count(); ++i) {
        const kz::design::DesignObject& o = s.layout().object(i);
        const bool wanted = fieldName ? o.ref.source == kz::design::Source::Field && model &&
                                            model->GetFieldEntry(o.ref.index)->name == fieldName
                                      : o.ref.source == kz::design::Source::Text;
        if (!wanted) continue;
        s.select(i, true);
        c.frame.SelectionChanged();  // the menus follow the selection
        return true;
    }
    return false;
}

void sheetOf(kz::ScreenContext& c, const char* field, int page) {
    c.manual = true;
    if (!selectObject(c, field)) return;
    grabAndClose(c, page);
    c.command(30504);
}

const kz::ScreenRegistrar numeric("10024", [](kz::ScreenContext& c) { sheetOf(c, "AMOUNT", 0); });
const kz::ScreenRegistrar alignment("10018", [](kz::ScreenContext& c) { sheetOf(c, "AMOUNT", 1); });
const kz::ScreenRegistrar comment("10046", [](kz::ScreenContext& c) { sheetOf(c, "AMOUNT", 2); });
const kz::ScreenRegistrar width("10019", [](kz::ScreenContext& c) { sheetOf(c, "CUSTOMER", 0); });
const kz::ScreenRegistrar characterAlignment("10018-character", [](kz::ScreenContext& c) { sheetOf(c, "CUSTOMER", 1); });
const kz::ScreenRegistrar characterComment("10046-character", [](kz::ScreenContext& c) { sheetOf(c, "CUSTOMER", 2); });
const kz::ScreenRegistrar exportPage("10056", [](kz::ScreenContext& c) { sheetOf(c, "CUSTOMER", 3); });
const kz::ScreenRegistrar date("10023", [](kz::ScreenContext& c) { sheetOf(c, "ORDERED", 0); });
const kz::ScreenRegistrar dateAlignment("10018-date", [](kz::ScreenContext& c) { sheetOf(c, "ORDERED", 1); });
const kz::ScreenRegistrar dateComment("10046-date", [](kz::ScreenContext& c) { sheetOf(c, "ORDERED", 2); });
const kz::ScreenRegistrar text("10045", [](kz::ScreenContext& c) { sheetOf(c, nullptr, 0); });
const kz::ScreenRegistrar textAlignment("10018-text", [](kz::ScreenContext& c) { sheetOf(c, nullptr, 1); });
const kz::ScreenRegistrar textExport("10056-text", [](kz::ScreenContext& c) { sheetOf(c, nullptr, 2); });

const kz::ScreenRegistrar font("FontDialog", [](kz::ScreenContext& c) {
    c.manual = true;
    if (!selectObject(c, "CUSTOMER")) return;
    grabAndClose(c, 0);
    c.command(30502);
});

// A field of the type the sample lacks, shown in a sheet of its own.
kz::FieldEntry sampleEntry(const char* name, std::uint32_t type, std::uint32_t picture, std::uint32_t picture2) {
    kz::FieldEntry e;
    e.name = name;
    e.fieldFlags = type;
    e.picture = picture;
    e.format2 = picture2;
    e.displayWidth = 10;
    e.tableSlot = kz::kClassReport;  // a calculation: named without a table
    return e;
}

void sheetOfEntry(kz::ScreenContext& c, kz::FieldEntry e, int page = 0) {
    c.manual = true;
    kz::formats::PropertySelection s;
    if (c.app.document()) s.context = kz::formats::formatContextOf(*c.app.document());
    s.objects.push_back({&e, nullptr, nullptr, -1});
    kz::formats::PropertySheetModel model(s);
    int remembered = 0;
    grabAndClose(c, page);
    kz::formats::runPropertySheet(&c.frame, model, remembered);
}

kz::FieldEntry shipped() { return sampleEntry("SHIPPED", kz::kFfDateTime, 0x0011, 0x0036); }
kz::FieldEntry starts() { return sampleEntry("STARTS", kz::kFfTime, 0, 0x0001); }
const kz::ScreenRegistrar dateTime("10027", [](kz::ScreenContext& c) { sheetOfEntry(c, shipped()); });
const kz::ScreenRegistrar dateTimeAlignment("10018-datetime", [](kz::ScreenContext& c) { sheetOfEntry(c, shipped(), 1); });
const kz::ScreenRegistrar dateTimeComment("10046-datetime", [](kz::ScreenContext& c) { sheetOfEntry(c, shipped(), 2); });
const kz::ScreenRegistrar time("10028", [](kz::ScreenContext& c) { sheetOfEntry(c, starts()); });
const kz::ScreenRegistrar timeAlignment("10018-time", [](kz::ScreenContext& c) { sheetOfEntry(c, starts(), 1); });
const kz::ScreenRegistrar timeComment("10046-time", [](kz::ScreenContext& c) { sheetOfEntry(c, starts(), 2); });
// A word-wrapped, justified character field: the alignment buttons read
// Left, Right, Justified.
const kz::ScreenRegistrar wrapped("10018-wrapped", [](kz::ScreenContext& c) {
    sheetOfEntry(c, sampleEntry("NOTES", 0, 0x0240, 0), 1);
});

// The parameter picture dialogs, as the parameter definition dialog opens
// them for a parameter of each type.
void parameter(kz::ScreenContext& c, std::uint32_t type, std::uint32_t picture, std::uint32_t picture2) {
    c.manual = true;
    kz::FieldEntry e = sampleEntry("Parameter", type, picture, picture2);
    e.decimals = type == kz::kFfNumeric ? 2 : 0;
    kz::formats::FormatContext context;
    if (c.app.document()) context = kz::formats::formatContextOf(*c.app.document());
    grabAndClose(c, 0);
    kz::formats::runParamPicture(&c.frame, e, context);
}

const kz::ScreenRegistrar paramNumeric("PARAMNUMPIC",
                                       [](kz::ScreenContext& c) { parameter(c, kz::kFfNumeric, 0x0007, 0); });
const kz::ScreenRegistrar paramCharacter("PARAMCHARPIC", [](kz::ScreenContext& c) { parameter(c, 0, 0, 0); });
const kz::ScreenRegistrar paramDate("PARAMDATEPIC", [](kz::ScreenContext& c) { parameter(c, kz::kFfDate, 0x1010, 0); });
const kz::ScreenRegistrar paramDateTime("PARAMDATETIMEPIC",
                                        [](kz::ScreenContext& c) { parameter(c, kz::kFfDateTime, 0x0011, 0x0036); });
const kz::ScreenRegistrar paramTime("PARAMTIMEPIC", [](kz::ScreenContext& c) { parameter(c, kz::kFfTime, 0, 0x0005); });

// The object menu's Alignment of a picture (the sample has none: a byte of its own).
const kz::ScreenRegistrar graphicAlignment("DJLCR", [](kz::ScreenContext& c) {
    c.manual = true;
    std::uint8_t align = 0x20;
    grabAndClose(c, 0);
    kz::formats::runGraphicAlignment(&c.frame, align);
});

}  // namespace
