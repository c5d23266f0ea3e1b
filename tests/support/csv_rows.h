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

// The cells of each line as CSV readers take them: quoted cells with their
// doubled quotes, lines ended by CR LF, LF or CR.
inline std::vector<std::vector<std::string>> csvCells(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                cell += text[++i];
            else if (c == '"')
                quoted = false;
            else
                cell += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(cell);
            cell.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(cell);
            rows.push_back(row);
            row.clear();
            cell.clear();
        } else {
            cell += c;
        }
    }
    if (!cell.empty() || !row.empty()) {
        row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace kz::test
