#pragma once
// What the SQL edition's choosers list: the user's ODBC data sources, and
// the tables (and views) of one data source, read through a connection of
// their own with the caller's logon.
#include <optional>
#include <string>
#include <vector>

namespace kz::runapi {

std::vector<std::string> dataSourceList();

// The tables of the data source with their owners ("owner.table" where the
// data source names one), and its database; nothing, with the reason, when
// it cannot be connected or listed.
struct TableListing {
    std::vector<std::string> tables;
    std::string database;
};
std::optional<TableListing> tableList(const std::string& dataSource, const std::string& user,
                                      const std::string& password, std::string* error = nullptr);

}  // namespace kz::runapi
