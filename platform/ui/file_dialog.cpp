/*
 * Shows Qt's own file dialog for a request and answers with the chosen path and the state of the
 * optional check box. The filter text is split into label and pattern pairs, which one function
 * turns into Qt's entries and another searches for the entry to choose first; both must count the
 * pairs alike, since the number found in one is used in the other. With a test hook active the
 * dialog is still built and run, but it closes by itself and the answer comes from the hook's
 * script.
 */
#include "platform/ui/file_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "platform/dialogs/dialog_runner.h"
#include "platform/files/path_names.h"
#include "platform/ui/test_hook.h"
#include "platform/ui/text.h"

namespace kz::ui {

namespace {

// A filter's parts, label and patterns in turn: each ends at the filter's
// last character, which separates them.
std::vector<std::string_view> filterParts(std::string_view filter) {
    // back() needs a filter that is not empty, which both callers check first. "A (*.X)|*.X|"
    // gives "A (*.X)" and "*.X". The parts are views into the filter and last only as long as it
    // does.
    const char sep = filter.back();
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < filter.size(); ++i)
        if (filter[i] == sep) {
            parts.push_back(filter.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

}  // namespace

QStringList qtNameFilters(std::string_view filter) {
    QStringList out;
    if (filter.empty()) return out;
    const std::vector<std::string_view> parts = filterParts(filter);
    // The test on i + 1 leaves out a last label that has no patterns after it.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string_view label = parts[i];
        // The label's own pattern list is cut off, as the patterns are added again below in both
        // letter cases.
        if (const auto open = label.find('('); open != std::string_view::npos) label = label.substr(0, open);
        while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
        QStringList patterns;
        for (const QString& p : toQt(parts[i + 1]).split(';', Qt::SkipEmptyParts)) {
            patterns << p.toUpper();
            // A pattern without letters, such as *.*, is the same in both cases and goes in once.
            if (p.toLower() != p.toUpper()) patterns << p.toLower();
        }
        // Both texts go in with one call, so a percent sign in the label is not taken for a place
        // marker.
        out << QStringLiteral("%1 (%2)").arg(toQt(label), patterns.join(' '));
    }
    return out;
}

int findFilterIndex(std::string_view filter, std::string_view extension) {
    if (filter.empty()) return 1;
    const std::string_view wanted = extension.substr(0, 3);
    const std::vector<std::string_view> parts = filterParts(filter);
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string_view patterns = parts[i + 1];
        while (!patterns.empty()) {
            const std::size_t end = std::min(patterns.find(';'), patterns.size());
            std::string_view p = patterns.substr(0, end);
            // This drops the semicolon too; the last pattern has none, and the min keeps the count
            // within the text.
            patterns.remove_prefix(std::min(end + 1, patterns.size()));
            if (p.size() < 2 || p.substr(0, 2) != "*.") continue;
            // Both sides are cut to three letters, so the extension "html" finds "*.htm".
            p = p.substr(2, 3);
            const bool same =
                p.size() == wanted.size() && std::equal(p.begin(), p.end(), wanted.begin(), [](char a, char b) {
                    // toupper takes only unsigned char values, and letters above 127 would be
                    // negative where char is signed.
                    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
                });
            // Parts 0 and 1 make entry 1, parts 2 and 3 entry 2.
            if (same) return static_cast<int>(i / 2) + 1;
        }
    }
    return 1;
}

FileDialogAnswer QtFileDialogs::ask(const FileDialogRequest& r) {
    const bool save = r.mode == FileDialogRequest::Mode::Save;
    const bool folder = r.mode == FileDialogRequest::Mode::Folder;
    QFileDialog dlg(owner_ ? owner_() : nullptr, toQt(r.title));
    // The grid layout and the tree view used further down exist only in Qt's own dialog, not in
    // the desktop's.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // The document asks its own question before a file is replaced.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
    if (folder) dlg.setOption(QFileDialog::ShowDirsOnly);
    const QStringList filters = qtNameFilters(r.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // The entry asked for is chosen first; without one, the entry that
        // lists the initial file's extension, else the default extension's.
        const std::string_view initial = files::fileNamePart(r.initialName);
        const std::size_t dot = initial.rfind('.');
        const std::string_view ext =
            dot != std::string_view::npos ? initial.substr(dot + 1) : std::string_view(r.defaultExtension);
        const int index = r.filterIndex > 0 ? r.filterIndex : findFilterIndex(r.filter, ext);
        // The index counts from 1 and the list from 0; an index beyond the list chooses nothing.
        if (index >= 1 && index <= filters.size()) dlg.selectNameFilter(filters[index - 1]);
    }
    if (!r.defaultExtension.empty()) dlg.setDefaultSuffix(toQt(r.defaultExtension));
    if (const std::string folder = startFolder(r); !folder.empty())
        dlg.setDirectory(QString::fromStdString(files::resolvePath(folder).string()));
    // Only the name part is passed, so that a folder in the initial name does not replace the
    // directory set above.
    if (!r.initialName.empty()) dlg.selectFile(toQt(files::fileNamePart(r.initialName)));
    QCheckBox* box = nullptr;
    if (!r.checkBoxText.empty()) {
        // Under the dialog's own controls, across their whole width.
        box = new QCheckBox(toQt(r.checkBoxText), &dlg);
        box->setObjectName("id200");
        box->setChecked(r.checkBoxChecked);
        // rowCount() is the first free row, and a column span of -1 reaches to the right edge.
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) grid->addWidget(box, grid->rowCount(), 0, 1, -1);
        // Ticked, the master-table dialog makes a report without a table:
        // any name is taken then, one that does not exist yet too.
        if (!save && !folder) {
            const auto follow = [&dlg](bool on) {
                dlg.setFileMode(on ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
            };
            // toggled tells only later changes, so the box's first state is applied by hand.
            follow(box->isChecked());
            QObject::connect(box, &QCheckBox::toggled, &dlg, follow);
        }
    }

    // The detail list shows each file's name, size and date whole; the
    // kind takes what is left of a box wide enough for them.
    if (auto* details = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        for (int column = 0; column < header->count(); ++column)
            header->setSectionResizeMode(column, column == 2 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
        const int readable = 120 * dlg.fontMetrics().averageCharWidth();
        dlg.resize(std::max(dlg.sizeHint().width(), readable), dlg.sizeHint().height());
    }

    TestHook* hook = TestHook::active();
    std::optional<std::string> scripted;
    bool scriptedBox = false;
    if (hook) {
        if (auto answer = hook->next()) {
            scripted = answer->file;
            scriptedBox = answer->button != 0;
        }
        QPointer<QFileDialog> guard(&dlg);
        // The zero delay lets the reject run from the dialog's event loop; called before exec, it
        // would have nothing to close.
        QTimer::singleShot(0, &dlg, [guard] {
            if (guard) guard->reject();
        });
    }
    beginModal();
    const int result = dlg.exec();
    endModal();
    FileDialogAnswer answer;
    // This is set for a cancelled dialog as well, whose path is left unset.
    answer.shown = true;
    if (hook) {
        ShownWindow w;
        w.kind = ShownWindow::File;
        w.name = !r.templateName.empty() ? r.templateName : save ? "FileSave" : folder ? "BrowseFolder" : "FileOpen";
        w.caption = r.title;
        w.text = r.initialName;
        w.filter = r.filter;
        w.folder = files::fromNativePath(std::filesystem::path(dlg.directory().absolutePath().toStdString()));
        w.result = scripted ? kIdDlgOk : kIdDlgCancel;
        hook->record(std::move(w));
        // How the dialog itself ended plays no part here: without a scripted file the answer
        // counts as cancelled, and the box as not ticked.
        answer.path = scripted;
        answer.checkBoxChecked = scripted && scriptedBox;
        return answer;
    }
    if (result == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        answer.path = files::fromNativePath(std::filesystem::path(dlg.selectedFiles().front().toStdString()));
    // box is null when the request has no check box text.
    answer.checkBoxChecked = result == QDialog::Accepted && box && box->isChecked();
    return answer;
}

}  // namespace kz::ui
