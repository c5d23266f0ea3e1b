// kzscreens --batchstart: the batch launcher's main window with a set of
// an Xbase and an SQL item loaded and the second shown, its overrides
// checked. The items are shown without a run-time library (none answers),
// so that no report has to exist.
#include "programs/kzscreens/batchstart_screens.h"

#include <QApplication>
#include <cstdio>

#include "batch/launcher_window.h"
#include "launcher/launcher_session.h"
#include "platform/ui/message_dialog.h"

namespace kz {

int runBatchstartScreens(const std::filesystem::path& folder) {
    launcher::ItemRunner runner(launcher::noRuntimeApi(), launcher::noRuntimeApi());
    launcher::LauncherSettings settings;
    launcher::LauncherSession session(runner, settings);
    batch::LauncherWindow window(session);
    ui::installMessageHandler([&window] { return static_cast<QWidget*>(&window); },
                              [] { return std::string(launcher::kLauncherTitle); });
    session.startLibraries(true, true);
    launcher::ReportSet set;
    set.FilePath = "/home/clerk/sets/Daily.set";
    launcher::ReportItem orders;
    orders.ReportType = launcher::kTypeXbase;
    orders.RI_REPORT = "/home/clerk/reports/orders.kzd";
    orders.Description = "Orders by city (PDF)";
    orders.RI_PRINTER = ' ';
    orders.Printer = "K&Z PDF Export";
    orders.RI_OUTFILE = "/home/clerk/out/orders.pdf";
    orders.RI_QUERY = 'S';
    orders.RI_SCOPE = 'S';
    launcher::ReportItem sql = orders;
    sql.ReportType = launcher::kTypeSql;
    sql.RI_REPORT = "/home/clerk/reports/orders-sql.kqd";
    sql.Description = "Open orders (CSV)";
    sql.RI_PRINTER = 'C';
    sql.Printer.clear();
    sql.RI_OUTFILE = "/home/clerk/out/orders.csv";
    sql.RI_QUERY = 'O';
    sql.RI_FILTER = "STATUS = 'OPEN'";
    sql.DataSource = "Orders";
    sql.Joins[0] = {"CUST", "CUSTOMERS_2003"};
    set.Items = {orders, sql};
    set.TimerDate = "12/24/26";
    set.TimerTime = "06:30 pm";
    session.set = set;
    window.fillReportList(session.set);
    session.selectItem(1);
    window.setCaption(session.caption());
    session.EnableTimer(true);
    window.show();
    QApplication::processEvents();
    const bool saved =
        window.grab().save(QString::fromStdString((folder / "batchstart-frmBatchstart.png").string()), "PNG");
    session.EnableTimer(false);
    std::printf("kzscreens: the batch launcher's window in %s%s\n", folder.c_str(), saved ? "" : ", not written");
    return saved ? 0 : 1;
}

}  // namespace kz
