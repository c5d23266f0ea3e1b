#pragma once
// The user's turn when a report being read names a table its data source
// cannot open: the designer offers another data source (unless opened
// reports always keep their own) and then its table list; the viewer keeps
// the default, which asks nobody, so the read fails with the error.
#include <optional>
#include <string>

namespace kz::sql {

// What the data-source choice gave: one chosen and current, a connection
// that failed (asked again), or Cancel.
enum class DataSourceChoice { Chosen, Failed, Cancelled };

class TableChooser {
public:
    virtual ~TableChooser() = default;
    // Another table of the current data source in place of table (master:
    // the report's master table; statement: the master is the user's
    // statement, whose new text is the answer); nothing when none was
    // chosen (the default).
    virtual std::optional<std::string> reselectTable(const std::string& /*table*/, bool /*master*/,
                                                     bool /*statement*/) {
        return std::nullopt;
    }
    // ReadReportAlwaysUseSameDS: a report being read keeps to the data
    // source it names: no other one is offered, and a connection of that
    // name is reused only when it was made with the same connect text. On
    // by default, so that a run reads what its own connect text names.
    virtual bool alwaysUseSameDataSource() const { return true; }
    // ChooseDataSource for a master table the current data source cannot
    // open: another data source made current (Chosen), or not.
    virtual DataSourceChoice chooseDataSource() { return DataSourceChoice::Cancelled; }
};

// The chooser that asks nobody.
TableChooser& noTableChooser();

}  // namespace kz::sql
