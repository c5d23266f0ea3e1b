#pragma once
// The designer's dialog tests over a saved city report: the templates read
// from the source tree, message boxes answered with no window, and
// CITY.DBF of the test's rows saved as an instant report and opened again,
// unmodified. CityReportTest opens it; CitySessionTest opens its design
// session too, with the format and layout dialogs ready.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/format_dialogs.h"
#include "app/layout_dialogs.h"
#include "design/design_session.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/saved_city_report.h"

namespace kz::test {

class CityReportTest : public ::testing::Test {
protected:
    // The table and its rows: two cities with an amount, unless a test
    // wants other fields.
    virtual std::string table() const { return doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 9, 2}}); }
    virtual std::vector<std::string> rows() const { return {"Oslo      1234.50", "Rome       -98.25"}; }

    void SetUp() override {
        ui::addTemplateFolder((sourceFile("resources") / "ui").string());
        ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
        report.open(dir.path(), table(), rows());
        if (HasFatalFailure()) return;
        report.doc.modified = false;
    }

    TempDir dir;
    SavedCityReport report;
};

class CitySessionTest : public CityReportTest {
protected:
    void SetUp() override {
        CityReportTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(session.open());
        report.doc.modified = false;
    }

    design::DesignSession session{report.doc};
    FormatDialogs format{nullptr};
    LayoutDialogs dialogs{nullptr, format};
};

}  // namespace kz::test
