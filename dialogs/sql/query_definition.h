#pragma once
// A query-definition file named on the SQL designer's command line: the
// connection block it holds (a report name, a data source and the query)
// becomes a new report on that query, read through the data source.
#include <filesystem>

#include "document/outcome.h"

namespace kz {
class CKzDoc;
}

namespace kz::sqldlg {

// LoadConnectionBlockFile and ConnectFromBlock: the block is read (the
// file deleted after a good read), its data source connected and made
// current, and a new report made on its query, named after the block.
// Failed after the message said why ("Error in Report Writer Query
// definition", "Unable to connect to Report Writer Query data source", or
// the statement's refusal).
Outcome openQueryDefinition(CKzDoc& doc, const std::filesystem::path& file);

}  // namespace kz::sqldlg
