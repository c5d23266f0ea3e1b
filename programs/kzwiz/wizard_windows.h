#pragma once
// The report wizard's windows: the start page, the steps of the columnar,
// grouped and label kinds and the sample windows, loaded once from their
// templates and then shown and hidden. The windows are thin: the state,
// the slots, the sort lists, the label grid and the script come from the
// wizard's plain classes (wizard/). The wizard ends once, through
// EndWizard, which removes the work files as the designer asked and tells
// the exit status.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "wizard/column_slots.h"
#include "wizard/label_stock_step.h"
#include "wizard/label_lines.h"
#include "wizard/script_writer.h"
#include "wizard/sort_list.h"
#include "wizard/startup.h"
#include "wizard/wizard_state.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace kz::kzwiz {

class WizardWindows : public QObject {
    Q_OBJECT
public:
    WizardWindows(std::vector<std::string> args, wiz::StartupEnvironment env);
    ~WizardWindows() override;

    // Start-up: reads the input file, loads every window and shows the
    // start page. False when the wizard ended during start-up.
    bool start();
    bool ended() const { return ended_; }
    // Ends the wizard as Cancel does, without asking: the designer is gone,
    // or the program was asked to end.
    void endWithoutAsking() { endWizard(); }
    int exitCode() const { return exitCode_; }
    // A window by its form name ("frmStart", "frmS2IR"...), for the tests
    // and the screens.
    QDialog* form(const std::string& name) const;
    wiz::WizardState& state() { return state_; }

Q_SIGNALS:
    // The wizard has ended with this exit status (wiz::kExit...).
    void finished(int exitCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Start page and sample windows (start_page.cpp).
    void loadStartPage();
    void chooseKind(const std::string& firstStep);
    void showSample(const std::string& formName);
    // Navigation and the end (wizard_windows.cpp).
    void centerOnDesigner(QDialog* form);
    // A window's frame, known once the window is first drawn, brought
    // wholly onto the screen where the placement made it stand off it.
    void keepOnScreen(QDialog* form);
    void show(const std::string& name);
    void hide(const std::string& name);
    void goTo(const std::string& from, const std::string& to);
    void connectButtons(const std::string& name, int helpTopic);
    bool confirmCancel();
    bool confirmBack();
    void fatalError(const std::string& text);
    void endWizard(bool failed = false);
    void information(const std::string& text);
    void finishColumnReport(bool grouped);
    void finishLabelReport();
    void writeScript(const std::string& text);
    // The field list of a step: names, or one field's sample data.
    void fillFieldNames(QDialog* form);
    void toggleFieldData(QDialog* form);
    void resetFieldList(QDialog* form);
    void describeField(QDialog* form);
    // Drag and drop inside a window: pressed on a source, released on a target.
    void startDrag(QWidget* source, int index);
    void drop(QDialog* form, QWidget* target);

    // Columnar and grouped field steps (column_step.cpp).
    void loadColumnStep(const std::string& name, bool grouped);
    void activateColumnStep(bool grouped);
    void refreshSlots(bool grouped);
    void readHeadings(bool grouped);
    void dropOnSlot(bool grouped, int slot);
    void dropOnColumnBin(bool grouped);
    void dropOnGroupHeader();
    bool commitColumns(bool grouped);
    bool groupFieldSet() const;
    std::string groupField() const;
    wiz::ColumnSlots& slotsOf(bool grouped) { return grouped ? groupedSlots_ : columnSlots_; }

    // Totals and band layout steps (totals_layout_steps.cpp).
    void loadTotalsStep(const std::string& name, bool grouped);
    void activateTotalsStep(bool grouped);
    void commitTotals(bool grouped);
    void loadLayoutStep(const std::string& name, bool grouped);
    void bandClicked(bool grouped, const std::string& box);
    void setBand(bool grouped, const std::string& box, bool ticked);
    void dropOnLayoutBin(bool grouped);
    wiz::ColumnReportChoices columnChoices(bool grouped);

    // Sort steps (sort_steps.cpp).
    void loadSortStep(const std::string& name, int kind);
    void activateSortStep(int kind);
    void dropOnSort(int kind);
    void deleteSortRow(int kind);
    void clearSort(int kind);
    void refreshSort(int kind, bool refillPreview);
    wiz::SortList& sortList(int kind);
    QDialog* sortForm(int kind) const;

    // Label layout and stock steps (label_steps.cpp).
    void loadLabelStep();
    void activateLabelStep();
    void labelPreview();
    void refreshLabelPreview();
    void labelBoxChanged(int box);
    void dropOnLabelBox(int box);
    void dropOnLabelBin();
    wiz::LabelGrid labelGrid() const;
    bool buildLabelItems();
    bool loadStockStep();
    void chooseStock(int index);
    void spin(const std::string& box, bool up);
    void checkBox(const std::string& box);

    std::vector<std::string> args_;
    wiz::StartupEnvironment env_;
    wiz::WizardState state_;
    std::map<std::string, std::unique_ptr<QDialog>> forms_;
    std::set<QDialog*> framed_;  // the windows drawn once, whose frame was kept on the screen
    wiz::ColumnSlots columnSlots_{state_};
    wiz::ColumnSlots groupedSlots_{state_};
    wiz::SortList columnarSort_{false};
    wiz::SortList groupedSort_{true};
    wiz::SortList labelSort_{false};
    std::vector<wiz::WizardStock> stocks_;
    bool ended_ = false;
    int exitCode_ = 0;
    bool refreshing_ = false;
    // The drag under way: its source control, the window it started in,
    // and the index it carries (list entry, slot or box; -1 the group field).
    QPointer<QWidget> dragSource_;
    QPointer<QDialog> dragForm_;
    int dragIndex_ = 0;
    bool showingFieldData_ = false;
    int savedFieldIndex_ = 0;
};

}  // namespace kz::kzwiz
