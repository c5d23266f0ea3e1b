/*
 * Turns the viewer's command line into a ViewerCommandLine, for the Xbase viewer or, with sql set,
 * the SQL viewer. The parser first tries all the words together as one file name, then goes
 * through them one by one as switches, a command file, record numbers or a table name. It stops at
 * the first word it refuses and returns the message to show, which refusalText words. The
 * arguments stay in the result, so readStatusPlaceAfterRefusal can go through them again to find
 * where the run's status belongs. A password value can also name a file, which passwordFromSwitch
 * reads.
 */
#include "viewer/viewer_command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/codepage/codepage.h"
#include "platform/runtimeapi/conversation_names.h"
#include "platform/strings/message_text.h"
#include "viewer/viewer_strings.h"

namespace kz::viewer {

namespace {

// An absolute path also begins with '/', so it is ruled out here; otherwise a report named by its
// full path would be read as a switch.
bool isSwitch(std::string_view a) { return !a.empty() && a[0] == '/' && !isAbsolutePathArgument(a); }

bool allDigits(std::string_view a) {
    if (a.empty()) return false;
    for (char c : a)
        if (c < '0' || c > '9') return false;
    return true;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A switchName of 0 means the message takes no argument; refusalText tests for it.
CommandLineRefusal refusal(unsigned id, unsigned switchName = 0) { return {id, switchName}; }

}  // namespace

// Base 0 lets the prefix choose the notation: "1033" and "0x409" both give 1033, and "010" is
// octal, giving 8. Only the low 16 bits are kept, and text that is no number gives 0.
unsigned parseLanguageId(std::string_view text) {
    std::string t(text);
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    if (t.empty()) return 0;
    return static_cast<unsigned>(std::strtoul(t.c_str(), nullptr, 0) & 0xFFFF);
}

// The result is cleared first and filled as the words are read, so after a refusal it holds what
// came before the refused word. Returns nothing on success.
std::optional<CommandLineRefusal> parseViewerCommandLine(std::string_view text, ViewerCommandLine& out,
                                                         const CompoundFileTest& isCompound, bool sql) {
    out = ViewerCommandLine{};
    CommandLineTable table;
    if (!splitCommandLine(text, table)) return refusal(kStrBadArgument);
    // Entry 0 of the table is not taken as an argument.
    for (int i = 1; i < table.count; ++i) out.args.emplace_back(table.arg(i));
    out.hadArguments = !out.args.empty();
    if (out.args.empty()) {
        out.mode = RunMode::Interactive;
        return std::nullopt;
    }
    out.mode = RunMode::ControlTable;

    // A file name with blanks given without quotes: the words joined again.
    bool lone = true;
    // One switch or one number among the words is enough to give up the single-name reading.
    for (const std::string& a : out.args)
        if (isSwitch(a) || allDigits(a)) lone = false;
    if (lone) {
        std::string joined;
        for (const std::string& a : out.args) joined += (joined.empty() ? "" : " ") + a;
        const std::string ext = upperExtension(joined);
        // The content test comes before the extension, so a report file named LIST.TXT runs as a
        // report. Without a test function the extension alone decides.
        if (isCompound && isCompound(joined)) {
            out.args = {joined};
            out.mode = RunMode::ReportAlone;
            out.reportName = joined;
            return std::nullopt;
        }
        // A .TXT name after '@' is a command file and is left to the loop below.
        if ((ext == "TXT" && joined[0] != '@') || ext == (sql ? "KQS" : "KZS")) {
            out.args = {joined};
            out.mode = RunMode::TextControlFile;
            out.controlFile = joined;
            return std::nullopt;
        }
    }

    // Set once the source of the reports is chosen, by a table name, /T, /HI or '@'. A second
    // source is refused, whichever came first.
    bool plainSeen = false;
    bool tGiven = false, atGiven = false, splashSwitch = false, hGiven = false;
    for (const std::string& a : out.args) {
        if (isSwitch(a)) {
            // A missing letter becomes '\0', which is how a bare /H finds its case and a lone "/"
            // is refused. value2 starts after one letter, value3 after two: "/CSorders" gives 'C',
            // 'S' and a value3 of "orders".
            const char l1 = a.size() > 1 ? upper(a[1]) : '\0';
            const char l2 = a.size() > 2 ? upper(a[2]) : '\0';
            const std::string value2 = a.size() > 2 ? a.substr(2) : std::string();
            const std::string value3 = a.size() > 3 ? a.substr(3) : std::string();
            // Fills a switch's slot once and returns r the second time. A switch without a value
            // still fills the slot with an empty string, so "/U /U" is refused too.
            auto once = [&](std::optional<std::string>& slot, const std::string& value,
                            CommandLineRefusal r) -> std::optional<CommandLineRefusal> {
                if (slot) return r;
                slot = value;
                return std::nullopt;
            };
            std::optional<CommandLineRefusal> bad;
            if (sql) {
                // The SQL viewer's own switches; the others are the Xbase
                // viewer's, less /W and /X.
                switch (l1) {
                case 'C':
                    switch (l2) {
                    case 'S':
                        if (value3.empty()) return refusal(kStrBadCsSwitch);
                        bad = once(out.controlSource, value3.substr(0, 32),
                                   refusal(kStrDuplicateSwitch, kStrSwitchDataSource));
                        break;
                    case 'D':
                        bad = once(out.controlDatabase, value3, refusal(kStrDuplicateSwitch, kStrSwitchDatabase));
                        break;
                    case 'P':
                        bad = once(out.controlPassword, value3, refusal(kStrDuplicateSwitch, kStrSwitchPassword));
                        break;
                    case 'U':
                        bad = once(out.controlUserName, value3, refusal(kStrDuplicateSwitch, kStrSwitchUserName));
                        break;
                    default: return refusal(kStrBadArgument);
                    }
                    if (bad) return bad;
                    // Leaves the word here so that it does not reach the shared switch below,
                    // where the same letter is refused or, like E, means something else.
                    continue;
                case 'P':
                    if ((bad = once(out.password, value2, refusal(kStrDuplicateSwitch, kStrSwitchPassword))))
                        return bad;
                    continue;
                case 'U':
                    if ((bad = once(out.userName, value2, refusal(kStrDuplicateSwitch, kStrSwitchUserName))))
                        return bad;
                    continue;
                case 'E':
                    // Given twice: the switch's name is the memo editor's
                    // in the shared string table, so the plain refusal.
                    if ((bad = once(out.connectText, value2, refusal(kStrBadArgument)))) return bad;
                    continue;
                case 'S': return refusal(kStrNoSSwitch);
                case 'T': {
                    // /TT a text control file; /T with B, D, N, O or S a
                    // control table of the data source /CS names.
                    if (atGiven || (plainSeen && !tGiven)) return refusal(kStrBadArgument);
                    const bool table = l2 == 'B' || l2 == 'D' || l2 == 'N' || l2 == 'O' || l2 == 'S';
                    if (tGiven || (!table && l2 != 'T'))
                        return refusal(kStrDuplicateSwitch, kStrSwitchControlTableType);
                    if (value3.empty()) return refusal(kStrBadTableSwitch);
                    tGiven = true;
                    plainSeen = true;
                    out.mode = table ? RunMode::ControlTable : RunMode::TextControlFile;
                    (table ? out.controlTable : out.controlFile) = value3;
                    continue;
                }
                case 'X':
                    // The report to run: once to the screen, or printed
                    // with /N (before or after it).
                    out.reportName = value2;
                    if (out.mode != RunMode::PrintReport) out.mode = RunMode::ReportAlone;
                    continue;
                case 'N':
                    // Prints the /X report; the switch takes no value.
                    out.mode = RunMode::PrintReport;
                    out.noSplash = true;
                    continue;
                case 'W': return refusal(kStrBadArgument);
                // The letters not handled above, such as D, H and O, go on to the shared switch.
                default: break;
                }
            }
            switch (l1) {
            case 'A':
                if (l2 != 'L') return refusal(kStrBadArgument);
                bad = once(out.addOnLibrary, value3, refusal(kStrBadArgument));
                break;
            case 'B':
                if (splashSwitch) return refusal(kStrBadArgument);
                splashSwitch = true;
                out.noSplash = true;
                break;
            case 'D': bad = once(out.dataDir, value2, refusal(kStrDuplicateSwitch, kStrSwitchDatabaseDirectory)); break;
            case 'E': bad = once(out.memoEditor, value2, refusal(kStrDuplicateSwitch, kStrSwitchMemoEditor)); break;
            // /F and /N overwrite the mode and the report name without a duplicate check, so the
            // last one given counts. Neither sets plainSeen.
            case 'F':
                out.mode = RunMode::FaxReport;
                out.reportName = value2;
                out.noSplash = true;
                break;
            case 'H':
                switch (l2) {
                case 'I':
                    if (out.conversationId || plainSeen) return refusal(kStrBadArgument);
                    // The conversation's names are made from it: nothing but
                    // a short plain name is taken.
                    if (!runtimeapi::isConversationPart(value3)) return refusal(kStrBadArgument);
                    out.conversationId = value3;
                    out.mode = RunMode::TextControlFile;
                    plainSeen = true;
                    break;
                case 'L':
                    out.languageGiven = true;
                    // "/HL0x409" gives 1033. A repeated /HL replaces the earlier language.
                    out.languageId = parseLanguageId(value3);
                    break;
                case 'O':
                    if (out.statusToFile) return refusal(kStrBadArgument);
                    out.statusToFile = true;
                    break;
                case 'S':
                    if (out.conversationNames || !runtimeapi::isConversationPart(value3))
                        return refusal(kStrBadArgument);
                    out.conversationNames = value3;
                    break;
                case '\0':
                    if (hGiven) return refusal(kStrBadArgument);
                    hGiven = true;
                    out.noBlankReport = true;
                    break;
                default: return refusal(kStrBadArgument);
                }
                break;
            case 'I': bad = once(out.imageDir, value2, refusal(kStrBadImageDirectory)); break;
            case 'N':
                out.mode = RunMode::PrintReport;
                out.reportName = value2;
                out.noSplash = true;
                break;
            case 'O': bad = once(out.statusFile, value2, refusal(kStrDuplicateSwitch, kStrSwitchStatusFile)); break;
            case 'R': bad = once(out.libraryDir, value2, refusal(kStrBadReportLibrary)); break;
            case 'T':
                if (tGiven || atGiven) return refusal(kStrDuplicateSwitch, kStrSwitchTextControlFile);
                if (plainSeen) return refusal(kStrBadArgument);
                tGiven = true;
                plainSeen = true;
                // Everything after the T is the file name: "/TJOBS.TXT" reads JOBS.TXT.
                out.mode = RunMode::TextControlFile;
                out.controlFile = value2;
                break;
            case 'W': bad = once(out.allowWrites, value2, refusal(kStrDuplicateSwitch, kStrSwitchAllowWrites)); break;
            case 'X':
                bad = once(out.indexExt, value2.substr(0, 5), refusal(kStrDuplicateSwitch, kStrSwitchIndexExtension));
                break;
            default: return refusal(kStrBadArgument);
            }
            // The cases above that use once only store its answer; a duplicate is returned here
            // for all of them.
            if (bad) return bad;
            continue;
        }
        // The viewer's switches start with '/': "--help" or "-x" is a
        // switch it does not know, not a control table's name.
        if (a[0] == '-') return refusal(kStrBadArgument);
        if (a[0] == '@') {
            // An earlier /T or '@' is let through to the next test, for its duplicate message; a
            // source chosen by /HI or a table name is refused at once.
            if (plainSeen && !tGiven && !atGiven) return refusal(kStrBadArgument);
            // The SQL viewer's text for this switch is its control source's
            // name: a command file there stands for the control table.
            if (tGiven || atGiven)
                return refusal(kStrDuplicateSwitch, sql ? kStrControlTableWord : kStrSwitchCommandFile);
            atGiven = true;
            plainSeen = true;
            out.mode = RunMode::CommandFile;
            out.controlFile = a.substr(1);
            continue;
        }
        // Only the first character is tested and strtoul stops at the first non-digit, so "12" and
        // "12A" both give record 12. Numbers that follow a text control file or a command file are
        // dropped, as those sources have no records to pick.
        if (a[0] >= '0' && a[0] <= '9') {
            if (out.mode == RunMode::TextControlFile || out.mode == RunMode::CommandFile) continue;
            out.records.push_back(static_cast<std::uint32_t>(std::strtoul(a.c_str(), nullptr, 10)));
            continue;
        }
        // A second plain word is refused, so once a switch or number is present, a table name with
        // blanks must come quoted.
        if (plainSeen) return refusal(kStrBadArgument);
        plainSeen = true;
        // The SQL viewer's control table is named by /T alone.
        if (!sql) out.controlTable = a;
    }
    return std::nullopt;
}

// Joins the words with single blanks as the parser does, and gives an empty string as soon as one
// is a switch, a number, or begins with '@' or '-'. RunSqlControlTable uses it to say what a file
// named alone turned out to be.
std::string loneFileName(const ViewerCommandLine& line) {
    std::string joined;
    for (const std::string& a : line.args) {
        if (isSwitch(a) || allDigits(a) || (!a.empty() && (a[0] == '@' || a[0] == '-'))) return {};
        joined += (joined.empty() ? "" : " ") + a;
    }
    return joined;
}

// The refused parse may have stopped before the words that matter here, so all of them are gone
// through again. Nothing is refused; words that do not bear on the mode or the status are passed
// over, and the last word that sets a mode wins.
void readStatusPlaceAfterRefusal(ViewerCommandLine& line, bool sql) {
    for (const std::string& a : line.args) {
        if (a.empty()) continue;
        if (a[0] == '@') {
            line.mode = RunMode::CommandFile;
            continue;
        }
        if (!isSwitch(a) || a.size() < 2) continue;
        const char l1 = upper(a[1]);
        const char l2 = a.size() > 2 ? upper(a[2]) : '\0';
        // The first /O counts, and one the parser already stored is kept.
        if (l1 == 'O' && !line.statusFile) {
            line.statusFile = a.substr(2);
        } else if (l1 == 'T' && (!sql || l2 == 'T')) {
            line.mode = RunMode::TextControlFile;
        } else if (l1 == 'N') {
            line.mode = RunMode::PrintReport;
        } else if (l1 == 'H' && l2 == 'I') {
            // l2 can only be 'I' when the word has three characters or more, so substr(3) stays in
            // range.
            line.conversationId = a.substr(3);
        } else if (l1 == 'H' && l2 == 'O') {
            line.statusToFile = true;
        }
    }
}

// A value that does not begin with '@' is the password itself and is returned unchanged, even when
// empty. "@name" reads the first line of that file. Nothing is returned on failure, with the
// reason in error unless that is null.
std::optional<std::string> passwordFromSwitch(const std::string& value, std::string* error) {
    if (value.empty() || value[0] != '@') return value;
    const std::string path = value.substr(1);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = "the password file " + path + " cannot be read";
        return std::nullopt;
    }
    // A password others may read is no secret: such a file is refused.
    if ((st.st_mode & 077) != 0 || st.st_uid != ::getuid()) {
        // The octal mask 077 covers the group's and others' bits: 0600 leaves 0 and passes, 0640
        // leaves 040 and ends here. A file owned by another user also ends here, whatever its
        // mode.
        if (error) *error = "the password file " + path + " may be read by others (it must be 0600)";
        return std::nullopt;
    }
    std::ifstream in(path);
    std::string line;
    // An empty file fails in getline and is refused, while a file whose first line is blank gives
    // an empty password.
    if (!in || !std::getline(in, line)) {
        if (error) *error = "the password file " + path + " cannot be read";
        return std::nullopt;
    }
    // getline removes the line feed only; a file with CR LF line ends would otherwise add a '\r'
    // to the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string refusalText(const CommandLineRefusal& refusal) {
    if (refusal.switchNameId == 0) return messageText(refusal.messageId);
    // The view points into the inner message's text, which lives until the end of this return
    // expression, long enough for the outer call.
    return messageText(refusal.messageId, {std::string_view(messageText(refusal.switchNameId))});
}

}  // namespace kz::viewer
