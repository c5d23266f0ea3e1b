// kzscreens entries: the Database menu's dialogs, each opened by its menu
// command over the sample report (a report of its master table alone, so
// Relations starts with the Relate dialog of a new relation; for the
// Relations list and its Scan Group the entry relates the master table
// twice to itself by record number, and takes the relations away after).
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>

#include "app/kz_app.h"
#include "dialogs/data/relations.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/relation_change.h"
#include "platform/ui/template_dialog.h"

#include "programs/kzscreens/modal_steps.h"
#include "programs/kzscreens/screen_registry.h"

namespace {

const kz::ScreenRegistrar masterTable("Database", [](kz::ScreenContext& c) { c.command(30600); });

const kz::ScreenRegistrar relate("DRelate", [](kz::ScreenContext& c) {
    c.manual = true;
    kz::pictureWhenUp(c, "DRelate");
    c.command(30610);
});

// Two scan relations of the master table to itself by record number:
// siblings, so that they make a scan group. False when the model refused one.
bool relateTwice(kz::CKzDoc& doc, kz::CKzComposite& model) {
    for (const char* alias : {"BYQTY", "AGAIN"}) {
        kz::data::RelateForm form;
        form.linkField = model.GetFieldIndex(model.FindFieldByName("QTY"));
        form.tablePath = std::string(doc.paths.get(kz::kPathMasterTable));
        form.alias = alias;
        form.recordLink = true;
        form.type = kz::kRelationScan;
        if (!kz::data::relateOk(doc, model, form, "", kz::fields::noCalcPrompts()).accepted) return false;
    }
    return true;
}

void unrelate(kz::CKzComposite& model) {
    for (int number = 2; number >= 1; --number) {
        std::uint32_t lost = 0;
        if (model.CheckRelationDelete(number, lost) == kz::EngineError::Ok) model.DeleteRelation();
    }
}

// The Relations list over the two relations; with a button, that button is
// pressed and the dialog of the template it opens is pictured.
void relations(kz::ScreenContext& c, const char* name, int button) {
    kz::CKzDoc* doc = c.app.document();
    kz::CKzComposite* model = doc ? doc->RecordModel() : nullptr;
    if (!model || !relateTwice(*doc, *model)) return;
    c.manual = true;
    if (button != 0)
        kz::whenDialogUp("DRel", [button](QDialog* d) {
            auto* b = qobject_cast<QPushButton*>(kz::ui::dialogItem(d, button));
            if (b && b->isEnabled()) return b->click();
            // Nothing to open: the entry ends without its picture.
            kz::cancelEveryDialog();
        });
    kz::pictureWhenUp(c, name);
    c.command(30610);
    unrelate(*model);
}

const kz::ScreenRegistrar relationList("DRel", [](kz::ScreenContext& c) { relations(c, "DRel", 0); });
const kz::ScreenRegistrar scanGroup("DScanOrd", [](kz::ScreenContext& c) { relations(c, "DScanOrd", 204); });

const kz::ScreenRegistrar groupOrder("DGroup", [](kz::ScreenContext& c) { c.command(30630); });

// Chooses the item of a list with this text as the user does.
void choose(QDialog* d, int id, const QString& text) {
    auto* box = qobject_cast<QComboBox*>(kz::ui::dialogItem(d, id));
    const int at = box->findText(text, Qt::MatchContains);
    box->setCurrentIndex(at);
    Q_EMIT box->activated(at);
}

// The query editor in its full form: a date field in a range. The sample
// has no query, so the list opens the editor of its first line at once.
void queryEditor(kz::ScreenContext& c, const char* name) {
    c.manual = true;
    kz::whenDialogUp(name, [&c](QDialog* d) {
        choose(d, 214, "ORDERED");
        choose(d, 204, "in the range");
        c.grabModal();
        kz::cancelEveryDialog();
    });
    c.command(30640);
}

const kz::ScreenRegistrar queryEdit("DQEdit", [](kz::ScreenContext& c) { queryEditor(c, "DQEdit"); });

// The same with the days before the months.
const kz::ScreenRegistrar queryEditUk("DQEdit_UK", [](kz::ScreenContext& c) {
    kz::CKzDoc* doc = c.app.document();
    if (!doc) return;
    const std::string shortDate = doc->programIntl.shortDate;
    doc->programIntl.shortDate = "dd/MM/yyyy";
    queryEditor(c, "DQEdit_UK");
    doc->programIntl.shortDate = shortDate;
});

// The query list with the line the editor wrote.
const kz::ScreenRegistrar queryList("DQList", [](kz::ScreenContext& c) {
    c.manual = true;
    kz::whenDialogUp("DQEdit", [&c](QDialog* d) {
        choose(d, 214, "AMOUNT");
        choose(d, 204, "greater than");
        qobject_cast<QLineEdit*>(kz::ui::dialogItem(d, 1079))->setText("100");
        kz::pictureWhenUp(c, "DQList");
        qobject_cast<QPushButton*>(kz::ui::dialogItem(d, 1))->click();
    });
    c.command(30640);
});

}  // namespace
