#pragma once
// The User Functions list ("DEdFldUDF"): the functions of the user and
// system libraries, their definitions, and New, Edit and Delete of the
// user's own, each written to the user library.
#include <QObject>
#include <memory>
#include <string>

#include "dialogs/fields/calc_editor_dialog.h"

class QDialog;
class QListWidget;
class QWidget;

namespace kz {
class CKzDoc;
}

namespace kz::fields {

class UdfListDialog : public QObject {
    Q_OBJECT
public:
    UdfListDialog(QWidget* parent, CKzDoc& doc, CKzComposite& model, EditorSettings& settings);
    ~UdfListDialog() override;

    QDialog* dialog() const { return dialog_.get(); }
    // Runs it modally until Close; -1 without template.
    int exec();

    // The buttons' commands.
    void newFunction();
    void editFunction();
    void deleteFunction();

private:
    void refill(const std::string& select);
    void update();
    expr::UdfEntry* selected() const;
    void openEditor(expr::UdfEntry* edited);

    CKzDoc& doc_;
    CKzComposite& model_;
    EditorSettings& settings_;
    std::unique_ptr<QDialog> dialog_;
    QListWidget* list_ = nullptr;
};

}  // namespace kz::fields
