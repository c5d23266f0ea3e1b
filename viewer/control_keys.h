#pragma once
// The vocabulary of the control keys (RI_ names) and the parsing of the
// values that have a syntax of their own: the destination in RI_PRINTER,
// the paper names of RI_PAGESIZE, the master index of RI_MINDEX and the
// related-table overrides RI_ALIASn. Plain functions of the texts.
#include <string>
#include <string_view>

#include "viewer/run_values.h"

namespace kz::viewer {

// The key kinds the structure check of a control table knows.
bool isTextKeyName(std::string_view name);  // RI_MASTER ... RI_REPPICK and the RI_ALIAS/RI_SORT/RI_GROUP names
bool isFlagKeyName(std::string_view name);
bool isNumberKeyName(std::string_view name);
// A text control key: the text keys and every name beginning with RI_ALIAS,
// RI_SORT or RI_GROUP (without regard to case). Other entries of a control
// source are the run's parameter entries.
bool isControlKeyName(std::string_view name);
bool hasRepeatedKeyPrefix(std::string_view name);
// A key that only the other edition's viewer reads (sql: this viewer is the
// SQL viewer): RI_QUERY, RI_SCOPE and the index and scope keys in the SQL
// viewer, RI_INCLUDE, RI_DSOURCE and the SQL keys in the Xbase viewer.
bool isOtherEditionKey(std::string_view name, bool sql);

// RI_PRINTER decoded. ok false: a single character that means nothing
// (message 1007 with badChar).
struct PrinterKey {
    bool ok = true;
    int destination = kDestPrinter;
    std::string exportName;  // set for any other text of 2 to 32 characters
    char badChar = 0;
};
// controlTable: the letter L also means HTML.
PrinterKey decodePrinterKey(std::string_view value, bool controlTable);

// RI_PAGESIZE: the paper code (0 for an unknown name: ignored).
int paperCodeOf(std::string_view name);

// RI_MINDEX: file[,order[,tag]]. ok false: a file part over 260 or a tag
// over 32 characters.
struct MasterIndexKey {
    bool ok = true;
    std::string file;
    int order = -1;  // -1 none, 0 record order (R), else the upper-cased letter
    std::string tag;
};
MasterIndexKey parseMasterIndex(std::string_view value);

// RI_ALIASn: alias=table[,index[,tag]]. ok false: the value has another
// shape (message 1020 with the key name). An empty value is accepted and
// sets nothing.
struct AliasKey {
    bool ok = true;
    bool empty = true;
    AliasOverride value;
};
AliasKey parseAliasOverride(std::string_view value);
// The SQL viewer's RI_ALIASn: alias=table, both parts required; the table
// (at most 260 characters, trailing blanks cut) is a table of the data
// source, taken as written.
AliasKey parseSqlAliasOverride(std::string_view value);

// The number n of a key RI_ALIASn (one or two characters after the
// prefix, 1 to 99); 0 for any other name.
int aliasKeyNumber(std::string_view name);

// The full path of a report (kind 1, extension "KZD", in the SQL edition
// "KQD") or report library (kind 2, "QV5", in the SQL edition "QV6") named
// by a control key: a bare name goes into the library folder, a name
// without extension gets the kind's. Empty for an empty name.
enum class ReportPathKind { Report = 1, Library = 2 };
std::string resolveReportPath(ReportPathKind kind, std::string_view name, std::string_view libraryFolder,
                              bool sql = false);

// A name with neither a folder nor a drive in it.
bool isBareFileName(std::string_view name);

}  // namespace kz::viewer
