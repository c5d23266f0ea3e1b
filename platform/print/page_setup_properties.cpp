/*
 * Carries a page choice into a QPrinter, lets the user change it in Qt's dialog and reads the
 * result back. Paper travels as a Windows code through QPageSize, and the paper source through a
 * pair of bin conversions that mirror each other for the bins they know.
 */
#include "platform/print/page_setup_properties.h"

#include <QPageSetupDialog>
#include <QPrinterInfo>

namespace kz::print {

namespace {

// Windows paper bins 1 to 11 are Qt's sources 0 to 10; 14 and 15 are its
// cassette and form source.
QPrinter::PaperSource sourceOfBin(int bin) {
    if (bin >= 1 && bin <= 11) return static_cast<QPrinter::PaperSource>(bin - 1);
    if (bin == 14) return QPrinter::Cassette;
    if (bin == 15) return QPrinter::FormSource;
    // An unlisted bin such as 12 becomes Auto, and so reads back as 7.
    return QPrinter::Auto;
}

int binOfSource(QPrinter::PaperSource source) {
    if (source == QPrinter::Cassette) return 14;
    if (source == QPrinter::FormSource) return 15;
    const int n = static_cast<int>(source);
    return n >= 0 && n <= 10 ? n + 1 : 7;  // auto
}

}  // namespace

// A paper code of 0, or one Qt does not know, leaves the printer's present size; orientation and
// source are set regardless.
void applyPageChoice(const printers::PageChoice& choice, QPrinter& printer) {
    if (choice.paperCode > 0) {
        const QPageSize size(QPageSize::id(choice.paperCode));
        if (size.isValid()) printer.setPageSize(size);
    }
    printer.setPageOrientation(choice.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPaperSource(sourceOfBin(choice.paperSource));
}

printers::PageChoice pageChoiceOf(const QPrinter& printer) {
    printers::PageChoice c;
    const QPageLayout layout = printer.pageLayout();
    c.paperCode = layout.pageSize().windowsId();
    c.landscape = layout.orientation() == QPageLayout::Landscape;
    c.paperSource = binOfSource(printer.paperSource());
    return c;
}

bool PageSetupProperties::edit(const std::string& name, printers::PageChoice& choice) {
    QPrinter printer(QPrinter::HighResolution);
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull()) {
        printer.setOutputFormat(QPrinter::PdfFormat);  // the PDF pseudo-printer
    } else {
        printer.setPrinterName(info.printerName());
    }
    // The choice must be on the printer before the dialog is made over it, so that the user starts
    // from it.
    applyPageChoice(choice, printer);
    QPageSetupDialog dialog(&printer);
    // Any other ending leaves the caller's choice untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    choice = pageChoiceOf(printer);
    return true;
}

}  // namespace kz::print
