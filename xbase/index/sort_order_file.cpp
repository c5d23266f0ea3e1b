/*
 * Turns the text of a sort-order file into settings, collation tables and a list of messages, and
 * installs the result. Bytes pass one at a time through a small state machine, which collects a
 * statement, applies it at a sign, a ';' or the line end, and starts afresh on the next line.
 * Settings and messages go straight into the SortOrder, while rules wait in the reader until
 * buildTables converts them, so finish has to run before buildTables. Parsing from memory and
 * reading from disk drive the same reader.
 */
#include "xbase/index/sort_order_file.h"

#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/strings/message_text.h"
#include "platform/codepage/codepage.h"
#include "model/composite.h"
#include "xbase/xbase_strings.h"

namespace kz {
namespace {

// Blanks are not counted, and each side of a sign has the full room, because the text is cleared
// when a sign is accepted.
constexpr std::size_t kStatementRoom = 29;  // characters of one statement
constexpr std::size_t kRulesPerKind = 128;

// The values index both kKeywords and seen_, so the order here must match the array of names, and
// kKeywordCount must stay last.
enum Keyword {
    kComparisons,
    kCase,
    kSortCase,
    kIndexCase,
    kCompareCase,
    kIndexSrt,
    kIndexComp,
    kDbChars,
    kSrtChars,
    kSpaceDot,
    kKeywordCount
};
constexpr std::array<const char*, kKeywordCount> kKeywords = {"COMPARISONS", "CASE",     "SORTCASE",  "INDEXCASE",
                                                              "COMPARECASE", "INDEXSRT", "INDEXCOMP", "DBCHARS",
                                                              "SRTCHARS",    "SPACEDOT"};

bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// ch is the character from the right of the sign, first and second come from the left. An
// expansion of byte 132 written after "ae=" gives {132, 'a', 'e'}; the other kinds leave second at
// 0.
struct Rule {
    unsigned char ch, first, second;
};

class SortOrderReader {
public:
    SortOrderReader(bool sql, SortOrder& out) : sql_(sql), out_(out) {}

    // Feeds one byte; false once the end-of-file mark was met.
    bool feed(unsigned char c) {
        // Tested before everything else, so the mark ends the input even inside a comment. The
        // statement in progress is still pending then, and finish applies it.
        if (c == 26) return false;
        if (c == '\n' || c == '\r' || c == '\f') {
            // CR LF ends one line; a lone LF ends one too, so that files with
            // LF-only lines name the right line in their messages.
            const bool crlf = c == '\n' && lastWasCr_;
            if (!crlf) {
                apply();
                reset();
                ++line_;
            }
            lastWasCr_ = c == '\r';
            return true;
        }
        lastWasCr_ = false;
        // This state follows a refused statement as well as a ';', so one mistake does not set off
        // more messages further along its line.
        if (state_ == State::Comment) return true;
        // Blanks vanish inside words too: "SORT CASE" reads as SORTCASE.
        if (c == ' ' || c == '\t') return true;
        if (c == ';') {
            apply();
            state_ = State::Comment;
            return true;
        }
        if (c == '=') {
            equals();
            return true;
        }
        if (c == '<') {
            lessThan();
            return true;
        }
        if (text_.size() >= kStatementRoom) {
            // A statement longer than the reader holds is refused as a whole.
            refuse();
            return true;
        }
        text_ += static_cast<char>(c);
        // The first two characters are kept apart because text_ is emptied at the sign while the
        // rule still needs its left side. A third character can only belong to a keyword; the
        // shortest, CASE, has four.
        if (state_ == State::Start) {
            if (text_.size() == 1)
                first_ = c;
            else if (text_.size() == 2)
                second_ = c;
            else
                state_ = State::KeywordName;
        }
        return true;
    }

    // When the input closed with a line end, the reader is at Start with no text and nothing more
    // is applied.
    void finish() {
        // The last line applies even without a line end.
        apply();
        reset();
    }

    std::vector<Rule> expansions, equivalences, inequalities;

private:
    // The three rule states and Setting mean that the left side is done and text_ now collects the
    // right side.
    enum class State { Start, Equivalence, Expansion, Inequality, KeywordName, Setting, Comment };

    void reset() {
        state_ = State::Start;
        text_.clear();
        first_ = second_ = 0;
    }

    std::string kzd(std::string text) const {
        if (!sql_) return text;
        // The replacement no longer matches the search, so looking again from the same position
        // moves on and the loop ends.
        for (std::size_t at = text.find("KZD.SRT"); at != std::string::npos; at = text.find("KZD.SRT", at))
            text.replace(at, 7, "KQD.SRT");
        return text;
    }

    void message(unsigned id, std::initializer_list<MessageArg> args) {
        out_.messages.push_back(kzd(messageText(id, args)));
    }

    // Words the message by what the statement had been taken for so far, then moves to Comment so
    // that the line end does not apply the remains.
    void refuse() {
        switch (state_) {
        case State::Equivalence: message(kStrSrtInvalidEquivalence, {std::int64_t{line_}}); break;
        case State::Expansion: message(kStrSrtInvalidExpansion, {std::int64_t{line_}}); break;
        case State::Inequality: message(kStrSrtInvalidInequality, {std::int64_t{line_}}); break;
        case State::Setting:
            message(kStrSrtInvalidSettingFor,
                    {std::string_view(kKeywords[static_cast<std::size_t>(keyword_)]), std::string_view(text_)});
            break;
        default: message(kStrSrtInvalidSettingLine, {std::string_view(text_), std::int64_t{line_}}); break;
        }
        state_ = State::Comment;
    }

    // The first '=' fixes the kind of statement by its left side: one character makes an
    // equivalence, two an expansion, a known keyword a setting. In a rule, each further '=' closes
    // one pair and opens another with the same left side, so a=X=Y gives one rule for X and one
    // for Y, both with 'a'.
    void equals() {
        switch (state_) {
        case State::Start:
            if (text_.size() == 1)
                state_ = State::Equivalence;
            else if (text_.size() == 2)
                state_ = State::Expansion;
            else {
                // Reached only with nothing before the '=', as a third character would already
                // have left Start.
                message(kStrSrtInvalidEquivalence, {std::int64_t{line_}});
                state_ = State::Comment;
                return;
            }
            text_.clear();
            return;
        case State::Equivalence:
        case State::Expansion:
            applyRule();
            // Without the clearing, the next character would join the one just used and the pair
            // would be refused as too long.
            if (state_ != State::Comment) text_.clear();
            return;
        case State::KeywordName:
            for (int k = 0; k < kKeywordCount; ++k) {
                if (!codepage::equalNoCase(text_, kKeywords[static_cast<std::size_t>(k)])) continue;
                // The SQL edition takes six of the ten keywords. The other four leave the loop
                // here and are reported like an unknown word.
                if (sql_ && k != kComparisons && k != kCase && k != kCompareCase && k != kSortCase && k != kSrtChars &&
                    k != kSpaceDot)
                    break;
                keyword_ = static_cast<Keyword>(k);
                state_ = State::Setting;
                text_.clear();
                return;
            }
            message(kStrSrtInvalidSettingLine, {std::string_view(text_), std::int64_t{line_}});
            state_ = State::Comment;
            return;
        default: message(kStrSrtInvalidEquivalence, {std::int64_t{line_}}); state_ = State::Comment;
        }
    }

    // Works as equals does for rules, but the left side must be exactly one character. Further '<'
    // signs add pairs for that same character.
    void lessThan() {
        if (state_ == State::Start && text_.size() == 1) {
            state_ = State::Inequality;
            text_.clear();
        } else if (state_ == State::Inequality) {
            applyRule();
            if (state_ != State::Comment) text_.clear();
        } else {
            message(kStrSrtInvalidInequality, {std::int64_t{line_}});
            state_ = State::Comment;
        }
    }

    // Applies the pair collected so far of a rule statement.
    void applyRule() {
        // The right side must be a single byte from 128 up. An empty one fails as well, so a sign
        // at the end of a line gets a message, though the pairs before it stay stored.
        const bool oneHigh = text_.size() == 1 && static_cast<unsigned char>(text_[0]) >= 128;
        const unsigned char c = oneHigh ? static_cast<unsigned char>(text_[0]) : 0;
        switch (state_) {
        case State::Equivalence:
            if (!oneHigh || !isAsciiLetter(first_)) {
                message(kStrSrtInvalidEquivalence, {std::int64_t{line_}});
                state_ = State::Comment;
            } else if (equivalences.size() >= kRulesPerKind) {
                // A rule over the limit is dropped without leaving the state, so the rest of the
                // line is still checked. The flag keeps this to one message per file.
                if (!warnedEquivalences_) message(kStrSrtTooManyEquivalences, {});
                warnedEquivalences_ = true;
            } else {
                equivalences.push_back({c, first_, 0});
            }
            return;
        case State::Expansion:
            if (!oneHigh || !isAsciiLetter(first_) || !isAsciiLetter(second_)) {
                message(kStrSrtInvalidExpansion, {std::int64_t{line_}});
                state_ = State::Comment;
            } else if (expansions.size() >= kRulesPerKind) {
                if (!warnedExpansions_) message(kStrSrtTooManyExpansions, {});
                warnedExpansions_ = true;
            } else {
                expansions.push_back({c, first_, second_});
            }
            return;
        case State::Inequality:
            // The left side here may be any character below 128 that reaches the text, such as a
            // digit, where the other two kinds insist on a letter.
            if (!oneHigh || first_ >= 128) {
                message(kStrSrtInvalidInequality, {std::int64_t{line_}});
                state_ = State::Comment;
            } else if (inequalities.size() >= kRulesPerKind) {
                if (!warnedInequalities_) message(kStrSrtTooManyInequalities, {});
                warnedInequalities_ = true;
            } else {
                inequalities.push_back({c, first_, 0});
            }
            return;
        default: return;
        }
    }

    void applySetting() {
        SortOrderSettings& s = out_.settings;
        const char* name = kKeywords[static_cast<std::size_t>(keyword_)];
        // CASE and SORTCASE share one count: they exclude each other.
        const int seenAs = keyword_ == kSortCase ? kCase : keyword_;
        // Counted before the value is looked at, so a setting with a bad value has used its turn
        // and a later line for it is reported as a repeat. COMPARECASE has its own count and may
        // appear beside CASE.
        if (seen_[static_cast<std::size_t>(seenAs)]++ > 0) {
            message(kStrSrtMultipleSettings, {std::string_view(name)});
            return;
        }
        // Writes the target only for a word it knows, so a bad value leaves the default standing.
        auto choose = [&](const char* zero, const char* one, const char* alsoZero, int& target) {
            if (codepage::equalNoCase(text_, one))
                target = 1;
            else if (codepage::equalNoCase(text_, zero) || (alsoZero && codepage::equalNoCase(text_, alsoZero)))
                target = 0;
            else {
                message(kStrSrtInvalidSettingFor, {std::string_view(name), std::string_view(text_)});
                return false;
            }
            return true;
        };
        int value = 0;
        switch (keyword_) {
        case kComparisons: choose("APPROXIMATE", "IDENTICAL", nullptr, s.identicalComparisons); break;
        case kCase:
            // One word sets two fields, hence the detour through value. Statements apply in file
            // order: CASE=COMBINED followed by COMPARECASE=DISTINCT leaves 0 for comparing and 1
            // for sorting, while the reverse order leaves 1 for both.
            if (choose("DISTINCT", "COMBINED", nullptr, value)) s.compareCaseCombined = s.sortCaseCombined = value;
            break;
        case kCompareCase: choose("DISTINCT", "COMBINED", nullptr, s.compareCaseCombined); break;
        case kSortCase: choose("DISTINCT", "COMBINED", nullptr, s.sortCaseCombined); break;
        case kIndexCase: choose("DISTINCT", "COMBINED", nullptr, s.indexCaseCombined); break;
        case kIndexSrt: choose("IGNORESRT", "USESRT", nullptr, s.indexUsesSortOrder); break;
        case kIndexComp: choose("OEM", "WINDOWS", nullptr, s.indexCompareWindows); break;
        case kDbChars: choose("OEM", "ANSI", "IBMPC", s.dbCharsAnsi); break;
        case kSrtChars: choose("OEM", "ANSI", "IBMPC", s.srtCharsAnsi); break;
        case kSpaceDot: {
            int n = 0;
            const auto res = std::from_chars(text_.data(), text_.data() + text_.size(), n);
            // The number must take up the whole text: 183 passes, 183x stops short of the end and
            // fails, and 32 and 256 are out of range.
            if (text_.empty() || res.ec != std::errc() || res.ptr != text_.data() + text_.size() || n < 33 || n > 255)
                message(kStrSrtInvalidSettingFor, {std::string_view(name), std::string_view(text_)});
            else
                s.spaceDotChar = n;
            break;
        }
        default: break;
        }
    }

    // Applies the pending statement at a line end, ';' or the file's end.
    void apply() {
        switch (state_) {
        case State::Start:
            // One or two characters without a sign are neither a rule nor a keyword. A blank line
            // has no text and passes silently.
            if (!text_.empty()) message(kStrSrtInvalidSettingLine, {std::string_view(text_), std::int64_t{line_}});
            break;
        case State::KeywordName:
            message(kStrSrtInvalidSettingLine, {std::string_view(text_), std::int64_t{line_}});
            break;
        case State::Equivalence:
        case State::Expansion:
        case State::Inequality: applyRule(); break;
        case State::Setting: applySetting(); break;
        case State::Comment: break;
        }
    }

    bool sql_;
    // Held by reference and written while bytes are fed, so the SortOrder must outlive the reader.
    SortOrder& out_;
    State state_ = State::Start;
    std::string text_;
    unsigned char first_ = 0, second_ = 0;
    Keyword keyword_ = kComparisons;
    int line_ = 1;
    bool lastWasCr_ = false;
    std::array<int, kKeywordCount> seen_{};
    bool warnedExpansions_ = false, warnedEquivalences_ = false, warnedInequalities_ = false;
};

void buildTables(SortOrder& out, const SortOrderReader& reader, int oemCodePage) {
    // Taken from the finished settings, so SRTCHARS governs the rules above it in the file as well
    // as those below.
    const bool convert = !out.settings.srtCharsAnsi;
    auto ansi = [&](unsigned char c) {
        if (!convert) return c;
        char b = static_cast<char>(c);
        codepage::oemToAnsi(oemCodePage, &b, 1);
        return static_cast<unsigned char>(b);
    };
    auto isLower = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
    SortOrderTables& t = out.tables;
    // The NoCase counters count the rules whose left side starts with a lower-case letter, tested
    // on the byte as written, before conversion. Rules for a, A and e give 2.
    for (const Rule& r : reader.expansions) {
        t.expansions.push_back({ansi(r.ch), ansi(r.first), ansi(r.second)});
        if (isLower(r.first)) ++t.expansionsNoCase;
    }
    for (const Rule& r : reader.equivalences) {
        t.secondary.push_back({ansi(r.ch), ansi(r.first)});
        if (isLower(r.first)) ++t.secondaryNoCase;
    }
    for (const Rule& r : reader.inequalities) {
        t.primary.push_back({ansi(r.ch), ansi(r.first)});
        if (isLower(r.first)) ++t.primaryNoCase;
    }
    out.hasRules = !t.expansions.empty() || !t.secondary.empty() || !t.primary.empty();
}

}  // namespace

SortOrder parseSortOrder(std::string_view bytes, bool sqlEdition, int oemCodePage) {
    SortOrder out;
    out.fileFound = true;
    SortOrderReader reader(sqlEdition, out);
    for (unsigned char c : bytes)
        if (!reader.feed(c)) break;
    reader.finish();
    buildTables(out, reader, oemCodePage);
    return out;
}

SortOrder readSortOrderFile(const std::vector<std::string>& folders, bool sqlEdition, int oemCodePage) {
    namespace fs = std::filesystem;
    const std::string name = sqlEdition ? "kqd.srt" : "kzd.srt";
    // A folder that cannot be listed gives an empty walk, and the next one is tried. The first
    // match ends the search, even when that file then cannot be opened or locked.
    for (const auto& folder : folders) {
        std::error_code ec;
        fs::path found;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (codepage::equalNoCase(it->path().filename().string(), name) && it->is_regular_file(ec)) {
                found = it->path();
                break;
            }
        }
        if (found.empty()) continue;
        // Read with other writers refused: a read lock on the whole file for
        // as long as it is read. A file that cannot be opened or is being
        // written counts as absent.
        const int fd = ::open(found.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return SortOrder{};
        // Zeroed fields matter: start 0 with length 0 covers the whole file, and this kind of lock
        // requires a process id of 0. The request does not wait, so a conflicting write lock makes
        // it fail at once. Closing the descriptor lets the lock go.
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            ::close(fd);
            return SortOrder{};
        }
        SortOrder out;
        out.fileFound = true;
        SortOrderReader reader(sqlEdition, out);
        // The reader keeps its state between blocks, so a statement may straddle two of them.
        char block[200];
        bool going = true;
        while (going) {
            const ssize_t got = ::read(fd, block, sizeof block);
            // A read interrupted by a signal is repeated; otherwise it would pass for the end of
            // the file.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            for (ssize_t i = 0; i < got && going; ++i) going = reader.feed(static_cast<unsigned char>(block[i]));
        }
        ::close(fd);
        reader.finish();
        buildTables(out, reader, oemCodePage);
        return out;
    }
    return SortOrder{};
}

void installSortOrder(const SortOrder& order) {
    const SortOrderSettings& s = order.settings;
    // Without rules, whatever tables are already installed stay in place.
    if (order.hasRules) installSortOrderTables(order.tables);
    comparisonSettings().caseInsensitive = s.compareCaseCombined != 0;
    comparisonSettings().nameCaseInsensitive = s.sortCaseCombined != 0;
    if (s.indexUsesSortOrder)
        setKeyCompare(KeyCompare::SortOrder);
    else if (s.indexCompareWindows)
        setKeyCompare(KeyCompare::Windows);
    else
        setKeyCompare(KeyCompare::Bytes);
}

void applySortOrder(const SortOrder& order, CKzComposite& model) {
    const SortOrderSettings& s = order.settings;
    model.compare.identicalComparisons = s.identicalComparisons;
    model.compare.caseCombined = s.compareCaseCombined;
    model.compare.sortCaseCombined = s.sortCaseCombined;
    model.compare.indexCaseCombined = s.indexCaseCombined;
    model.compare.indexUsesSortOrder = s.indexUsesSortOrder;
    model.compare.indexCompareWindows = s.indexCompareWindows;
    model.compare.dbCharsAnsi = s.dbCharsAnsi;
    model.compare.spaceDotChar = s.spaceDotChar;
    // srtCharsAnsi is not handed to the model, since it was used up when the tables were built.
    installSortOrder(order);
}

}  // namespace kz
