// kzauto: turns a pivot-table export into a pivot table. The host starts it
// after the export with the data file and the pivot's layout on its command
// line; it reads the exported worksheet, deletes it, builds the pivot table
// beside the data in a new workbook and then prints it, saves it under the
// name given, or opens it with the desktop's program for workbooks. It asks
// nothing; a failure stops it with the error's number and text (exit 2).
// The line comes as the host's argument vector, or whole as one argument
// (as a line typed or stored elsewhere), which is split by the line's own
// rule: every blank separates.
#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "expr/run/callbacks.h"
#include "pivot/pivot_arguments.h"
#include "pivot/pivot_table.h"
#include "pivot/pivot_workbook.h"
#include "pivot/worksheet_reader.h"
#include "platform/files/file_ops.h"
#include "platform/process/process.h"
#include "progress_window.h"

namespace {

using namespace kz::pivot;

// The failure's message: to the host that started the program, which says
// it as its run's error (so nothing here waits for someone to close a
// box), or else in a box when there is a screen.
int stop(int number, const std::string& text) {
    const std::string line = "Error " + std::to_string(number) + ": " + text;
    std::fprintf(stderr, "kzauto: %s\n", line.c_str());
    if (const char* file = std::getenv(kz::expr::kAutomationMessageVariable); file && *file) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << line << "\n";
    } else if (QGuiApplication::platformName() != "offscreen") {
        // The message names files and fields: shown as it stands.
        QMessageBox box(QMessageBox::Critical, "kzauto", QString::fromUtf8(line.c_str()), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    return 2;
}

bool sameNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

QString cellText(const SheetCell& c) {
    switch (c.kind) {
    case SheetCell::Kind::Text: return QString::fromUtf8(c.text.c_str()).toHtmlEscaped();
    case SheetCell::Kind::Empty: return "(blank)";
    default: return QString::number(c.number, 'g', 15);
    }
}

// The pivot table printed on the default printer as a plain table.
bool printPivot(const PivotTable& t, std::string* error) {
    QPrinter printer(QPrinter::HighResolution);
    if (printer.printerName().isEmpty()) {
        *error = "no printer is set up";
        return false;
    }
    QString html = "<table border=1 cellspacing=0 cellpadding=3><tr>";
    for (const auto& n : t.rowFieldNames) html += "<th>" + QString::fromUtf8(n.c_str()).toHtmlEscaped() + "</th>";
    if (t.valueCaptions.size() > 1) html += "<th>Data</th>";
    for (const auto& key : t.columnKeys) {
        QString label;
        for (std::size_t i = 0; i < key.size(); ++i) label += (i ? " / " : "") + cellText(key[i]);
        html += "<th>" + (t.columnFieldNames.empty() ? QString("Total") : label) + "</th>";
    }
    if (!t.columnFieldNames.empty()) html += "<th>Grand Total</th>";
    html += "</tr>";
    for (std::size_t ri = 0; ri <= t.rowKeys.size(); ++ri) {
        for (std::size_t k = 0; k < t.valueCaptions.size(); ++k) {
            html += "<tr>";
            for (std::size_t i = 0; i < t.rowFieldNames.size(); ++i)
                html += "<td>" +
                        (ri == t.rowKeys.size() ? (i == 0 ? QString("Grand Total") : QString())
                                                : (k == 0 ? cellText(t.rowKeys[ri][i]) : QString())) +
                        "</td>";
            if (t.valueCaptions.size() > 1) html += "<td>" + QString::fromUtf8(t.valueCaptions[k].c_str()) + "</td>";
            const auto& values = t.values[ri][k];
            const std::size_t from = t.columnFieldNames.empty() ? values.size() - 1 : 0;
            for (std::size_t j = from; j < values.size(); ++j)
                html += "<td align=right>" + (values[j] ? QString::number(*values[j], 'g', 15) : QString()) + "</td>";
            html += "</tr>";
        }
    }
    html += "</table>";
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(&printer);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Started by an unattended viewer on a machine without a display, it
    // still does its work.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::unique_ptr<TokenSource> tokens;
    if (args.size() == 1)
        tokens = std::make_unique<LineTokens>(args[0]);
    else
        tokens = std::make_unique<ArgumentTokens>(args);
    ArgumentError failure;
    std::optional<PivotArguments> parsed = ParseArguments(*tokens, &failure);
    if (!parsed) return stop(failure.number, failure.text);
    PivotArguments a = *parsed;

    ProgressWindow window;
    window.centreOn(a.dialogRect);
    window.show();
    window.step("Starting Excel PivotTable Module");

    window.step("Reading in Exported Data");
    std::string error;
    std::optional<std::vector<SheetRow>> rows = readWorksheetRows(a.dataFileName, &error);
    if (!rows) return stop(1004, "Cannot read the exported data " + a.dataFileName + ": " + error);
    // Fields the data does not have would make an empty pivot table: the
    // line is refused, and the data file kept for another try.
    if (const std::string why = missingFields(*rows, a); !why.empty()) return stop(1004, why);
    kz::files::removeFile(a.dataFileName);
    // A pivot table needs records under the headings.
    if (rows->size() < 2) return stop(1004, "The exported data holds no records: no pivot table can be made");
    if (a.valueFieldCount <= 0) AddRecordsColumn(*rows, a);

    window.step("Creating PivotTable");
    for (int k = 0; k < a.valueFieldCount && k < kMaxValueFields; ++k)
        if (a.valueFunctions[static_cast<std::size_t>(k)] == ValueFunction::None)
            return stop(1004, "Unable to set the function of value field " + std::to_string(k + 1));
    const PivotTable pivot = BuildPivot(*rows, a);

    const bool print = sameNoCase(a.actionCode, "P");
    const bool show = sameNoCase(a.actionCode, "I") || (!print && a.saveAsName.empty());
    if (print) {
        if (!printPivot(pivot, &error)) return stop(1004, "Cannot print the pivot table: " + error);
        return 0;
    }
    std::filesystem::path target = a.saveAsName;
    if (show) target = std::filesystem::path(a.dataFileName).replace_extension(".xlsx");
    if (!writePivotWorkbook(target, *rows, pivot, pivotFirstColumn(a), &error))
        return stop(1004, "Cannot write " + target.string() + ": " + error);
    if (show) {
        auto opener = kz::process::findInPath("xdg-open");
        std::optional<pid_t> pid;
        if (opener) pid = kz::process::spawn(*opener, {target.string()}, {}, &error);
        if (!pid) return stop(1004, "The pivot table is in " + target.string() + "; no program to show it was found");
        kz::process::detach(*pid);
    }
    return 0;
}
