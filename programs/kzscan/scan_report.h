#pragma once
// Prints the composite records of a report file (or of a table opened as
// the master table of a blank report), one line each: the tables read as a
// run reads them (scope, relations, query), every field of every table in
// slot order, separated by '|', blank values empty; or only the selected
// master record numbers.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kz {

struct ScanOptions {
    // Query lines that replace the report's query, each
    //   [and|or] [( ...] FIELD OP VALUES [) ...]
    // with OP one of = <> > >= < <= range !range in !in and VALUES as the
    // query editor takes them ("SM*", 10,20, {01/31/1999}...).
    std::vector<std::string> where;
    bool earlyCheck = true;
    bool recordNumbers = false;  // print the master record number of each record
    // The selected records in the report's sort order, each line the record
    // numbers of its tables.
    bool sorted = false;
    // Instead of the records: each relation by number, its list line and
    // under it its sentence.
    bool relations = false;
    // Instead of the records: after the pass that counts the totals
    // computed before printing, one line per group as the report prints
    // them (groups sorted by totals in that order): the group fields, then
    // those totals, in field order.
    bool totals = false;
};

// 0 after the last record; 1 when the report cannot be opened, a query line
// is wrong or a read fails (the message on errors).
int scanReport(const std::filesystem::path& report, const ScanOptions& options, std::ostream& out,
               std::ostream& errors);

}  // namespace kz
