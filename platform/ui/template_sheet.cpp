// Property sheets of template pages.
#include "platform/ui/template_sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"

namespace kz::ui {

namespace {

// runTemplateSheet sizes its vector of these before filling it, so the references and pointers
// handed to signal connections are not moved by later growth.
struct LivePage {
    SheetPage* page = nullptr;
    QDialog* widget = nullptr;  // owned by the tabs
    std::unique_ptr<QtDialogHost> host;
    DialogProc proc;
    bool shown = false;
};

QPushButton* addButton(QHBoxLayout* row, QDialog* sheet, const std::string& text, int id) {
    auto* b = new QPushButton(toQt(text), sheet);
    b->setObjectName(QStringLiteral("id%1").arg(id));
    // A button in a QDialog is auto-default unless told otherwise and would take Enter while
    // focused; with this off, Enter goes to the default button, OK.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

}  // namespace

int runTemplateSheet(QWidget* owner, const SheetSetup& setup, const std::vector<SheetPage*>& pages) {
    QDialog sheet(owner);
    sheet.setObjectName(toQt(setup.objectName));
    sheet.setWindowTitle(toQt(setup.caption));
    auto* layout = new QVBoxLayout(&sheet);
    auto* tabs = new QTabWidget(&sheet);
    layout->addWidget(tabs);
    std::vector<LivePage> live(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::unique_ptr<QDialog> w = loadDialogTemplate(pages[i]->templateName(), nullptr);
        // Pages already added belong to the tabs and are destroyed with the sheet on this return.
        if (!w) return -1;
        LivePage& p = live[i];
        p.page = pages[i];
        p.widget = w.get();
        makeSheetPage(p.widget);
        p.host = std::make_unique<QtDialogHost>(p.widget);
        // The title is read through p.widget, not w, because the order in which the arguments are
        // evaluated is not fixed and w may already be released.
        tabs->addTab(w.release(), p.widget->windowTitle());
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* ok = addButton(row, &sheet, setup.okText, kIdDlgOk);
    ok->setDefault(true);
    // Close stands where Cancel would stand and Cancel moves one place on;
    // the keys still reach Close after Cancel and Apply.
    QPushButton* close = setup.closeText.empty() ? nullptr : addButton(row, &sheet, setup.closeText, kIdSheetClose);
    QPushButton* cancel = addButton(row, &sheet, "Cancel", kIdDlgCancel);
    QPushButton* apply = setup.applyButton ? addButton(row, &sheet, "&Apply", kIdSheetApply) : nullptr;
    QPushButton* help = addButton(row, &sheet, "Help", kIdSheetHelp);
    if (close) {
        QWidget::setTabOrder(apply ? apply : cancel, close);
        QWidget::setTabOrder(close, help);
    }
    layout->addLayout(row);
    if (apply) apply->setEnabled(false);

    // The tab last accepted; it differs from the tab widget's own index while a change is still
    // being checked.
    int current = 0;
    auto showPage = [&](int index) {
        LivePage& p = live[static_cast<std::size_t>(index)];
        if (p.shown) return;
        p.shown = true;
        p.page->init(*p.host);
        if (setup.pageShown) setup.pageShown(static_cast<std::size_t>(index), p.widget);
    };
    for (LivePage& p : live) {
        SheetPage* page = p.page;
        p.proc = [page, apply](DialogHost& h, DialogEvent e, int id, std::intptr_t v) {
            if (e != DialogEvent::Command) return false;
            if (apply) apply->setEnabled(true);
            page->command(h, id, v);
            return true;
        };
        connectDialogItems(p.widget, *p.host, p.proc);
        // Typing in an edit changes the page as a command does, though the
        // page is not told of each key.
        if (apply)
            for (QLineEdit* e : p.widget->findChildren<QLineEdit*>())
                QObject::connect(e, &QLineEdit::textEdited, apply, [apply] { apply->setEnabled(true); });
    }
    // showPage(0) needs an element, so a sheet without pages ends here with the same result as a
    // missing template.
    if (live.empty()) return -1;
    showPage(0);
    // Connected after the tabs are filled, so the signal from adding the first one is not seen.
    // When it fires the tab has already changed, so a page that refuses to leave has to be put
    // back on top.
    QObject::connect(tabs, &QTabWidget::currentChanged, &sheet, [&](int index) {
        if (index == current || index < 0) return;
        LivePage& left = live[static_cast<std::size_t>(current)];
        if (!left.page->leave(*left.host)) {
            const QSignalBlocker block(tabs);
            tabs->setCurrentIndex(current);
            return;
        }
        current = index;
        showPage(index);
    });
    QObject::connect(ok, &QPushButton::clicked, &sheet, [&] {
        if (setup.okAppliesShownPages) {
            // The page on top last, as a confirmed sheet leaves it.
            for (std::size_t i = 0; i < live.size(); ++i) {
                // Starts after the current page and wraps round to it: with three pages and
                // current 1 the order is 2, 0, 1. Pages never shown had no init and are skipped.
                const auto index = (static_cast<std::size_t>(current) + 1 + i) % live.size();
                LivePage& p = live[index];
                if (!p.shown) continue;
                if (!p.page->apply(*p.host)) {
                    // Without the block, jumping to the refusing page would run the tab handler,
                    // which asks the old page to leave. The sheet stays open, and nothing here
                    // undoes the pages applied before the refusal.
                    const QSignalBlocker block(tabs);
                    tabs->setCurrentIndex(static_cast<int>(index));
                    current = static_cast<int>(index);
                    return;
                }
            }
        } else {
            LivePage& p = live[static_cast<std::size_t>(current)];
            if (!p.page->leave(*p.host)) return;
        }
        sheet.done(kIdDlgOk);
    });
    QObject::connect(cancel, &QPushButton::clicked, &sheet, [&] { sheet.done(kIdDlgCancel); });
    if (apply)
        QObject::connect(apply, &QPushButton::clicked, &sheet, [&] {
            // Works on the page on top only; if it refuses, the button stays enabled for another
            // try.
            LivePage& p = live[static_cast<std::size_t>(current)];
            if (p.page->apply(*p.host)) apply->setEnabled(false);
        });
    if (close)
        QObject::connect(close, &QPushButton::clicked, &sheet, [&] {
            LivePage& p = live[static_cast<std::size_t>(current)];
            p.page->finish(*p.host);
            sheet.done(kIdSheetClose);
        });
    QObject::connect(help, &QPushButton::clicked, &sheet,
                     [&] { showHelp(live[static_cast<std::size_t>(current)].page->helpContext()); });
    // centerOnFrame reads the window's size, so the size is settled first.
    sheet.adjustSize();
    centerOnFrame(&sheet, owner);
    const int result = sheet.exec();
    // Escape rejects the dialog with 0 instead of a button's id, so it is mapped to Cancel here.
    return result == QDialog::Rejected ? kIdDlgCancel : result;
}

}  // namespace kz::ui
