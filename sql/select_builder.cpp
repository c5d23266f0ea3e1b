// Building the report's SELECT statement. Every column name goes through
// one quoting routine; what the data source cannot do (a sort it cannot
// express, a filter it cannot take) is left to the report engine.
#include "sql/select_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "sql/table_names.h"

namespace kz::sql {

namespace {

// Turns a request of tables, links, columns, sort keys and filter into one statement, fitted to
// what the connection says it can do. BuildJoinOrder first settles the order of the tables;
// Builder then appends the select list, FROM, WHERE and ORDER BY to one string, in that order,
// because later clauses depend on what earlier ones recorded. Names pass through tableName,
// qualifier and columnExpr, so an alias declared in FROM is the one the columns use. Filters and
// calculations arrive with column markers, which withColumns replaces.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool sameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

// In these styles an outer join is written as an {oj ...} group in FROM. Style 1 writes "*=" and
// style 2 "(+)" in WHERE instead.
bool usesOdbcEscape(int style) { return style >= 3 && style <= 6; }

// Good for one statement: out_, firstCondition_ and leadingKeys_ pile up as the clauses are
// written and are not reset. It keeps references to the request and the connection, so both must
// outlive it.
class Builder {
public:
    Builder(const SelectRequest& r, const BuilderConnection& c) : r_(r), c_(c) {}

    SelectStatement build() {
        SelectStatement s;
        if (r_.tables.empty() || r_.tables[0].name.empty()) return s;
        if (!r_.userSql.empty()) {
            // A user statement runs as written; its rows pass the query here.
            std::string text = r_.userSql;
            if (r_.mode == BuildMode::Listing) text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
            s.text = std::move(text);
            s.joinOrder = {0};
            // The layout of a user statement is not parsed: the used columns of table 0, in their
            // request order, are taken as its result columns.
            for (std::size_t i = 0; i < r_.columns.size(); ++i)
                if (r_.columns[i].table == 0 && r_.columns[i].used) s.selectedColumns.push_back(static_cast<int>(i));
            s.filterLocally = true;
            return s;
        }
        order_ = BuildJoinOrder(r_, c_);
        // position_ is the inverse of order_: an order of {2, 0, 1} gives positions {1, 2, 0}.
        // appendJoinConditions needs it to decide which side of a condition comes first, so it
        // must be filled before any clause is written.
        position_.assign(r_.tables.size(), -1);
        for (std::size_t i = 0; i < order_.size(); ++i)
            position_[static_cast<std::size_t>(order_[i])] = static_cast<int>(i);
        // The select list goes first because it fills leadingKeys_, by which appendOrderBy knows
        // the keys it can name by number.
        appendSelectList(s);
        appendFromClause();
        appendWhereClause(s);
        appendOrderBy();
        s.text = std::move(out_);
        s.leadingSortExpressions = leading_;
        s.joinOrder = order_;
        return s;
    }

    // TestCalculationSql's statement: the expression selected from the
    // tables in join order (no outer-join groups), no rows asked for.
    std::string calculationProbe(const std::string& expression) {
        if (r_.tables.empty() || r_.tables[0].name.empty()) return {};
        order_ = BuildJoinOrder(r_, c_);
        out_ = "select " + withColumns(expression) + " from ";
        for (std::size_t i = 0; i < order_.size(); ++i) {
            const int t = order_[i];
            const char separator = i + 1 < order_.size() ? ',' : ' ';
            // The alias is written even where it equals the table name, and the stored alias is
            // taken without asking usesAlias, which would agree, since this same flag makes it
            // true for a table with an alias.
            if (c_.alwaysUseTableAlias) {
                const std::string alias =
                    table(t).alias.empty() ? tableName(t) : quoteIdentifier(table(t).alias, c_.quote);
                out_ += tableName(t) + " " + alias + separator;
            } else {
                out_ += tableName(t) + aliasPart(t) + separator + ' ';
            }
        }
        if (c_.addWhereFalse) out_ += " where 1 = 2";
        return std::move(out_);
    }

    // Works on a fresh Builder: replacing markers needs neither the join order nor any clause
    // written before.
    std::string expression(const std::string& text) const { return withColumns(text); }

private:
    const SelectRequest& r_;
    const BuilderConnection& c_;
    std::string out_;
    std::vector<int> order_;
    std::vector<int> position_;
    int leading_ = 0;
    std::vector<int> leadingKeys_;  // sort keys written into the select list, by key
    bool firstCondition_ = true;
    bool filterLocally_ = false;

    bool display() const { return r_.mode == BuildMode::Listing || r_.mode == BuildMode::Display; }
    void lineBreak() {
        if (r_.mode == BuildMode::Listing) out_ += '\n';
        if (r_.mode == BuildMode::Display) out_ += "\r\n";
    }
    bool multiTable() const { return r_.tables.size() > 1; }
    const BuilderColumn& column(int i) const { return r_.columns[static_cast<std::size_t>(i)]; }
    const BuilderTable& table(int i) const { return r_.tables[static_cast<std::size_t>(i)]; }

    // FormatTableName without the base-name flag (quoted part by part).
    std::string tableName(int t, bool baseName = false) const {
        const BuilderTable& tb = table(t);
        std::string name = tb.name;
        // With baseName the result is bare and unquoted, for qualifiers and comparisons:
        // "C:\data\orders.dbf" and "dbo.orders" both give "orders". Without it the result is the
        // name as FROM writes it.
        const bool fileBased = tb.fileBased || c_.kind == DbmsKind::Paradox || c_.kind == DbmsKind::Dbase;
        if (fileBased) {
            // A file's name is quoted whole: quotes the stored name holds
            // around its parts (Btrieve's) go first.
            if (!c_.quote.empty())
                for (std::size_t q = name.find(c_.quote); q != std::string::npos; q = name.find(c_.quote, q))
                    name.erase(q, c_.quote.size());
            if (baseName) {
                const std::size_t slash = name.find_last_of("\\/");
                if (slash != std::string::npos) name.erase(0, slash + 1);
                const std::size_t dot = name.rfind('.');
                if (dot != std::string::npos) name.erase(dot);
                return name;
            }
            if (!c_.useFileExt) {
                const std::size_t dot = name.rfind('.');
                const std::size_t slash = name.find_last_of("\\/");
                // Only a dot after the last slash starts an extension; in "C:\my.dir\orders" the
                // dot belongs to the folder and stays.
                if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
            }
            return c_.quote.empty() ? name : quoteIdentifier(name, c_.quote);
        }
        if (baseName) {
            const std::size_t dot = name.rfind('.');
            return dot == std::string::npos ? name : name.substr(dot + 1);
        }
        return quoteTableName(statementTableName(name, c_.kind, table(0).name, c_.quote, c_.useFileExt), c_.quote);
    }
    // A name holding a path, an owner or quotes differs from its bare base name, so the table goes
    // by its alias where it has one.
    bool needsAlias(int t) const {
        const std::string n = table(t).name;
        if (n.find_first_of(".:\\") != std::string::npos) return true;
        return !c_.quote.empty() && n.find(c_.quote) != std::string::npos;
    }
    // "a.orders" and "b.orders" would both qualify their columns as "orders", leaving the data
    // source unable to tell them apart; case is ignored in the comparison.
    bool baseNameRepeats(int t) const {
        const std::string base = tableName(t, true);
        for (int i = 0; i < static_cast<int>(r_.tables.size()); ++i)
            if (i != t && sameNoCase(tableName(i, true), base)) return true;
        return false;
    }
    // The one decision shared by qualifier and aliasPart. If they decided separately, columns
    // could be qualified by an alias that FROM never declared. A table with an empty alias goes by
    // its base name.
    bool usesAlias(int t) const {
        return !table(t).alias.empty() && (baseNameRepeats(t) || needsAlias(t) || c_.alwaysUseTableAlias);
    }
    std::string qualifier(int t) const {
        const std::string q = usesAlias(t) ? table(t).alias : tableName(t, true);
        return quoteIdentifier(q, c_.quote);
    }
    std::string aliasPart(int t) const {
        // In the identifiers' case, as the columns qualified by it are.
        return usesAlias(t) ? " " + caseMode(quoteIdentifier(table(t).alias, c_.quote)) : std::string();
    }
    // Case 2 lowers and case 3 raises the letters; any other value leaves the name as it is.
    std::string caseMode(std::string s) const {
        if (c_.identifierCase == 2)
            for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (c_.identifierCase == 3)
            for (char& ch : s) ch = upper(ch);
        return s;
    }
    // QuoteColumnName: a column's expression, qualified by its table when asked.
    std::string columnExpr(int i, bool qualified) const {
        const BuilderColumn& col = column(i);
        // A calculation's text ignores the qualified flag and returns before caseMode, so literals
        // in it keep their case. Its markers lead back here through withColumns, so a calculation
        // must not refer to itself, directly or through another, or the two would call each other
        // without end.
        if (col.calculation && !col.sqlText.empty()) return col.sqlExpression ? col.sqlText : withColumns(col.sqlText);
        std::string s;
        if (qualified && col.table >= 0)
            s = qualifier(col.table) + "." + quoteIdentifier(col.name, c_.quote);
        else if (col.sqlExpression)
            s = col.sqlText;
        else
            s = quoteIdentifier(col.name, c_.quote);
        return caseMode(s);
    }
    bool folds() const { return !c_.foldPrefix.empty() || !c_.foldSuffix.empty(); }
    // A translated filter names its columns by markers ("\x01" index
    // "\x02"): each becomes the column qualified by its table.
    std::string withColumns(const std::string& text) const {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // "\x01" "3" "\x02" becomes column 3's expression. A "\x01" with no "\x02" after it is
            // copied like any other character, and a marker whose index is outside the columns
            // leaves nothing behind.
            const std::size_t end = text[i] == '\x01' ? text.find('\x02', i) : std::string::npos;
            if (end == std::string::npos) {
                out += text[i];
                continue;
            }
            const int index = std::atoi(text.substr(i + 1, end - i - 1).c_str());
            if (index >= 0 && static_cast<std::size_t>(index) < r_.columns.size()) {
                // A calculation's text stands in brackets, whatever it holds.
                const BuilderColumn& col = column(index);
                // Without the brackets a calculation "a + b" used in "marker * 2" would be read as
                // a + (b * 2).
                const bool bracket = col.calculation && !col.sqlText.empty();
                out += bracket ? "(" + columnExpr(index, true) + ")" : columnExpr(index, true);
            }
            i = end;
        }
        return out;
    }

    // The first item follows two blanks and later ones a comma and a blank, so two columns give
    // "select  a, b". A listing has just broken the line, so its first item starts at the margin.
    void item(bool& first, const std::string& text) {
        if (first && r_.mode == BuildMode::Listing)
            out_ += text;
        else
            (out_ += first ? ' ' : ',') += ' ' + text;
        first = false;
    }

    void appendSelectList(SelectStatement& s) {
        out_ += "select";
        lineBreak();
        bool first = true;
        const bool multi = multiTable() || c_.alwaysQualifyColList;
        // Sort expressions lead when ORDER BY cannot take expressions.
        if (!c_.expressionsInOrderBy) {
            for (std::size_t k = 0; k < r_.sortKeys.size(); ++k) {
                const int ci = r_.sortKeys[k].column;
                if (ci < 0 || ci >= static_cast<int>(r_.columns.size())) continue;
                const BuilderColumn& col = column(ci);
                const bool folded = r_.sortIgnoresCase && folds() && col.character;
                const bool expression = (col.calculation && !col.sqlText.empty()) || col.sqlExpression;
                if (folded && !col.calculation) {
                    const std::string text = c_.foldPrefix + columnExpr(ci, col.table >= 0) + c_.foldSuffix;
                    (out_ += first ? ' ' : ',') += text;
                    first = false;
                } else if (expression) {
                    item(first, folded ? c_.foldPrefix + columnExpr(ci, false) + c_.foldSuffix : columnExpr(ci, false));
                } else {
                    // A plain column that is not folded can be named in ORDER BY itself, so it
                    // takes no leading place.
                    continue;
                }
                ++leading_;
                leadingKeys_.push_back(static_cast<int>(k));
            }
        }
        // Columns follow the join order, table by table. selectedColumns grows in step with the
        // text, so its entry j describes the result column j places after the leading sort
        // expressions.
        for (int t : order_) {
            for (std::size_t i = 0; i < r_.columns.size(); ++i) {
                const BuilderColumn& col = r_.columns[i];
                if (col.table != t || !col.used || col.duplicate || col.calculation) continue;
                item(first, columnExpr(static_cast<int>(i), multi));
                s.selectedColumns.push_back(static_cast<int>(i));
            }
        }
        for (std::size_t i = 0; i < r_.columns.size(); ++i) {
            const BuilderColumn& col = r_.columns[i];
            if (!col.used || col.duplicate || col.table >= 0) continue;
            // SQL expressions are always fetched here; a calculation is fetched only when
            // alwaysEngineEval is set and it has an SQL text.
            if (!col.sqlExpression && !(c_.alwaysEngineEval && col.calculation && !col.sqlText.empty())) continue;
            item(first, columnExpr(static_cast<int>(i), false));
            s.selectedColumns.push_back(static_cast<int>(i));
        }
        // A leading sort expression has also cleared first, so this applies only when the list is
        // truly empty.
        if (first) {
            // Nothing is used: the master table's first column keeps the
            // statement valid.
            for (std::size_t i = 0; i < r_.columns.size(); ++i) {
                if (r_.columns[i].table != 0) continue;
                out_ += ' ' + columnExpr(static_cast<int>(i), multi);
                s.selectedColumns.push_back(static_cast<int>(i));
                break;
            }
        }
        lineBreak();
    }

    JoinKind joinOf(int t) const { return table(t).join; }
    bool isOuter(int t) const { return joinOf(t) == JoinKind::LeftOuter || joinOf(t) == JoinKind::RightOuter; }

    // Writes one comparison per usable pair, each with a blank on both sides, so that "and" can be
    // set between them without more spacing. The caller has already written "where", "and" or
    // "on".
    void appendJoinConditions(int t, const std::string& op) {
        const BuilderTable& tb = table(t);
        bool firstPair = true;
        for (const JoinPair& p : tb.pairs) {
            if (p.parent < 0 || p.own < 0) continue;
            if (!firstPair) out_ += "and";
            firstPair = false;
            const BuilderColumn& own = column(p.own);
            // Both sides are folded or neither is, and the own column decides. For NetWareSql no
            // folding is done here.
            const bool fold = own.character && c_.kind != DbmsKind::NetWareSql && folds() && r_.compareIgnoresCase;
            const std::string pre = fold ? c_.foldPrefix : std::string(), post = fold ? c_.foldSuffix : std::string();
            const int parentTable = column(p.parent).table;
            // "(+)" marks the side whose rows may be missing: the own column in a left outer join,
            // the parent's in a right one. It goes inside the folding template, directly behind
            // the column.
            const std::string plus = "(+)";
            std::string a = pre + columnExpr(p.parent, parentTable >= 0) +
                            (c_.outerJoinStyle == 2 && tb.join == JoinKind::RightOuter ? plus : "") + post;
            std::string b = pre + columnExpr(p.own, true) +
                            (c_.outerJoinStyle == 2 && tb.join == JoinKind::LeftOuter ? plus : "") + post;
            // The table placed earlier in the join order stands on the left. This matters for
            // "*=", which keeps all rows of its left side: BuildJoinOrder puts the table of a
            // right outer join before its parent, so its own column comes out left.
            bool ownFirst = parentTable >= 0 &&
                            position_[static_cast<std::size_t>(t)] < position_[static_cast<std::size_t>(parentTable)];
            // In an {oj} group a right outer join is written as a left one with the tables
            // swapped. The own table comes later in the order but first in the group, so the test
            // is turned round to match.
            if (usesOdbcEscape(c_.outerJoinStyle) && tb.join == JoinKind::RightOuter) ownFirst = !ownFirst;
            if (parentTable < 0) ownFirst = false;
            out_ += ' ' + (ownFirst ? b : a) + op + (ownFirst ? a : b) + ' ';
        }
    }

    void appendFromClause() {
        out_ += r_.mode == BuildMode::Listing ? "from " : " from ";
        lineBreak();
        for (std::size_t i = 0; i < order_.size(); ++i) {
            const int t = order_[i];
            // Pairs this table with the next one when that is outer-joined. It relies on
            // BuildJoinOrder having put an outer-joined table directly behind its parent.
            const bool groupNext = usesOdbcEscape(c_.outerJoinStyle) && i + 1 < order_.size() && isOuter(order_[i + 1]);
            if (groupNext) {
                const int n = order_[i + 1];
                const bool right = joinOf(n) == JoinKind::RightOuter;
                // With orders as parent and a left-joined customers this gives "{oj orders  left
                // outer join customers on orders.id = customers.id }"; for a right join the two
                // tables change places.
                const int left = right ? n : t, other = right ? t : n;
                out_ += "{oj " + tableName(left) + aliasPart(left) + "  ";
                out_ += "left outer join " + tableName(other) + aliasPart(other) + " on";
                appendJoinConditions(n, " = ");
                out_ += '}';
                out_ += i + 2 < order_.size() ? ',' : ' ';
                // The group has consumed two tables, so the second must not be listed again.
                ++i;
                continue;
            }
            out_ += tableName(t) + aliasPart(t) + (i + 1 < order_.size() ? ',' : ' ') + ' ';
        }
        lineBreak();
    }

    // Each call counts as a condition written, so call it only when one follows; the first gets
    // "where" and later ones "and".
    const char* opening() {
        const bool was = firstCondition_;
        firstCondition_ = false;
        return was ? "where" : "and";
    }

    void appendWhereClause(SelectStatement& s) {
        // Numbers the subquery aliases, so that two approximate links in one statement do not
        // share a name.
        char letter = '1';
        for (std::size_t i = 0; i < order_.size(); ++i) {
            const int t = order_[i];
            // Table 0 is where the links start from, and a table without a usable first pair has
            // nothing to compare.
            if (t == 0 || table(t).pairs.empty() || table(t).pairs[0].own < 0) continue;
            if (isOuter(t) && usesOdbcEscape(c_.outerJoinStyle)) continue;  // inside its {oj} group
            const BuilderTable& tb = table(t);
            // An approximate link joins to the nearest existing value, using the first pair only.
            // With own values 10, 20, 30 and a parent value of 25, ApproximateLow takes the max of
            // those <= 25, which is 20; otherwise it is the min of those >= 25, which is 30.
            if (tb.match != MatchKind::Exact) {
                const JoinPair& p = tb.pairs[0];
                const BuilderColumn& own = column(p.own);
                const bool fold = own.character && c_.kind == DbmsKind::NetWareSql && folds() && r_.compareIgnoresCase;
                const std::string pre = fold ? c_.foldPrefix : std::string(),
                                  post = fold ? c_.foldSuffix : std::string();
                // Left unqualified, so inside the subquery it means the subquery's own copy of the
                // table and not the outer one.
                std::string e = columnExpr(p.own, false);
                if (c_.kind == DbmsKind::SqlServer && own.character) e = "rtrim(" + e + ")";
                const bool low = tb.match == MatchKind::ApproximateLow;
                const std::string sub = std::string("(select ") + (low ? "max" : "min") + "(" + e + ") from " +
                                        tableName(t) + " k_z_s_u_b_" + letter + " where " + pre + "k_z_s_u_b_" +
                                        letter + "." + columnExpr(p.own, false) + post + " " + (low ? "<" : ">") +
                                        "= " + pre + columnExpr(p.parent, column(p.parent).table >= 0) + post + ")";
                out_ += std::string(opening()) + " " + columnExpr(p.own, true) + " = " + sub + " ";
                ++letter;
            } else {
                // Only style 1 shows the outer join in the operator; style 2 keeps "=" and has
                // appendJoinConditions add "(+)".
                const std::string op = c_.outerJoinStyle == 1 && isOuter(t) ? " *= " : " = ";
                out_ += opening();
                if (display()) lineBreak();
                appendJoinConditions(t, op);
            }
            lineBreak();
        }
        if (!r_.additionalCondition.empty()) {
            out_ += opening();
            lineBreak();
            // The brackets keep an "or" inside the condition from loosening the joins before it;
            // the filter below is bracketed for the same reason.
            out_ += "(" + r_.additionalCondition + ") ";
            lineBreak();
        }
        // A probe leaves the filter out, and asks for no rows where the connection allows the
        // false condition.
        if (r_.mode != BuildMode::Probe) {
            if (!r_.filterSql.empty()) {
                out_ += std::string(opening()) + " (" + withColumns(r_.filterSql) + ") ";
                lineBreak();
            }
        } else if (c_.addWhereFalse) {
            out_ += std::string(opening()) + " (1 = 2)";
        }
        s.filterLocally = filterLocally_ || c_.kind == DbmsKind::NetWareSql;
    }

    void appendOrderBy() {
        if (r_.mode == BuildMode::Probe || r_.sortKeys.empty()) return;
        out_ += "order by";
        lineBreak();
        const bool qualify = multiTable() || c_.alwaysQualifySortList;
        bool first = true;
        for (std::size_t k = 0; k < r_.sortKeys.size(); ++k) {
            const SortKey& key = r_.sortKeys[k];
            if (key.column < 0 || key.column >= static_cast<int>(r_.columns.size())) continue;
            // Searched by the key's place in sortKeys, not by its column. With leadingKeys_ of {0,
            // 2}, key 2 is written as "2", the second result column.
            const auto lead = std::find(leadingKeys_.begin(), leadingKeys_.end(), static_cast<int>(k));
            out_ += first ? ' ' : ',';
            first = false;
            if (lead != leadingKeys_.end()) {
                out_ += std::to_string(lead - leadingKeys_.begin() + 1);
            } else {
                const BuilderColumn& col = column(key.column);
                const bool fold = col.character && r_.sortIgnoresCase && folds();
                out_ += ' ' + (fold ? c_.foldPrefix : std::string()) +
                        columnExpr(key.column, qualify && col.table >= 0) + (fold ? c_.foldSuffix : std::string());
            }
            if (key.descending) out_ += " desc";
            // The engine puts blank columns before every value, and a blank
            // result of a calculation (a division by zero, a blank field)
            // after every value.
            const BuilderColumn& col = column(key.column);
            const bool blankHigh = col.calculation && !col.sqlText.empty();
            // Written only where the data source's own placing of nulls differs. A plain column
            // wants blanks low: "nulls first" ascending, "nulls last" descending. A calculation
            // wants them high, which turns both round.
            if (blankHigh != c_.nullsSortHigh) out_ += key.descending == blankHigh ? " nulls first" : " nulls last";
        }
        lineBreak();
    }
};

}  // namespace

// A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
// The quote may be longer than one character; an empty one means the data source has none, and the
// name stays bare.
std::string quoteIdentifier(const std::string& name, const std::string& quote) {
    if (quote.empty()) return name;
    std::string out = quote;
    for (std::size_t i = 0; i < name.size();) {
        if (name.compare(i, quote.size(), quote) == 0) {
            out += quote;
            out += quote;
            i += quote.size();
        } else {
            out += name[i++];
        }
    }
    out += quote;
    return out;
}

// Quotes each dotted part by itself: dbo.orders becomes "dbo"."orders". A part already in quotes
// is copied unchanged, dots included, so "a.b".c becomes "a.b"."c".
std::string quoteTableName(const std::string& name, const std::string& quote) {
    if (quote.empty()) return name;
    std::string out;
    std::size_t i = 0;
    // The end itself is still visited, so a name that ends in a dot gets an empty quoted part
    // after it.
    while (i <= name.size()) {
        std::string part;
        if (name.compare(i, quote.size(), quote) == 0) {
            // A part already quoted: up to its closing quote (doubled quotes inside).
            std::size_t j = i + quote.size();
            for (;;) {
                const std::size_t q = name.find(quote, j);
                // No closing quote: the rest of the name is taken as this part and copied as it
                // stands.
                if (q == std::string::npos) {
                    j = name.size();
                    break;
                }
                // A doubled quote is part of the name, so the search goes on behind both.
                if (name.compare(q + quote.size(), quote.size(), quote) == 0) {
                    j = q + 2 * quote.size();
                    continue;
                }
                j = q + quote.size();
                break;
            }
            part = name.substr(i, j - i);
            if (j < name.size() && name[j] != '.') {
                // Something after the closing quote: not a quoted part after all.
                const std::size_t dot = name.find('.', j);
                // The whole stretch up to the next dot is quoted afresh, its own quotes doubled:
                // "a"b turns into """a""b".
                part = quoteIdentifier(name.substr(i, (dot == std::string::npos ? name.size() : dot) - i), quote);
                j = dot == std::string::npos ? name.size() : dot;
            }
            i = j;
        } else {
            const std::size_t dot = name.find('.', i);
            const std::size_t end = dot == std::string::npos ? name.size() : dot;
            part = quoteIdentifier(name.substr(i, end - i), quote);
            i = end;
        }
        out += part;
        if (i >= name.size()) break;
        out += '.';
        ++i;
    }
    return out;
}

// Orders the tables so that each outer join can be written in the connection's style: dependencies
// are collected first, then tables are placed as soon as nothing they wait for is outstanding.
// Both FROM and the sides of the join conditions follow the result.
std::vector<int> BuildJoinOrder(const SelectRequest& r, const BuilderConnection& c) {
    const int n = static_cast<int>(r.tables.size());
    std::vector<int> order;
    std::vector<bool> visited(static_cast<std::size_t>(n), false);
    auto parentOf = [&](int t) {
        const BuilderTable& tb = r.tables[static_cast<std::size_t>(t)];
        if (tb.pairs.empty() || tb.pairs[0].parent < 0) return -1;
        const int table = r.columns[static_cast<std::size_t>(tb.pairs[0].parent)].table;
        // A parent column that belongs to no table, such as a calculation, counts as belonging to
        // table 0.
        return table < 0 ? 0 : table;
    };
    // (dependent, on) pairs: a table waits for the one it depends on.
    std::vector<std::pair<int, int>> depends;
    bool anyOuter = false;
    for (int t = 1; t < n && depends.size() < 101; ++t) {
        const BuilderTable& tb = r.tables[static_cast<std::size_t>(t)];
        const int parent = parentOf(t);
        if (parent < 0 || (tb.join != JoinKind::LeftOuter && tb.join != JoinKind::RightOuter)) continue;
        anyOuter = true;
        // An {oj} group needs the outer table behind its parent whichever way it joins. In the
        // other styles a right outer join reverses the wait, so its table comes before the parent.
        if (usesOdbcEscape(c.outerJoinStyle) || tb.join == JoinKind::LeftOuter)
            depends.emplace_back(t, parent);
        else
            depends.emplace_back(parent, t);
    }
    // Also pulls in one table waiting for t, directly behind it, since appendFromClause groups
    // neighbours. It stops after one because a group joins just two tables.
    auto place = [&](int t) {
        order.push_back(t);
        visited[static_cast<std::size_t>(t)] = true;
        for (const auto& [dependent, on] : depends) {
            if (on == t && !visited[static_cast<std::size_t>(dependent)]) {
                order.push_back(dependent);
                visited[static_cast<std::size_t>(dependent)] = true;
                break;
            }
        }
    };
    // Inner-joined tables go first so that each can take an outer one along. In these styles only
    // outer-joined tables wait, so place cannot already have added an inner one.
    if (anyOuter && usesOdbcEscape(c.outerJoinStyle))
        for (int t = 0; t < n; ++t)
            if (r.tables[static_cast<std::size_t>(t)].join == JoinKind::Inner) place(t);
    // Repeats until a pass places nothing. With table 1 right-joined to 0 in style 1 or 2, table 0
    // waits, 1 is placed and pulls 0 in, then 2 follows: {1, 0, 2}. Tables that wait for each
    // other are left out of the order, but the loop still ends.
    for (bool placed = true; placed;) {
        placed = false;
        for (int t = 0; t < n; ++t) {
            if (visited[static_cast<std::size_t>(t)]) continue;
            const bool waits = std::any_of(depends.begin(), depends.end(), [&](const auto& d) {
                return d.first == t && !visited[static_cast<std::size_t>(d.second)];
            });
            if (waits) continue;
            place(t);
            placed = true;
        }
    }
    return order;
}

// Each of these entry points makes its own Builder, so no text or condition state carries over
// from one statement to the next.
SelectStatement BuildSelectStatement(const SelectRequest& request, const BuilderConnection& connection) {
    return Builder(request, connection).build();
}

std::string BuildCalculationProbe(const SelectRequest& request, const BuilderConnection& connection,
                                  const std::string& expression) {
    return Builder(request, connection).calculationProbe(expression);
}

// Gives only the expression, its markers replaced by qualified columns as they would stand in the
// full statement.
std::string CalculationSqlWithColumns(const SelectRequest& request, const BuilderConnection& connection,
                                      const std::string& text) {
    return Builder(request, connection).expression(text);
}

}  // namespace kz::sql
