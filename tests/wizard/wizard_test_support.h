#pragma once
// Helpers of the wizard tests: a wizard state with fields and sample rows
// as the designer describes them, and input files.
#include <string>
#include <vector>

#include "wizard/wizard_state.h"

namespace kz::wiz::test {

// A state as start-up leaves it on a 7.5-inch page at 12 characters per
// inch, with the given fields ("NAME=0,25" lines) and no sample rows.
inline WizardState stateWithFields(const std::vector<std::string>& definitions,
                                   const std::string& decimalSeparator = ".") {
    WizardState s;
    s.decimalSeparator = decimalSeparator;
    for (const std::string& d : definitions) {
        FieldDef f;
        const auto eq = d.find('=');
        f.name = d.substr(0, eq);
        const std::string rest = d.substr(eq + 1);
        const auto comma = rest.find(',');
        f.type = std::stoi(rest.substr(0, comma));
        f.size = rest.substr(comma + 1);
        if (f.type == kTypeNumeric) s.numericFields.push_back(f.name);
        s.fields.push_back(f);
    }
    s.samples.assign(s.fields.size(), {});
    s.masterDir = "/data/";
    s.masterFileName = "CUST.DBF";
    return s;
}

// Sample rows: values[row][field].
inline void setSamples(WizardState& s, const std::vector<std::vector<std::string>>& rows) {
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t f = 0; f < rows[r].size(); ++f) s.samples[f][r] = rows[r][f];
    s.lastSampleRow = static_cast<int>(rows.size()) - 1;
}

}  // namespace kz::wiz::test
