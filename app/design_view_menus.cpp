/*
 * Adds the design view's menus to a menu bar from tables of command ids, texts and keys. A chosen
 * action runs its id through the view's runCommand, and each menu asks the view's commands for the
 * state of its actions just before it opens. The state is therefore as of the last opening, not
 * kept up to date in between.
 */
#include "app/design_view_menus.h"

#include <QMenu>
#include <QMenuBar>

#include "design/view/design_view.h"

namespace kz {

namespace {

using namespace kz::design;

// An id of 0 makes a separator. Without a shortcut keys is an empty string, not null, since its
// first character is read.
struct Entry {
    int id;
    const char* text;
    const char* keys;
};

QMenu* addMenu(QMenuBar& bar, const QString& title, DesignView& view, std::initializer_list<Entry> entries) {
    QMenu* menu = bar.addMenu(title);
    for (const Entry& e : entries) {
        if (e.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QObject::tr(e.text));
        // The object name carries the command id to the aboutToShow handler, which cuts off the
        // three letters and reads the number: "cmd12" gives 12. A separator has no name, gives 0
        // and is skipped.
        a->setObjectName(QStringLiteral("cmd%1").arg(e.id));
        if (*e.keys) a->setShortcut(QKeySequence(QString::fromLatin1(e.keys)));
        // Keys reach the view itself while it has the focus.
        a->setShortcutContext(Qt::WidgetShortcut);
        a->setCheckable(e.id == kCmdSnapToGrid || e.id == kCmdGrid || e.id == kCmdFieldNames);
        // The id is captured by value because the entry is gone once the menu is built. With the
        // view as context, the connection ends when the view is destroyed.
        QObject::connect(a, &QAction::triggered, &view, [&view, id = e.id] { view.runCommand(id); });
    }
    // Enabled, checked and the Undo text as the menu opens.
    QObject::connect(menu, &QMenu::aboutToShow, &view, [menu, &view] {
        for (QAction* a : menu->actions()) {
            const int id = a->objectName().mid(3).toInt();
            if (id == 0) continue;
            a->setEnabled(view.commands().canAct(id));
            a->setChecked(view.commands().checked(id));
            if (id == kCmdUndo) a->setText(QString::fromStdString(view.commands().undoText()));
        }
    });
    return menu;
}

}  // namespace

void addDesignViewMenus(QMenuBar& bar, DesignView& view) {
    // Before the Help menu, which stays last.
    QList<QAction*> menus = bar.actions();
    // Whichever menu is last on entry is taken for Help, so this must be read before the new menus
    // are added.
    QAction* help = menus.isEmpty() ? nullptr : menus.last();
    const int before = static_cast<int>(bar.actions().size());
    addMenu(bar, QObject::tr("&Edit"), view,
            {{kCmdUndo, "&Undo", "Ctrl+Z"},
             {0, "", ""},
             {kCmdCut, "Cu&t", "Ctrl+X"},
             {kCmdCopy, "&Copy", "Ctrl+C"},
             {kCmdPaste, "&Paste", "Ctrl+V"},
             {kCmdClear, "C&lear", "Del"},
             {0, "", ""},
             {kCmdSelectAll, "Select &All", "Ctrl+A"}});
    addMenu(bar, QObject::tr("&View"), view, {{kCmdGrid, "&Grid", ""}, {kCmdFieldNames, "&Field Names", ""}});
    addMenu(bar, QObject::tr("&Insert"), view,
            {{kCmdInsertField, "&Field...", ""},
             {kCmdInsertBandLine, "&Band Line", "Shift+F11"},
             {kCmdCreateBandLine, "&Create Band Line...", "Ctrl+F11"}});
    addMenu(bar, QObject::tr("F&ormat"), view,
            {{kCmdProperties, "&Properties...", "F9"}, {kCmdSnapToGrid, "&Snap To Grid", "Shift+F8"}});
    if (help && static_cast<int>(bar.actions().size()) > before) {
        // Help goes back to the end of the bar.
        bar.removeAction(help);
        bar.addAction(help);
    }
}

}  // namespace kz
