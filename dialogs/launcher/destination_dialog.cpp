// The Report Destination dialog's widgets.
#include "dialogs/launcher/destination_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>

#include "dialogs/launcher/destination.h"
#include "dialogs/launcher/launcher_context.h"
#include "dialogs/launcher/launcher_form.h"
#include "dialogs/launcher/store_on_ok.h"
#include "platform/dialogs/file_dialog.h"

namespace kz::launcher {

// Lets the user choose where the current item's report goes and on which printer. The destination
// box, the file box and the printer list depend on each other: the destination switches the file
// controls on or off, and the selected printer can fix the destination. Two small handlers keep
// them in step, and both are also called by hand while the dialog is set up. The item is read once
// at the start and written only through OK.
std::vector<std::string> installedPrinterNames() {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(std8(name));
    return names;
}

bool runDestinationDialog(QWidget* owner, ReportSet& set, const std::vector<std::string>& installedPrinters,
                          const std::string& exportPath) {
    ReportItem* item = set.current();
    if (item == nullptr) return false;
    std::unique_ptr<QDialog> form = loadLauncherForm("frmDestination", owner);
    if (!form) return false;
    QDialog* d = form.get();
    auto* destination = control<QComboBox>(d, "cboDestination");
    auto* outputFile = control<QLineEdit>(d, "txtRI_OUTFILE");
    auto* select = control<QPushButton>(d, "cmdSelectOutputFile");
    auto* printers = control<QListWidget>(d, "lstPrinters");

    const std::string savedPrinter = trimmedText(item->Printer);
    // Rows are added in table order, so the box's current index can be used directly as an index
    // into the destination table.
    for (const DestinationEntry& entry : destinationTable())
        destination->addItem(qt(entry.caption), QVariant(static_cast<int>(static_cast<unsigned char>(entry.letter))));
    const auto destinationChanged = [=] {
        const bool file = destinationTable()[static_cast<std::size_t>(destination->currentIndex())].letter != 'P';
        outputFile->setEnabled(file);
        select->setEnabled(file);
    };
    QObject::connect(destination, &QComboBox::currentIndexChanged, d, destinationChanged);
    destination->setCurrentIndex(destinationIndexOf(item->RI_PRINTER));
    outputFile->setText(qt(trimmedText(item->RI_OUTFILE)));
    // Called by hand because Qt signals only a real change of index: with Printer stored, the
    // index is already 0 and the handler would not run.
    destinationChanged();

    for (const std::string& name : destinationPrinterList(installedPrinters)) printers->addItem(qt(name));
    if (!savedPrinter.empty()) {
        const auto found = printers->findItems(qt(savedPrinter), Qt::MatchExactly);
        // With an unknown printer nothing is selected, so OK would then store an empty printer
        // name.
        if (found.isEmpty())
            launcherBox(kMsgWarning, "Selected printer '" + savedPrinter + "' not found", kLauncherCaption);
        else
            printers->setCurrentItem(found.front());
    }
    // An item can be current without being selected, so both are tested. An empty name stands for
    // no printer chosen.
    const auto selectedPrinter = [=] {
        const QListWidgetItem* current = printers->currentItem();
        return current != nullptr && current->isSelected() ? std8(current->text()) : std::string();
    };
    // EnableControls: the PDF pseudo-printer prints to a file.
    const auto enableControls = [=] {
        if (selectedPrinter() == kPdfPrinter) {
            // Setting the index also runs destinationChanged, which enables the file box. Choosing
            // another printer later unlocks the destination but leaves it at "Print to File".
            destination->setCurrentIndex(kPrintToFileIndex);
            destination->setEnabled(false);
        } else {
            destination->setEnabled(true);
        }
    };
    // The stored printer was selected before the signal was connected, so the first pass has to be
    // made here.
    enableControls();
    QObject::connect(printers, &QListWidget::itemSelectionChanged, d, enableControls);
    QObject::connect(control<QPushButton>(d, "cmdDefaultPrinter"), &QPushButton::clicked, d, [=] {
        // Clears both the selection and the current item, after which selectedPrinter answers an
        // empty name and the destination is unlocked.
        printers->clearSelection();
        printers->setCurrentItem(nullptr);
        enableControls();
    });
    QObject::connect(select, &QPushButton::clicked, d, [=, &exportPath] {
        const OutputFileDialogSetup setup =
            outputFileDialogSetup(std8(outputFile->text()), destination->currentIndex(), selectedPrinter(), exportPath);
        FileDialogRequest request;
        request.mode = FileDialogRequest::Mode::Save;
        request.title = "Select Output File";
        request.filter = setup.filter;
        request.defaultExtension = setup.extension;
        request.initialDirectory = setup.folder;
        request.initialName = setup.name;
        const FileDialogAnswer answer = fileDialogs().ask(request);
        // Without a path in the answer the box keeps its text.
        if (answer.path) outputFile->setText(qt(*answer.path));
    });
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &set] {
        // The boxes are read at the click, and storeDestination works on the item that storeOnOk
        // passes in; a message as the answer means that the choice is refused.
        storeOnOk(d, set, *item, kMsgWarning, [&](ReportItem& work) {
            return storeDestination(work, destination->currentIndex(), std8(outputFile->text()), selectedPrinter());
        });
    });
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::launcher
