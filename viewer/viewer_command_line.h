#pragma once
// The viewer's command line: its switches, the run mode they choose, the
// control record numbers and the texts of the conversation. Plain data and
// one parse; the application shows the message of a refused line and
// applies the folder switches to its settings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/command_line.h"
#include "viewer/run_values.h"

namespace kz::viewer {

struct ViewerCommandLine {
    // The arguments after the program's name, as split (at most 51, 200
    // characters in all), or the one name a lone file's words were joined into.
    std::vector<std::string> args;
    RunMode mode = RunMode::Interactive;
    // Switch values (the text after the switch letters); nothing when not given.
    std::optional<std::string> addOnLibrary;       // /AL
    std::optional<std::string> dataDir;            // /D
    std::optional<std::string> memoEditor;         // /E
    std::optional<std::string> imageDir;           // /I
    std::optional<std::string> statusFile;         // /O
    std::optional<std::string> libraryDir;         // /R
    std::optional<std::string> allowWrites;        // /W
    std::optional<std::string> indexExt;           // /X
    std::optional<std::string> conversationId;     // /HI
    std::optional<std::string> conversationNames;  // /HS
    bool statusToFile = false;                     // /HO: with /HI the status goes to the status file
    bool noBlankReport = false;                    // /H: no blank report for a selection without records
    bool noSplash = false;                         // /B, /F, /N
    bool languageGiven = false;                    // /HL
    unsigned languageId = 0;
    std::string reportName;              // /N, /F, or the lone report file
    std::string controlFile;             // /T, @, or the lone text control file
    std::string controlTable;            // the plain argument naming a control table
    std::vector<std::uint32_t> records;  // control record numbers
    // The SQL viewer's logon and data-source switches.
    std::optional<std::string> userName;         // /U: the reports' logon user
    std::optional<std::string> password;         // /P: the reports' logon password
    std::optional<std::string> connectText;      // /E: text added to the connect string
    std::optional<std::string> controlSource;    // /CS: the control table's data source (32)
    std::optional<std::string> controlDatabase;  // /CD
    std::optional<std::string> controlUserName;  // /CU
    std::optional<std::string> controlPassword;  // /CP
    bool hadArguments = false;

    // Whether the conversation replaces the status file.
    bool conversationMode() const { return conversationId.has_value() && !statusToFile; }
};

// Why a command line was refused: the message id, and for 1033 the id of
// the switch's name that fills its "%s".
struct CommandLineRefusal {
    unsigned messageId = 0;
    unsigned switchNameId = 0;
};

// Parses the text after the program's name. Nothing when the line is
// accepted; else why not. isCompound tells a report file.
// The SQL viewer (sql) takes its own switch set and text control files
// named .KQS.
std::optional<CommandLineRefusal> parseViewerCommandLine(std::string_view text, ViewerCommandLine& out,
                                                         const CompoundFileTest& isCompound = hasCompoundSignature,
                                                         bool sql = false);

// The name the arguments form when every one is plain (no switch, no
// record number, no command file), joined by blanks as a lone file's words
// are; empty otherwise.
std::string loneFileName(const ViewerCommandLine& line);

// After a refusal: the switches that place the run status (/O, the text
// control file's /T, /TT or @, /N, /HI with /HO), read from the arguments
// the parse did not reach, so that the refusal's status goes where the
// run's would have gone.
void readStatusPlaceAfterRefusal(ViewerCommandLine& line, bool sql);

// A password switch's value: "@file" reads the password from the first
// line of a file only its owner may read or write (0600 or stricter); any
// other value is the password itself. Nothing (why in *error) when the
// file is refused or cannot be read.
std::optional<std::string> passwordFromSwitch(const std::string& value, std::string* error);

// The message that says why a command line was refused.
std::string refusalText(const CommandLineRefusal& refusal);

// The language id of /HL: decimal, octal (leading 0) or hexadecimal
// (leading 0x); nothing or a blank gives 0, the system's default language.
unsigned parseLanguageId(std::string_view text);

}  // namespace kz::viewer
