/*
 * Lets the user pick a table of a database container from a modal list and returns the path of its
 * file. Both dialogs are built by one helper that fills the list in the container's own order, so
 * a row number is also the table's index there. OK and a double click run the same handler, which
 * notes the choice before it closes the dialog. The related table dialog can also end with a
 * request for another file, and it works out an index path beside the chosen table.
 */
#include "dialogs/data/container_tables.h"

#include <QDialog>
#include <QListWidget>
#include <filesystem>
#include <memory>

#include "dialogs/fields/dialog_items.h"
#include "model/containers.h"
#include "platform/ui/color_list.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"
#include "xbase/file_names.h"

namespace kz::data {

namespace {

using fields::item;
using fields::onClick;

constexpr int kIdTables = 200;
// The button that ends the related table dialog with Kind::OtherFile.
constexpr int kIdOtherFiles = 1025;

// The list of the container's tables, the first selected; nothing when
// the template is missing.
std::unique_ptr<QDialog> tableList(QWidget* owner, const char* name, const DatabaseContainer& container) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate(name, owner);
    if (!d) return d;
    auto* list = item<QListWidget>(d.get(), kIdTables);
    for (const ContainerTable& t : container.tables()) list->addItem(ui::toQt(t.name));
    // An empty container gets no current row, which selectedPath answers with an empty path.
    list->setCurrentRow(list->count() > 0 ? 0 : -1);
    list->setFocus();
    if (owner) {
        // Sized before it is centered, because the position depends on the final size.
        d->adjustSize();
        ui::centerOnFrame(d.get(), owner);
    }
    return d;
}

// The file of the selected table; empty when none is selected.
std::string selectedPath(QDialog* d, const DatabaseContainer& container) {
    const int row = item<QListWidget>(d, kIdTables)->currentRow();
    // Guards the index into tables(), as currentRow is -1 when nothing is selected.
    if (row < 0 || row >= int(container.tables().size())) return {};
    return container.tables()[std::size_t(row)].path;
}

// OK and a double click on a table both choose it.
template <class Choose>
void onChoice(QDialog* d, Choose choose) {
    // The handler is copied into both connections, and the dialog as context object ends them when
    // it is destroyed.
    onClick(d, fields::kIdOk, d, choose);
    QObject::connect(item<QListWidget>(d, kIdTables), &QListWidget::itemDoubleClicked, d, choose);
}

}  // namespace

std::string runContainerTableList(QWidget* owner, const DatabaseContainer& container) {
    std::unique_ptr<QDialog> d = tableList(owner, "DBCTABLE", container);
    if (!d) return {};
    QDialog* raw = d.get();
    std::string chosen;
    // Capturing locals by reference works here because exec() returns only after the dialog is
    // closed, while they still exist.
    onChoice(raw, [&] {
        chosen = selectedPath(raw, container);
        raw->accept();
    });
    fields::connectCloseAndHelp(raw, 1044);
    raw->exec();
    // Empty when the dialog was closed without a choice, when no table was selected or when the
    // template did not load.
    return chosen;
}

RelatedContainerChoice runRelatedContainerTableList(QWidget* owner, const DatabaseContainer& container) {
    RelatedContainerChoice choice;
    std::unique_ptr<QDialog> d = tableList(owner, "DBCRELTABLE", container);
    if (!d) return choice;
    QDialog* raw = d.get();
    onChoice(raw, [&] {
        choice.tablePath = selectedPath(raw, container);
        // With no table selected the dialog still closes, but the kind keeps its initial value, so
        // the caller sees no table chosen.
        if (!choice.tablePath.empty()) {
            choice.kind = RelatedContainerChoice::Kind::Table;
            // The index is looked for beside the table under the same name: orders.dbf gives
            // orders.cdx.
            choice.indexPath =
                resolveFileCase(std::filesystem::path(choice.tablePath).replace_extension("cdx").string());
        }
        raw->accept();
    });
    onClick(raw, kIdOtherFiles, raw, [&] {
        // The result of exec() is not used, so the kind alone tells this button from a plain
        // Cancel.
        choice.kind = RelatedContainerChoice::Kind::OtherFile;
        raw->reject();
    });
    fields::connectCloseAndHelp(raw, 1057);
    raw->exec();
    return choice;
}

}  // namespace kz::data
