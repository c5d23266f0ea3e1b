#pragma once
// The dBASE table writer of the Xbase and result-set exports: a dBASE III
// table with character, numeric, date and logical columns (a date-time
// column is a date: the time is lost). Column names are cut to 10 characters
// and made unique. The table is written straight into the file it is given,
// as the other drivers write theirs: the host makes that file beside the
// target and puts it in the target's place only after a good end, so a
// failed export leaves the old table as it was and a killed one leaves
// only the host's file, which the next export into the folder sweeps.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/writers/output_sink.h"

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

    // Creates the table at path (its name must end in ".dbf"), emptying a
    // file there; false with the reason when it cannot.
    bool create(const std::string& path, std::vector<DbfColumn> columns, std::string* error = nullptr);
    const std::vector<DbfColumn>& columns() const { return columns_; }

    // The values of the current record; a column not set stays blank.
    void setText(std::size_t column, std::string_view text);
    void setNumber(std::size_t column, double value);
    // A whole number given exactly (a double holds no integer beyond 2^53).
    void setInteger(std::size_t column, std::int64_t value);
    void setDate(std::size_t column, int year, int month, int day);
    void setLogical(std::size_t column, bool value);
    // Appends the current record and starts a blank one.
    bool appendRecord();
    // Writes the record count and ends the table.
    bool close(std::string* error = nullptr);

private:
    std::unique_ptr<OutputSink> file_;
    std::vector<DbfColumn> columns_;
    std::vector<std::size_t> offsets_;  // of each column within a record
    std::string record_;                // the current record, deletion flag first
    std::uint32_t count_ = 0;
    bool failed_ = false;
};

}  // namespace kz::exportw
