#pragma once
// The sample set of the set-file tests: a timer, one instruction shown on
// opening, an Xbase item with a relation and an SQL item with a join, a
// parameter and a stored password (tests/launcher/data/example.set).
#include "launcher/report_set.h"

namespace kz::launcher::test {

inline ReportSet exampleSet() {
    ReportSet set;
    set.TimerDate = "03/14/03";
    set.TimerTime = "06:30 pm";
    set.Instructions = "Close the day's ledger first";
    set.DisplayInstructions = 'Y';
    set.StorePasswords = true;
    ReportItem a;
    a.RI_REPORT = "Monthly Sales";
    a.ReportType = kTypeXbase;
    a.RI_LIBRARY = "C:\\REPORTS\\SALES.QV5";
    a.Description = "Monthly sales by region";
    a.RI_PRINTER = 'P';
    a.RI_SCOPE = 'S';
    a.RI_QUERY = 'S';
    a.Relations[0] = {"CUST", "C:\\DATA\\CUST2003.DBF", "C:\\DATA\\CUST2003.NDX", ""};
    ReportItem b;
    b.RI_REPORT = "Open Orders";
    b.ReportType = kTypeSql;
    b.RI_LIBRARY = "C:\\REPORTS\\ORDERS.QV6";
    b.DataSource = "Orders";
    b.UserName = "clerk";
    b.Password = "s3cret";
    b.Description = "Open orders";
    b.RI_PRINTER = 'P';
    b.RI_BEGPAGE = 1;
    b.RI_ENDPAGE = 3;
    b.RI_COPIES = 2;
    b.RI_FILTER = "ORDERS.STATUS = 'OPEN'";
    b.RI_QUERY = 'C';
    b.RI_SCOPE = 'S';  // a new item's, though an SQL item keeps no scope
    b.Joins[0] = {"CUST", "CUSTOMERS_2003"};
    b.Parameters[0] = {"Region", "West"};
    set.Items = {a, b};
    return set;
}

}  // namespace kz::launcher::test
