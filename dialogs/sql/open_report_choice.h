#pragma once
// The data-source box of the SQL designer's Open dialog: it shows the data
// source stored in the report file under the cursor, selected among the
// machine's data sources (added with "  (Not available)" when the machine
// has none of that name), and lets the user open the report against
// another one.
#include <string>
#include <vector>

namespace kz::sqldlg {

class OpenReportChoice {
public:
    // machine: the machine's data-source names.
    explicit OpenReportChoice(std::vector<std::string> machine);

    // What the box shows.
    struct State {
        std::vector<std::string> entries;
        int selected = -1;
        bool enabled = false;
    };
    // The file under the cursor changed (its file-system path; empty: none).
    State fileChanged(const std::string& path);
    // At OK: the text of the entry chosen in the enabled box (empty: none).
    void accepted(const std::string& text);

    // GetDataSourceOverride: the data source chosen in place of the
    // report's own; empty for none.
    const std::string& dataSourceOverride() const { return override_; }
    // The data source stored in the file under the cursor.
    const std::string& reportDataSource() const { return reportSource_; }

private:
    State update();

    std::vector<std::string> entries_;
    int extra_ = -1;  // the entry added for a data source the machine lacks
    std::string reportSource_;
    std::string override_;
    int selected_ = -1;
};

}  // namespace kz::sqldlg
