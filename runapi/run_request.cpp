#include "runapi/run_request.h"

#include <algorithm>

#include "platform/codepage/codepage.h"
#include "sql/connect_string.h"

namespace kz::runapi {

namespace {

// A control-key line must fit the conversation page with its zero byte.
constexpr std::size_t kLineMax = 4000;
// The longest data source name the SQL viewer takes.
constexpr std::size_t kDataSourceMax = 32;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

std::optional<std::vector<std::string>> controlKeyLines(const RunRequest& r, const SavedSettings& saved,
                                                        std::string* error) {
    std::vector<std::string> lines;
    std::string why;
    auto add = [&](const std::string& name, const std::string& value) {
        if (!why.empty()) return;
        if (hasLineBreak(value) || name.size() + 1 + value.size() > kLineMax) {
            why = "the value of " + name + " is too long or holds a line break";
            return;
        }
        lines.push_back(name + "=" + value);
    };
    auto flag = [](bool on) { return std::string(on ? "T" : "F"); };
    auto number = [&](const char* name, const std::optional<int>& n) {
        if (!n) return;
        if (*n < 0) {
            if (why.empty()) why = std::string("a negative number for ") + name;
            return;
        }
        add(name, std::to_string(*n));
    };

    if (!r.library.empty()) add("RI_LIBRARY", r.library);
    add("RI_REPORT", r.report);
    if (r.displayStatus) add("RI_STATUS", flag(*r.displayStatus));
    if (r.displayErrors) add("RI_DISPERR", flag(*r.displayErrors));
    if (r.masterTable) add("RI_MASTER", *r.masterTable);

    // The query usage.
    const char* queryKey = r.sqlEdition ? "RI_INCLUDE" : "RI_QUERY";
    // A blank (or zero) usage leaves the report's own.
    auto given = [](const std::optional<char>& usage) { return usage && *usage != ' ' && *usage != 0; };
    if (given(r.filterUsage)) {
        const char u = upper(*r.filterUsage);
        if (std::string_view("SEOCI?").find(u) == std::string_view::npos) {
            why = std::string("the filter usage ") + u + " is none of S, E, O, C, I and ?";
        } else if (u == 'C') {
            // The saved query and the run's filter together, both whole:
            // the filter alone when the report has no query, the query
            // alone without a filter. A query that cannot be written as a
            // filter refuses the run rather than drop it.
            const std::string own = r.filter.value_or(std::string());
            if (own.empty()) {
                add(queryKey, "S");
            } else if (!saved.hasQuery) {
                add(queryKey, "O");
                add("RI_FILTER", own);
            } else if (!saved.queryFilterError.empty()) {
                why = saved.queryFilterError;
            } else {
                add(queryKey, "O");
                add("RI_FILTER", "(" + own + ") .AND. (" + saved.queryFilter + ")");
            }
        } else {
            add(queryKey, std::string(1, u));
            if (u == 'O' && r.filter) add("RI_FILTER", *r.filter);
        }
    }

    if (given(r.scopeUsage)) {
        const char u = upper(*r.scopeUsage);
        if (std::string_view("SEO?").find(u) == std::string_view::npos)
            why = std::string("the scope usage ") + u + " is none of S, E, O and ?";
        add("RI_SCOPE", std::string(1, u));
    }
    // The scope bounds keep their blanks: the viewer reads them as typed.
    if (r.lowScope) add("RI_LOSCOPE", *r.lowScope);
    if (r.highScope) add("RI_HISCOPE", *r.highScope);
    if (r.indexFile) {
        std::string v = *r.indexFile;
        const std::string tag = r.indexTag.value_or(std::string());
        if (v.find(',') != std::string::npos || tag.find(',') != std::string::npos)
            why = "an index file or tag holds a comma";
        if (r.indexKeyType != 0) v += std::string(",") + upper(r.indexKeyType);
        if (!tag.empty()) v += (r.indexKeyType != 0 ? "," : ",,") + tag;
        add("RI_MINDEX", v);
    }
    for (const auto& [n, rel] : r.relations) {
        if (n < 1 || n > 99) {
            why = "a relation number outside 1 to 99";
            break;
        }
        if (rel.alias.empty() || rel.alias.find('=') != std::string::npos || rel.file.find(',') != std::string::npos ||
            rel.index.find(',') != std::string::npos) {
            why = "relation " + std::to_string(n) + " has no alias, or a name with '=' or ','";
            break;
        }
        std::string v = rel.alias + "=" + rel.file;
        if (!r.sqlEdition && (!rel.index.empty() || !rel.tag.empty())) v += "," + rel.index;
        if (!r.sqlEdition && !rel.tag.empty()) v += "," + rel.tag;
        add("RI_ALIAS" + std::to_string(n), v);
    }

    if (r.destination) add("RI_PRINTER", *r.destination);
    if (r.printer) add("RI_WPTR", *r.printer);
    if (r.outputFile) add("RI_OUTFILE", *r.outputFile);
    if (r.title) add("RI_WTITLE", *r.title);
    number("RI_BEGPAGE", r.beginPage);
    number("RI_ENDPAGE", r.endPage);
    number("RI_COPIES", r.copies);

    // The data source and the logon go to the viewer on the page, never on
    // its command line.
    if (r.sqlEdition && !r.dataSource.empty() &&
        (r.dataSource.size() > kDataSourceMax || r.dataSource.find("|||") != std::string::npos))
        why = "the data source name \"" + r.dataSource + "\" is not allowed";
    if (r.sqlEdition && (!r.dataSource.empty() || !r.user.empty() || !r.password.empty())) {
        sql::ConnectPairs logon;
        if (!r.user.empty()) logon.emplace_back("UID", r.user);
        if (!r.password.empty()) logon.emplace_back("PWD", r.password);
        add("RI_DSOURCE", r.dataSource + (logon.empty() ? "" : "|||" + sql::joinConnectString(logon)));
    }

    // The report's parameters: a name that is a control key, or that
    // would end the name early, could change the run in other ways.
    for (const auto& [name, value] : r.parameters) {
        const std::size_t first = name.find_first_not_of(" \t\v");
        const std::string_view bare =
            first == std::string::npos ? std::string_view() : std::string_view(name).substr(first);
        if (bare.empty() || name.find_first_of("=;") != std::string::npos || hasLineBreak(name) ||
            codepage::equalNoCase(bare.substr(0, std::min<std::size_t>(3, bare.size())), "RI_")) {
            why = "the parameter name \"" + name + "\" is not allowed";
            break;
        }
        add(name, value);
    }
    if (!why.empty()) {
        if (error) *error = why;
        return std::nullopt;
    }
    return lines;
}

}  // namespace kz::runapi
