#pragma once
// The rows of a CSV text, for comparing an export with what another
// program computed.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace kz::test {

// Each line as "a,b,c": the quotes, carriage returns and the blanks around
// every cell taken off; blank lines left out.
inline std::vector<std::string> csvRows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::string row, cell;
        std::istringstream cells(line);
        while (std::getline(cells, cell, ',')) {
            std::erase(cell, '"');
            std::erase(cell, '\r');
            while (!cell.empty() && cell.front() == ' ') cell.erase(cell.begin());
            while (!cell.empty() && cell.back() == ' ') cell.pop_back();
            row += (row.empty() ? "" : ",") + cell;
        }
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

}  // namespace kz::test
