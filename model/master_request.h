#pragma once
// What the master table dialog hands the record model: the wanted master
// table, alias, index, tag and scope texts, and where a refusal points.
#include <cstdint>
#include <string>

#include "model/master_change.h"
#include "services/date_text.h"

namespace kz {

struct MasterTableRequest {
    int locus = kLocusNone;
    std::string tablePath;
    std::string alias;
    std::string indexPath;  // empty: record-number order
    std::string lowText;
    std::string highText;
    FieldEntry* startParameter = nullptr;
    FieldEntry* endParameter = nullptr;
    std::string tag;
    // The index's key expression as the dialog shows it (lower case, at
    // most 511 characters), passed on to the data dictionary.
    std::string keyExpression;
    std::uint32_t keyType = 0;
    std::uint32_t allowedKeyTypes = 0;
    // How typed dates and times are read (the report's date order).
    DateTimeTextSettings dateSettings;
};

}  // namespace kz
