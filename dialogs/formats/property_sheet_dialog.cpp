#include "dialogs/formats/property_sheet_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <vector>

#include "dialogs/formats/format_pages.h"
#include "dialogs/formats/format_strings.h"
#include "platform/strings/string_table.h"
#include "platform/ui/color_list.h"
#include "platform/ui/text.h"

namespace kz::formats {

namespace {

// The page remembered for the next sheet: alignment 1, comment 2, others 0.
int rememberedIndex(PageKind kind) { return kind == PageKind::Alignment ? 1 : kind == PageKind::Comment ? 2 : 0; }

}  // namespace

PropertySheetHost& noPropertySheetHost() {
    static PropertySheetHost none;
    return none;
}

bool runPropertySheet(QWidget* owner, PropertySheetModel& model, int& lastPage, PropertySheetHost& host) {
    if (model.pages().empty()) return false;
    // The pages' checks outlive the sheet's widgets, which Qt deletes.
    std::vector<FormatPage> pages;
    QDialog sheet(owner);
    sheet.setObjectName("FieldPropertySheet");
    sheet.setWindowTitle(ui::toQt(stringTableString(kStrPropertiesCaption)));
    auto* layout = new QVBoxLayout(&sheet);
    auto* tabs = new QTabWidget(&sheet);
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply | QDialogButtonBox::Help, &sheet);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);

    for (PageKind kind : model.pages()) {
        FormatPage page = makeFormatPage(kind, model);
        if (!page.widget) continue;
        *page.canConfirm = [buttons](bool can) {
            buttons->button(QDialogButtonBox::Ok)->setEnabled(can);
            buttons->button(QDialogButtonBox::Apply)->setEnabled(can);
        };
        const QString caption = page.widget->windowTitle();
        tabs->addTab(page.widget.release(), caption);
        pages.push_back(std::move(page));
    }
    if (pages.empty()) return false;
    int current = std::min(model.firstPage(lastPage), tabs->count() - 1);
    tabs->setCurrentIndex(current);
    // A page's widgets were made before the sheet took them in, so a focus
    // they set then is lost: the sheet gives it.
    auto focusPage = [&pages](int index) {
        if (QWidget* f = pages[static_cast<std::size_t>(index)].focus) f->setFocus();
    };
    focusPage(current);
    // A page that may not be left stays on top.
    QObject::connect(tabs, &QTabWidget::currentChanged, &sheet, [&](int index) {
        if (index == current) return;
        if (!pages[static_cast<std::size_t>(current)].leave()) {
            const QSignalBlocker block(tabs);
            tabs->setCurrentIndex(current);
            return;
        }
        current = index;
        focusPage(index);
        lastPage = rememberedIndex(model.pages()[static_cast<std::size_t>(index)]);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, [&] {
        if (pages[static_cast<std::size_t>(current)].leave()) sheet.accept();
    });
    // Apply writes every page as OK does and leaves the sheet open; OK after
    // it writes the same again.
    bool applied = false;
    QPushButton* apply = buttons->button(QDialogButtonBox::Apply);
    QObject::connect(apply, &QPushButton::clicked, &sheet, [&] {
        if (!pages[static_cast<std::size_t>(current)].leave() || !model.changed()) return;
        model.apply();
        applied = true;
        host.applied();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, &sheet,
                     [&] { ui::showDialogHelp(&sheet, pages[static_cast<std::size_t>(current)].helpContext); });
    lastPage = rememberedIndex(model.pages()[static_cast<std::size_t>(current)]);
    if (sheet.exec() != QDialog::Accepted) return applied;
    model.apply();
    return true;
}

}  // namespace kz::formats
