#pragma once
// The values of one viewer run: what the control keys (RI_ names) of a
// control file, control record or conversation set for the report about to
// run, with their defaults. The run object resets them before every control
// source is read; nothing passes from one report to the next.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "services/control_file.h"

namespace kz::viewer {

// Run modes, chosen by the command line.
enum class RunMode : int {
    ControlTable = 0,     // a dBASE control table, records by number or all
    TextControlFile = 1,  // /T, /HI, or a lone .TXT or .KZS name
    CommandFile = 2,      // @: one text control file per line
    SqlControlTable = 3,  // the SQL viewer's control table
    ReportAlone = 4,      // a lone report name: run it once to the screen
    Interactive = 5,      // no argument: the user picks reports
    PrintReport = 66,     // /N
    FaxReport = 67,       // /F
};

// Destination codes: the decoded RI_PRINTER, also set by the destination prompt.
enum Destination : int {
    kDestPrinter = 0,  // 0 to 8: printed
    kDestPrint = 1,    // P
    kDestAsk = 63,     // ?: the destination prompt asks
    kDestText = -1,    // A, T, TXT: export type 0
    kDestScreen = -2,  // D: preview
    kDestXbase = -3,   // X: export type 1
    kDestWorksheet = -4,
    kDestExportDialog = -5,  // the prompt's Export: through the export dialog
    kDestRichText = -6,
    kDestWordMerge = -7,
    kDestTextData = -8,  // C, CSV
    kDestHtml = -9,      // H, HTML (and L in a control table)
    kDestHtmlAlt = -10,
    kDestViewerDocument = -11,  // V
};

// The export type of a destination below 0 (text 0, Xbase 1, worksheet 2,
// rich text 5, text data 6, word merge 7, HTML 8, viewer document 9); -1
// for any other destination.
int exportTypeOfDestination(int destination);

// One related-table override RI_ALIASn: the alias it applies to and the
// table, index and tag used in place of the report's.
struct AliasOverride {
    std::string alias;  // at most 8 characters
    std::string table;  // at most 260, ".DBF" added when it has no extension
    std::string index;  // at most 260
    std::string tag;    // at most 32
    bool empty() const { return alias.empty() && table.empty() && index.empty() && tag.empty(); }
};
constexpr int kAliasOverrides = 99;

// The preview window's keys, in their order: numbers default -1, the three
// flags 1.
struct WindowValues {
    int border = -1;   // RI_WBORDER
    int control = 1;   // RI_WCTRL
    int height = -1;   // RI_WHEIGHT
    int left = -1;     // RI_WLEFT
    int maximize = 1;  // RI_WMAX
    int minimize = 1;  // RI_WMIN
    int top = -1;      // RI_WTOP
    int width = -1;    // RI_WWIDTH
};

struct RunValues {
    // ---- the run object's values
    std::string exportDestination;  // RI_EXPDST, 8 characters
    std::string exportName;         // RI_PRINTER when it names an export entry, 32 characters
    int firstPage = 0;              // RI_BEGPAGE, 0 from the first page
    char checkpoint = 'R';          // RI_CHKTIME: R, or P (also after each page)
    int copies = 0;                 // RI_COPIES, 0 not set
    int paper = 0;                  // RI_PAGESIZE: 0 not set, -1 the printer's default
    int lastPage = 0;               // RI_ENDPAGE, 0 to the last page
    char statusLetter = 'J';        // RO_ECODE: J reading, R running, C cancelled
    bool canCancel = true;          // RI_NOESC off
    bool append = false;            // RI_OUTAPPN
    char previewLetter = 0;         // RI_PREVIEW (control tables)
    int destination = kDestPrinter;
    char queryLetter = 'S';         // RI_QUERY: E, O, S, I or ?
    std::string databaseContainer;  // RI_DBC, 128 characters
    char pickLetter = 0;            // first letter of RI_REPPICK, upper-cased; 0 none
    bool statusWindow = false;      // RI_STATUS
    bool testPattern = false;       // RI_TEST
    int runKind = 0;                // RI_RUNKIND: 2 prints the report's specification listing
    int controlRecordNumber = 0;    // RO_RIRECNO
    // False for a record of an SQL control table until its RI_ID gives the
    // number: RO_RIRECNO is then written empty.
    bool recordNumberGiven = true;
    int masterIndexOrder = -1;      // RI_MINDEX order: -1 none, 0 record order (R), else the letter
    std::string masterIndexTag;     // 32 characters
    char scopeLetter = 'S';         // RI_SCOPE: E, O, S or ?
    bool readingControlTable = false;
    bool sortOrGroupGiven = false;
    WindowValues window;
    std::array<std::string, 8> sortFields;   // RI_SORT1..8, 139 characters
    std::array<std::string, 8> groupFields;  // RI_GROUP1..8, 138 characters
    bool displayErrors = true;               // RI_DISPERR
    // The parameter entries of the control source (every entry of a text
    // source, the text fields of a control record).
    std::vector<ControlEntry> entries;

    // ---- the value block
    std::array<AliasOverride, kAliasOverrides> aliases;
    std::string memo;             // RI_MEMO, 260
    std::string printerPort;      // RI_WPORT, 80
    std::string printerName;      // RI_WPTR, 220
    std::string windowTitle;      // RI_WTITLE, 200
    std::string statusFile;       // the run status file
    std::string controlFile;      // the /T or @ file
    std::string masterIndexFile;  // RI_MINDEX, 260
    std::string lowScope;         // RI_LOSCOPE, 250
    std::string highScope;        // RI_HISCOPE, 250

    // ---- the report's paths
    std::string reportName;      // RI_REPORT, 260
    std::string masterTable;     // RI_MASTER, 260
    std::string outputFile;      // RI_OUTFILE, 260
    std::string resolvedReport;  // the report file or library found for RI_REPORT/RI_LIBRARY
    std::string fontFile;        // RI_FONTFIL
    std::string libraryPath;     // RI_LIBRARY as given
    std::string filter;          // RI_FILTER when RI_QUERY is O: the run's query text

    // ---- the SQL viewer's keys
    std::string dataSource;     // RI_DSOURCE before "|||" (32): read instead of the report's own
    std::string connectSuffix;  // RI_DSOURCE after "|||": added to the connect string
    std::string database;       // RI_DB
    std::string where;          // RI_WHERE: a condition added to the report's statement
    std::string replace;        // RI_REPLACE (1023): values of the statement's parameter markers

    // Every value back to its default before a control source is read (the
    // overrides, the entries and the status file name stay).
    void reset();
};

}  // namespace kz::viewer
