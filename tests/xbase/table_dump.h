#pragma once
// Test helpers: open a table into a fresh record model and write every
// record's decoded values in the canonical form that dbf_oracle.py writes.
#include <string>
#include <vector>

#include "model/composite.h"
#include "xbase/xbase_tables.h"

namespace kz::test {

struct TableDump {
    EngineError openCode = EngineError::Ok;  // mfopen's (or the pass preparation's) answer
    std::vector<std::string> fields;         // "F <name> <type>"
    std::vector<std::string> records;        // "R <del>\t<v>\t..."
    std::vector<EngineError> recordErrors;   // lastError after each record
};

// One value of an entry in canonical form.
std::string canonicalValue(const XbaseTables& tables, const TableSlot& slot, const FieldEntry& e);

// Opens path (tables keep their bytes: ANSI switch on unless oem is true).
TableDump dumpTable(const std::string& path, bool oem = false);

// Runs the independent reader over the tables; answers path -> section lines.
std::vector<std::pair<std::string, std::vector<std::string>>> runOracle(const std::vector<std::string>& paths);

}  // namespace kz::test
