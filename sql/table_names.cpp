// Table names as statements write them, by the data source's rules.
#include "sql/table_names.h"

#include <algorithm>
#include <vector>

namespace kz::sql {

namespace {

// An empty tail gives false, so a connection without a quote character skips the quote handling in
// statementTableName.
bool endsWith(const std::string& s, const std::string& tail) {
    return !tail.empty() && s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// The data source's own rule runs first, then the dot rules, which apply to every kind that gets
// that far.
std::string statementTableName(const std::string& stored, DbmsKind kind, const std::string& masterName,
                               const std::string& quote, bool useFileExt) {
    std::string name = stored;
    if (kind == DbmsKind::SqlServer) {
        // Only a table of the master table's database loses its database
        // part: the connection is in that database.
        const std::size_t dot = masterName.find('.');
        // The dot is part of the comparison, so with master "sales.dbo.orders" the name
        // "sales2.dbo.items" does not match and is returned whole.
        if (dot == std::string::npos || name.compare(0, dot + 1, masterName, 0, dot + 1) != 0) return name;
    } else if (kind == DbmsKind::Btrieve && endsWith(name, quote)) {
        const std::size_t first = name.find(quote);
        // With '"' as quote, 'c:\data\"items"' becomes '"c:\data\items"'.
        if (first != 0) name = quote + name.substr(0, first) + name.substr(first + quote.size());
    }
    const std::size_t first = name.find('.');
    if (first == std::string::npos) return name;
    // A single dot is taken to start an extension, which stays. With more, the part before the
    // first goes: "sales.dbo.items" gives "dbo.items".
    if (useFileExt) return first == name.rfind('.') ? name : name.substr(first + 1);
    // Must be looked up before the erase, which cuts off the closing quote together with the
    // extension.
    const bool quoted = endsWith(name, quote);
    name.erase(name.rfind('.'));
    if (quoted) name += quote;
    return name;
}

std::optional<std::string> btrieveTableNameClause(const std::string& stored, const std::string& quote) {
    static const std::string kClause = "(TABLENAME='";
    const std::size_t at = stored.find(kClause);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + kClause.size();
    const std::size_t end = stored.find('\'', start);
    if (end == std::string::npos) return std::nullopt;
    const std::string table = stored.substr(start, end - start);
    // With the clause at the very start, at - 1 would wrap round and search the whole name, so
    // that case has no directory.
    const std::size_t dirEnd = at == 0 ? std::string::npos : stored.find_last_of("\\:", at - 1);
    const std::string directory = dirEnd == std::string::npos ? std::string() : stored.substr(0, dirEnd + 1);
    return directory + quoteIdentifier(table, quote);
}

// True means the text really changed; a name already in that database gives false. "db.dbo.t" with
// "sales" becomes "sales.dbo.t".
bool applyDefaultDatabase(std::string& name, const std::string& qualifier) {
    if (qualifier.empty() || std::count(name.begin(), name.end(), '.') < 2) return false;
    const std::string changed = qualifier + name.substr(name.find('.'));
    if (changed == name) return false;
    name = changed;
    return true;
}

std::string requoteIdentifier(const std::string& name, char stored, const std::string& quote) {
    if (stored == 0 || name.size() < 2 || name.back() != stored) return name;
    // Starts one before the closing quote so as not to find that one; the size test above keeps
    // the subtraction from wrapping.
    const std::size_t open = name.rfind(stored, name.size() - 2);
    if (open == std::string::npos) return name;
    return name.substr(0, open) + quote + name.substr(open + 1, name.size() - open - 2) + quote;
}

QualifiedTableName splitTableName(const std::string& name) {
    // The dots outside quotes part the name.
    std::vector<std::string> parts(1);
    // Holds the quote character now open, or 0. Only the same character closes it, so '"a.b".t'
    // has owner "a.b" and table "t".
    char open = 0;
    for (const char c : name) {
        if (open) {
            if (c == open) open = 0;
        } else if (c == '"' || c == '`') {
            open = c;
        } else if (c == '.') {
            parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    for (std::string& part : parts) {
        std::erase(part, '"');
        std::erase(part, '`');
    }
    QualifiedTableName out;
    out.table = parts.back();
    // Only the last two parts are kept; a database part before them is dropped.
    if (parts.size() > 1) out.owner = parts[parts.size() - 2];
    return out;
}

std::string tableAliasBase(const std::string& name, bool qualified) {
    // Tested first, because the dots of a file path do not part owner and table.
    if (name.find_first_of("/\\") != std::string::npos) return name;
    if (qualified) return splitTableName(name).table;
    std::string part = name;
    std::erase(part, '"');
    std::erase(part, '`');
    return part;
}

}  // namespace kz::sql
