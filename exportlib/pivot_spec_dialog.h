#pragma once
// The pivot specification window: template "kzxtab101" over the dialog's
// logic (PivotSpecModel). The Fields list takes typed letters, a press on a
// table's heading folds it, and a field dragged onto Columns, Rows or
// Values joins that list.
#include <QDialog>
#include <QPointer>
#include <memory>

#include "exportlib/pivot_spec.h"

class QListWidget;

namespace kz::xtab {

// Boxes over the window.
class DialogSpecMessages : public SpecMessages {
public:
    explicit DialogSpecMessages(QWidget* owner) : owner_(owner) {}
    void information(const std::string& text, const std::string& caption) override;
    void plain(const std::string& text, const std::string& caption) override;
    void setOwner(QWidget* owner) { owner_ = owner; }

private:
    QPointer<QWidget> owner_;
};

class PivotSpecDialog : public QObject {
public:
    // Loads the template over the owner; null dialog() when it is missing.
    PivotSpecDialog(PivotSpecModel& model, QWidget* owner);
    ~PivotSpecDialog() override;
    QDialog* dialog() const { return dialog_.get(); }
    // Shows the model's state in the controls.
    void refresh();
    // Runs the window modally (the interactive entry).
    int exec();
    // Export at once, the window never shown (the run-time entry).
    void exportNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    void finish(bool exportToo);
    QListWidget* listOf(int id) const;
    int idOf(const QObject* o) const;
    bool fieldsKey(QKeyEvent* key);
    bool fieldsMouse(QEvent* event);

    PivotSpecModel& model_;
    std::unique_ptr<QDialog> dialog_;
    bool syncing_ = false;
    bool dragging_ = false;
    bool moved_ = false;
};

}  // namespace kz::xtab
