#pragma once
// The block settings of a record-style export run: the temporary output
// name, and for the text data file and word merge types the delimited
// options (SetDelimitedDriverOptions).
#include <string>

#include "export/record_driver_host.h"

namespace kz {

class CKzExport;

// SetDelimitedDriverOptions and the rest of the block for the current type:
// the file type, names-first flag, DOS character set and separator ("," for
// comma separated, a tab for tab separated, the options' text for character
// separated, none for fixed width) of type 6 or 7; a ".xlsx" target makes
// the worksheet driver write that format.
RecordDriverSettings recordDriverSettings(const CKzExport& settings, const std::string& outputName,
                                          const std::string& targetName, const std::string& workFolder);

}  // namespace kz
