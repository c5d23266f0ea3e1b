#pragma once
// The Calculated Fields and Total Fields lists ("DEdFld", "DEdFldTOT"): the
// report's definitions of one kind, their text, and New, Edit, Copy,
// Delete, Comment and (calculations) Add to Dict.; the Purge Calculations
// ("DPurge") and Field Comment ("DCalcNote") dialogs.
#include <QObject>
#include <memory>

#include "dialogs/fields/calc_editor_dialog.h"
#include "dialogs/fields/definition_list.h"
#include "dialogs/fields/layout_host.h"

class QDialog;
class QListWidget;
class QWidget;

namespace kz {
class CKzDoc;
}

namespace kz::fields {

class FieldListControl;

class DefinitionListDialog : public QObject {
    Q_OBJECT
public:
    // The layout's selected field is preselected when it is a definition
    // of the list's kind, and a new total starts on it; fields dragged out
    // of the list are placed on the layout.
    DefinitionListDialog(QWidget* parent, CKzDoc& doc, CKzComposite& model, DefinitionKind kind,
                         EditorSettings& settings, LayoutHost& layout = noLayoutHost());
    ~DefinitionListDialog() override;

    QDialog* dialog() const { return dialog_.get(); }
    // Runs it modally until Close, then clears the status bar its selection
    // described; -1 without template.
    int exec();

    // The buttons' commands.
    void newDefinition();
    void editDefinition(bool copy);
    void deleteDefinition();
    void commentDefinition();
    // Add to Dict.: the selected calculation handed to the data dictionary.
    void addToDictionary();

private:
    void refill(int currentField);
    void update();
    void openEditor(FieldEntry* edited, const FieldEntry* copied);

    CKzDoc& doc_;
    CKzComposite& model_;
    DefinitionKind kind_;
    EditorSettings& settings_;
    LayoutHost& layout_;
    std::unique_ptr<QDialog> dialog_;
    FieldList list_;
    FieldListControl* control_ = nullptr;
};

// Field Comment over the owner: true when the report changed.
bool runCommentDialog(QWidget* owner, FieldEntry& entry);

// Edit Reset over the owner: true when totals moved.
bool runEditResetDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model);

// Purge Calculations over the owner: true when definitions were purged.
bool runPurgeDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model);

}  // namespace kz::fields
