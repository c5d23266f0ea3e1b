// The Page Settings and Parameters dialogs' widgets.
#include "dialogs/launcher/pages_parameters_dialogs.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/launcher/launcher_context.h"
#include "dialogs/launcher/launcher_form.h"
#include "dialogs/launcher/pages_parameters.h"

namespace kz::launcher {

bool runPageSettingsDialog(QWidget* owner, ReportSet& set) {
    ReportItem* item = set.current();
    if (item == nullptr) return false;
    std::unique_ptr<QDialog> form = loadLauncherForm("frmPageSettings", owner);
    if (!form) return false;
    QDialog* d = form.get();
    // The pairs tie each box to its field in the item. The OK handler copies the array, but the
    // pointers still lead to the item itself.
    const std::pair<const char*, std::int32_t*> boxes[] = {
        {"txtRI_COPIES", &item->RI_COPIES}, {"txtRI_BEGPAGE", &item->RI_BEGPAGE}, {"txtRI_ENDPAGE", &item->RI_ENDPAGE}};
    for (const auto& [name, field] : boxes) control<QLineEdit>(d, name)->setText(qt(pageBoxText(*field)));
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &set] {
        // Every box is read before anything is stored: a number outside the
        // 32-bit range is told and keeps the dialog open with the item whole.
        std::int32_t read[3] = {};
        for (int i = 0; i < 3; ++i) {
            auto* box = control<QLineEdit>(d, boxes[i].first);
            const auto value = leadingNumber(std8(box->text()));
            if (!value) {
                launcherBox(kMsgWarning, kPageNumberRangeMessage, kLauncherCaption);
                box->setFocus();
                return;
            }
            read[i] = *value;
        }
        // This runs only when all three boxes gave a number, so a refusal at the third box leaves
        // the first two fields as they were.
        for (int i = 0; i < 3; ++i) *boxes[i].second = read[i];
        set.Changed = true;
        d->accept();
    });
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

bool runParametersDialog(QWidget* owner, ReportSet& set) {
    ReportItem* item = set.current();
    if (item == nullptr) return false;
    std::unique_ptr<QDialog> form = loadLauncherForm("frmParameters", owner);
    if (!form) return false;
    QDialog* d = form.get();
    auto* rowsWidget = control<QWidget>(d, "parameterRows");
    auto* grid = qobject_cast<QGridLayout*>(rowsWidget->layout());
    // The handlers below capture by copy. Sharing the two lists through pointers lets OK see the
    // rows that Add made after it was connected. Both lists grow together, so one index means the
    // same row in each.
    auto names = std::make_shared<std::vector<QLineEdit*>>();
    auto values = std::make_shared<std::vector<QLineEdit*>>();
    // Row 0 comes with the form; addRow makes the later ones.
    names->push_back(control<QLineEdit>(d, "txtParName_0"));
    values->push_back(control<QLineEdit>(d, "txtParValue_0"));
    // Row i lies under row i-1; the tab order follows the rows.
    const auto addRow = [=] {
        const int i = static_cast<int>(names->size());
        auto* name = new QLineEdit(rowsWidget);
        auto* value = new QLineEdit(rowsWidget);
        name->setObjectName(QStringLiteral("txtParName_%1").arg(i));
        value->setObjectName(QStringLiteral("txtParValue_%1").arg(i));
        // QLineEdit applies these limits to text set from code as well as to typing.
        name->setMaxLength(20);
        value->setMaxLength(100);
        // Row i goes to grid row i + 1, so the second parameter (i = 1) stands in grid row 2.
        grid->addWidget(name, i + 1, 0);
        grid->addWidget(value, i + 1, 1);
        // A widget added to a parent that is already on screen stays hidden until it is shown.
        name->show();
        value->show();
        // The new boxes are not in the lists yet, so back() is still the value box of the row
        // above. Pushing them first would break the tab chain.
        QWidget::setTabOrder(values->back(), name);
        QWidget::setTabOrder(name, value);
        names->push_back(name);
        values->push_back(value);
        d->adjustSize();
        return name;
    };
    const std::vector<ParameterRow> rows = parameterRowsOf(*item);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // parameterRowsOf gives at least one row, and its first goes into the form's own boxes.
        if (i > 0) addRow();
        (*names)[i]->setText(qt(rows[i].first));
        (*values)[i]->setText(qt(rows[i].second));
    }
    QObject::connect(control<QPushButton>(d, "cmdAdd"), &QPushButton::clicked, d, [=] {
        // The limit counts the rows on screen, blank ones included.
        if (names->size() >= static_cast<std::size_t>(kParameterLimit)) {
            launcherBox(kMsgInformation, kParameterLimitMessage, kLauncherCaption);
            return;
        }
        addRow()->setFocus();
    });
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &set] {
        std::vector<ParameterRow> typed;
        // Blank rows are passed on too; storeParameterRows drops them and closes the gaps.
        for (std::size_t i = 0; i < names->size(); ++i)
            typed.emplace_back(std8((*names)[i]->text()), std8((*values)[i]->text()));
        storeParameterRows(typed, *item);
        set.Changed = true;
        d->accept();
    });
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::launcher
