#pragma once
// The user's turn when a report being read names a table its data source
// cannot open: the designer answers with its table list; the viewer keeps
// the default, which asks nobody, so the read fails with the error.
#include <optional>
#include <string>

namespace kz::sql {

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
};

// The chooser that asks nobody.
TableChooser& noTableChooser();

}  // namespace kz::sql
