#pragma once
// The SQL edition's side of reading and saving a report: the data source
// the report's records name is connected (made again from its driver and
// attributes when the machine lacks it), the master table or the user's
// statement opened, each related table opened and joined by its pairs; and
// before a save the same records are made from the SQL layer.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/report_data.h"

namespace kz {
class CKzDoc;
class CKzComposite;
namespace sql {
class SqlTables;
}
}  // namespace kz

namespace kz::doc {

// connectReportSource: makes the source's data source current, connecting
// it (and making it from the stored driver and attributes) when needed.
// False after the message said why.
bool connectReportSource(CKzDoc& doc, sql::SqlTables& tables, const SqlTableSource& source);

// What became of the data sources a report about to be read names.
enum class ReportSourcesCheck { Ready, Declined, Failed };

// ensureReportDataSources: before a report read replaces the open one,
// each data source its content names that this machine lacks is offered
// to be made from the stored driver and attributes, and one just made is
// connected once. Declined: the user cancelled (nothing written, nothing
// connected); Failed: the message said why (a made entry that does not
// connect is removed again). Either way the open report stays.
ReportSourcesCheck ensureReportDataSources(CKzDoc& doc, const ReportContent& content);

// openSqlMaster: the report's statement (record 86) or its master table
// into slot 0 on the current connection. False after the message.
bool openSqlMaster(CKzDoc& doc, kz::CKzComposite& model, sql::SqlTables& tables);

// openSqlRelated: a related table into a new slot, joined by its stored
// pairs (storedTables maps the report's table numbers to slots and gets
// the new one). False after the message.
bool openSqlRelated(CKzDoc& doc, kz::CKzComposite& model, sql::SqlTables& tables, const RelatedTableItem& t,
                    std::array<int, 100>& storedTables, int& slot);

// A field a join names that no table provides any more: a placeholder
// named "?_" and the name, kept out of the layout, so that the report
// opens and the join can be corrected.
int addMissingFieldEntry(kz::CKzComposite& model, std::uint32_t type, const std::string& name, int slot);

// The field of a slot a stored join names, or its placeholder ("?_" and
// the name as well); -1 when no placeholder could be made.
int findJoinField(kz::CKzComposite& model, std::uint32_t type, const std::string& name, int slot);

// The SQL records of the content from the SQL layer: the master's source,
// the user statement, and each related table with its join (relations
// receives them, one per joined slot).
void storeSqlSources(CKzDoc& doc, kz::CKzComposite& model, sql::SqlTables& tables, std::vector<StreamItem>& relations);

}  // namespace kz::doc
