#pragma once
// The dBASE table writer of the Xbase and result-set exports, over the
// Xbase DBMS library: character, numeric, date and logical columns (a
// date-time column is a date: the time is lost). Column names are cut to 10
// characters and made unique. The library's 64-bit build leaves the length
// and decimals bytes of the field descriptors zero; close() puts them in.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kz::exportw {

struct DbfColumn {
    std::string name;
    char type = 'C';  // 'C', 'N', 'D', 'L'
    int width = 10;
    int decimals = 0;
};

// dBASE field names from column names: upper case letters, digits and "_"
// (others become "_"), at most 10 characters, unique (a repeated name ends
// in a number).
std::vector<std::string> dbfFieldNames(const std::vector<std::string>& names);

class DbfWriter {
public:
    DbfWriter();
    ~DbfWriter();
    DbfWriter(const DbfWriter&) = delete;
    DbfWriter& operator=(const DbfWriter&) = delete;

    // Creates the table at path (its name must end in ".dbf"), replacing a
    // file there; false with the reason when it cannot.
    bool create(const std::string& path, std::vector<DbfColumn> columns, std::string* error = nullptr);
    const std::vector<DbfColumn>& columns() const { return columns_; }

    // The values of the current record; a column not set stays blank.
    void setText(std::size_t column, std::string_view text);
    void setNumber(std::size_t column, double value);
    void setDate(std::size_t column, int year, int month, int day);
    void setLogical(std::size_t column, bool value);
    // Appends the current record and starts a blank one.
    bool appendRecord();
    // Closes the table and mends its field descriptors.
    bool close(std::string* error = nullptr);

private:
    struct Library;
    std::unique_ptr<Library> lib_;
    std::vector<DbfColumn> columns_;
    std::string path_;
    bool failed_ = false;
};

}  // namespace kz::exportw
