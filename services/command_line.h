#pragma once
// The designer's command line: the tokenizer with its fixed table of 53
// entries and its 200-character argument store, and the switch checks.
// Plain C++: the application object shows message 1001 when a step fails.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "services/edition.h"

namespace kz {

constexpr int kCmdEntries = 53;  // entry 0, at most 51 arguments, a closing null
constexpr int kCmdMaxArgs = 51;
constexpr int kCmdStoreSize = 200;  // arguments with their zeros and kept blanks
constexpr unsigned kMsgBadCommandLine = 1001;

struct CommandLineTable {
    int count = 1;                       // used entries including entry 0
    std::array<int, kCmdEntries> entry;  // offsets into the store, -1 for null
    std::array<char, kCmdStoreSize> store{};
    // Entries of the switches that name a file (0 when not given).
    int rIndex = 0, lIndex = 0, tIndex = 0, iIndex = 0, sIndex = 0;

    CommandLineTable() { entry.fill(-1); }
    // The text of an entry (up to its terminating zero); empty for null.
    std::string_view arg(int i) const;
};

// What the switches record outside the table: in the document and as
// process-wide values.
struct CommandLineOptions {
    int dIndex = 0;                // /D: a library loaded for its own sake
    int gIndex = 0;                // /G: print the report at once
    std::string userId = "ADMIN";  // /O
    bool quietData = false;        // /X
    bool libraryInUse = false;     // plain argument naming a report library
    bool fileNamed = false;        // a report, library, table or script was named
    std::string plainName;         // the plain argument, also when refused
    // SQL edition.
    int eIndex = 0;  // /E: connection suffix appended to connect strings
    std::string connectSuffix;
    int nIndex = 0;      // /N: data source used in place of the report's
    int queryIndex = 0;  // plain argument naming a query definition (.RWQ)
};

// Re-joins program arguments (argv[1..]) into one command-line text that the
// tokenizer splits back into the same arguments: blanks and tabs are quoted,
// double quotes written as \".
std::string joinArgv(const std::vector<std::string>& args);

// Splits the text into the table. False: an argument does not fit the store,
// or there are more than 51 arguments (message 1001).
bool splitCommandLine(std::string_view text, CommandLineTable& table);

// Re-joins entries 1 .. count-1 into the store from its beginning, each
// separated by one blank plus the extra blanks kept behind the one before;
// the count becomes 2.
void joinArguments(CommandLineTable& table);

// Tests whether a file is a compound (structured-storage) file.
using CompoundFileTest = std::function<bool(std::string_view path)>;
bool hasCompoundSignature(std::string_view path);

// What a plain argument names, by its file: a report file (a compound
// file), a report or template library, a table (Xbase edition) or a query
// definition (SQL edition); None when it is none of them.
enum class PlainArgumentKind { None, Report, Library, Table, Query };
PlainArgumentKind plainArgumentKind(std::string_view name, Edition edition, const CompoundFileTest& isCompound);
// Why a file named alone is none of them: the path and what a file named
// alone must be.
std::string notOpenedText(std::string_view path, Edition edition);

// Splits and checks the whole line. True: the switches are recorded in the
// table and the options. False: message 1001 is due.
bool parseCommandLine(std::string_view text, Edition edition, CommandLineTable& table, CommandLineOptions& options,
                      const CompoundFileTest& isCompound = hasCompoundSignature);

// The letters after the last dot, upper-cased ("" when there is no dot).
std::string upperExtension(std::string_view name);

// Switches begin with '/', and so do absolute paths on this system. An
// argument is taken for a path when its first component names an existing
// folder at the root ("/tmp/x.kzd", "/home/me/My Reports/x.kzd"); a switch
// with its value ("/Rsales.kzd", "/Lreports/sales.qv5") never does.
bool isAbsolutePathArgument(std::string_view argument);

}  // namespace kz
