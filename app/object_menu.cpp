/*
 * Turns the layout object a design-view command is aimed at into a field entry, decides whether
 * the command applies to it, and runs the matching dialog. The test and the run share one field
 * lookup, so a copy is judged and edited through the entry it copies. When a dialog reports a
 * change, the document is marked modified and the session rebuilt.
 */
#include "app/object_menu.h"

#include <QApplication>

#include "design/design_commands.h"
#include "design/design_session.h"
#include "dialogs/fields/single_table_calc.h"
#include "dialogs/fields/total_dialog.h"
#include "dialogs/params/parameter_field_dialogs.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/data_dictionary.h"

namespace kz {

namespace {

constexpr std::uint32_t kOptFromDictionary = 0x1;  // merged in from the report dictionary
constexpr std::uint32_t kOptParameter = 0x10;

bool isCalculation(const FieldEntry& f) { return (f.fieldFlags & kFfCalculation) != 0; }

}  // namespace

FieldEntry* objectMenuField(design::DesignSession& session, int object) {
    // A negative object stands for the first selected one; if that is negative too, the result is
    // null.
    const int index = object >= 0 ? object : session.firstSelected();
    CKzComposite* model = session.document().RecordModel();
    if (index < 0 || !model) return nullptr;
    const design::DesignObject& o = session.layout().object(index);
    if (o.ref.source != design::Source::Field) return nullptr;
    FieldEntry* f = model->GetFieldEntry(o.ref.index);
    // A chain of copies ends at the entry they copy.
    for (int guard = 0; f && f->isDuplicate() && guard < 1000; ++guard) {
        FieldEntry* source = model->GetFieldEntry(f->sourceIndex);
        // A missing source or an entry naming itself gives null; the loop's step limit ends longer
        // rings, such as two entries copying each other.
        if (!source || source == f) return nullptr;
        f = source;
    }
    return f;
}

bool objectMenuTakes(int id, design::DesignSession& session, int object) {
    const CKzDoc& doc = session.document();
    if (!session.isOpen() || !doc.reportOpen || doc.runActive) return false;
    const FieldEntry* f = objectMenuField(session, object);
    if (!f || (f->optionFlags & kOptFromDictionary)) return false;
    switch (id) {
    case design::kCmdExpression: return isCalculation(*f) || f->isTotal();
    case design::kCmdTotal: return true;
    case design::kCmdDictionary:
        // A plain field needs only a dictionary in use; a total is refused, and a calculation must
        // also pass isSingleTableCalc.
        return doc.dataDictionary && doc.dataDictionary->InUse() && !f->isTotal() &&
               (!isCalculation(*f) || fields::isSingleTableCalc(*doc.RecordModel(), f));
    default: return false;
    }
}

bool runObjectMenu(int id, design::DesignSession& session, QWidget* owner, fields::EditorSettings& settings,
                   FieldEntry** made, int object) {
    // Passing this test also proves that the model and the field exist, which the dereferences
    // below rely on.
    if (!objectMenuTakes(id, session, object)) {
        QApplication::beep();
        return false;
    }
    CKzDoc& doc = session.document();
    CKzComposite& model = *doc.RecordModel();
    FieldEntry* f = objectMenuField(session, object);
    bool changed = false;
    switch (id) {
    case design::kCmdExpression:
        // A parameter gets here only with its calculation flag set, since objectMenuTakes refuses
        // kCmdExpression for other non-totals.
        if (f->isTotal())
            changed = fields::runTotalDialog(owner, doc, model, settings, f, nullptr) == 1;
        else if (f->optionFlags & kOptParameter)
            changed = params::runEditParameterDialog(owner, doc, settings, f, nullptr) != nullptr;
        else
            changed = fields::runCalcEditor(owner, model, fields::EditorMode::Calculation, settings, f) == 1;
        break;
    case design::kCmdTotal:
        // A new total over the field, chosen in the dialog's list; the
        // field on the layout stays as it is.
        changed =
            fields::runTotalDialog(owner, doc, model, settings, nullptr, nullptr, made, model.GetFieldIndex(f)) == 1;
        break;
    // changed stays false, so starting the viewer neither marks the document modified nor rebuilds
    // the session.
    case design::kCmdDictionary: doc.dataDictionary->StartFieldViewer(*f); break;
    default: break;
    }
    if (changed) {
        doc.modified = true;
        session.rebuild();
    }
    return changed;
}

}  // namespace kz
