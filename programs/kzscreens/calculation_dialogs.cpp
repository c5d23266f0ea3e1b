// kzscreens entries: the Calculations menu's dialogs, each reached through
// the menu and the buttons a user presses on the way (the Calculated and
// Total Fields and User Functions lists, the expression editor and its
// insert dialogs, the Total dialog, Auto Total, Edit Reset, Field Comment,
// the dependency confirmation, Purge Calculations, and the Parameter
// Fields list with its definition dialog).
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "design/view/design_view.h"
#include "document/kz_doc.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/udf.h"
#include "expr/run/interpreter_model.h"
#include "model/composite.h"
#include "platform/ui/template_dialog.h"
#include "programs/kzscreens/modal_steps.h"
#include "programs/kzscreens/screen_registry.h"

namespace {

// One dialog on the way and what the user does in it (nothing: it is the
// one pictured).
struct Step {
    const char* dialog;
    std::function<void(QDialog*)> act;
};

// Selects the first field line of a field list (a heading line has no
// blank in its second place).
void selectFirstField(QDialog* d, int id) {
    auto* list = qobject_cast<QListWidget*>(kz::ui::dialogItem(d, id));
    for (int row = 0; list && row < list->count(); ++row)
        if (list->item(row)->text().size() > 1 && list->item(row)->text()[1] == ' ') {
            list->setCurrentRow(row);
            return;
        }
}

// Waits for each step's dialog in turn; the last one is pictured, then
// every dialog up is cancelled.
void walk(kz::ScreenContext& c, std::shared_ptr<std::vector<Step>> steps, std::size_t at = 0) {
    QTimer::singleShot(0, [&c, steps, at] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != (*steps)[at].dialog) {
            walk(c, steps, at);
            return;
        }
        if (at + 1 == steps->size()) {
            c.grabModal();
            kz::cancelEveryDialog();
            return;
        }
        // The next dialog opens inside this step's action: watch for it first.
        walk(c, steps, at + 1);
        (*steps)[at].act(d);
    });
}

void open(kz::ScreenContext& c, int command, std::vector<Step> steps) {
    c.manual = true;
    walk(c, std::make_shared<std::vector<Step>>(std::move(steps)));
    c.command(command);
}

// The sample report has totals but no calculation: two are made, the
// second using the first, so that the lists and the confirmation have
// something to show.
void defineCalculations(kz::ScreenContext& c) {
    kz::CKzComposite* model = c.app.document()->RecordModel();
    if (!model || model->FindFieldByName("BIGORDER")) return;
    for (const auto& [name, text] :
         {std::pair{"BIGORDER", "AMOUNT > 100"}, std::pair{"BIGQTY", "BIGORDER AND QTY > 5"}}) {
        kz::expr::FieldDefinitionRequest req;
        req.name = name;
        req.expression = text;
        int affected = 0;
        if (kz::expr::prepareFieldDefinition(*model, req, affected) == 0) kz::expr::applyFieldDefinition(*model, req);
    }
}

// A user function, kept in memory only (no library is written).
void defineFunction(kz::ScreenContext& c) {
    kz::CKzComposite* model = c.app.document()->RecordModel();
    if (!model || kz::expr::modelUdfs(*model).findByName("WITHTAX")) return;
    kz::expr::FieldDefinitionRequest req;
    req.kind = kz::expr::DefUserFunction;
    req.name = "WITHTAX(N_PRICE)";
    req.expression = "PRICE * 1.2";
    int affected = 0;
    if (kz::expr::prepareFieldDefinition(*model, req, affected) == 0) kz::expr::applyFieldDefinition(*model, req);
}

// A parameter, so that the Parameter Fields list opens on it.
void defineParameter(kz::ScreenContext& c) {
    kz::CKzComposite* model = c.app.document()->RecordModel();
    if (!model || model->FindFieldByName("MINQTY")) return;
    kz::expr::FieldDefinitionRequest req;
    req.kind = kz::expr::DefParameter;
    req.name = "MINQTY";
    req.expression = "5";
    int affected = 0;
    if (kz::expr::prepareFieldDefinition(*model, req, affected) == 0) kz::expr::applyFieldDefinition(*model, req);
}

constexpr int kParameterField = 32808;
constexpr int kCalculatedField = 30700;
constexpr int kTotalField = 30710;
constexpr int kUserFunction = 30720;
constexpr int kPurge = 30730;
constexpr int kAutoTotal = 30740;

const kz::ScreenRegistrar parameters("DParamFld", [](kz::ScreenContext& c) {
    defineParameter(c);
    open(c, kParameterField, {{"DParamFld", {}}});
});

const kz::ScreenRegistrar editParameter("DEditParam", [](kz::ScreenContext& c) {
    defineParameter(c);
    open(c, kParameterField, {{"DParamFld", [](QDialog* d) { kz::pressButton(d, 1034); }}, {"DEditParam", {}}});
});

const kz::ScreenRegistrar calculations("DEdFld", [](kz::ScreenContext& c) {
    defineCalculations(c);
    open(c, kCalculatedField, {{"DEdFld", {}}});
});

const kz::ScreenRegistrar editor("DCalcUDF", [](kz::ScreenContext& c) {
    defineCalculations(c);
    open(c, kCalculatedField,
         {{"DEdFld",
           [](QDialog* d) {
               selectFirstField(d, 401);
               kz::pressButton(d, 201);
           }},
          {"DCalcUDF", {}}});
});

const kz::ScreenRegistrar calcInsert("DCalcIns", [](kz::ScreenContext& c) {
    defineCalculations(c);
    open(c, kCalculatedField,
         {{"DEdFld", [](QDialog* d) { kz::pressButton(d, 202); }},
          {"DCalcUDF", [](QDialog* d) { kz::pressButton(d, 209); }},
          {"DCalcIns", {}}});
});

const kz::ScreenRegistrar comment("DCalcNote", [](kz::ScreenContext& c) {
    defineCalculations(c);
    open(c, kCalculatedField,
         {{"DEdFld",
           [](QDialog* d) {
               selectFirstField(d, 401);
               kz::pressButton(d, 206);
           }},
          {"DCalcNote", {}}});
});

const kz::ScreenRegistrar dependents("DDelCon", [](kz::ScreenContext& c) {
    defineCalculations(c);
    open(c, kCalculatedField,
         {{"DEdFld",
           [](QDialog* d) {
               selectFirstField(d, 401);
               kz::pressButton(d, 203);
           }},
          {"DDelCon", {}}});
});

const kz::ScreenRegistrar totals("DEdFldTOT", [](kz::ScreenContext& c) { open(c, kTotalField, {{"DEdFldTOT", {}}}); });

const kz::ScreenRegistrar total("DFldTot", [](kz::ScreenContext& c) {
    open(c, kTotalField,
         {{"DEdFldTOT",
           [](QDialog* d) {
               selectFirstField(d, 401);
               kz::pressButton(d, 201);
           }},
          {"DFldTot", {}}});
});

const kz::ScreenRegistrar editReset("DBatReset", [](kz::ScreenContext& c) {
    open(c, kTotalField, {{"DEdFldTOT", [](QDialog* d) { kz::pressButton(d, 205); }}, {"DBatReset", {}}});
});

const kz::ScreenRegistrar functions("DEdFldUDF", [](kz::ScreenContext& c) {
    defineFunction(c);
    open(c, kUserFunction, {{"DEdFldUDF", {}}});
});

const kz::ScreenRegistrar functionInsert("DUDFIns", [](kz::ScreenContext& c) {
    defineFunction(c);
    defineCalculations(c);
    open(c, kCalculatedField,
         {{"DEdFld", [](QDialog* d) { kz::pressButton(d, 202); }},
          {"DCalcUDF", [](QDialog* d) { kz::pressButton(d, 211); }},
          {"DUDFIns", {}}});
});

// Auto Total totals what is selected on the layout: the quantity field.
const kz::ScreenRegistrar autoTotal("DAutoTot", [](kz::ScreenContext& c) {
    kz::design::DesignView* view = c.frame.DesignView();
    kz::CKzComposite* model = c.app.document()->RecordModel();
    if (!view || !model) return;
    const int at =
        view->session().layout().find({kz::design::Source::Field, model->GetFieldIndex(model->FindFieldByName("QTY"))});
    view->session().deselectAll();
    if (at >= 0) view->session().select(at, true);
    c.frame.UpdateCommandStates();
    open(c, kAutoTotal, {{"DAutoTot", {}}});
    view->session().deselectAll();
});

const kz::ScreenRegistrar purge("DPurge", [](kz::ScreenContext& c) {
    defineCalculations(c);
    open(c, kPurge, {{"DPurge", {}}});
});

}  // namespace
