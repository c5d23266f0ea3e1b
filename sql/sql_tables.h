#pragma once
// The SQL edition's table source: the report's tables (a master table and
// the tables joined to it) or the result of a user statement, read through
// one SELECT statement on the session's current connection. Opening a
// table describes its columns into field entries; a pass runs the
// statement for the fields in use and each row becomes the current record
// of every slot at once, since the joins were done by the data source.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/composite.h"
#include "model/table_source.h"
#include "sql/filter_sql.h"
#include "sql/number_column_format.h"
#include "sql/row_store.h"
#include "sql/select_builder.h"
#include "sql/sql_session.h"
#include "sql/table_chooser.h"

namespace kz::sql {

class SqlTables final : public TableSource {
public:
    explicit SqlTables(CKzComposite& model);
    ~SqlTables() override;
    SqlTables(const SqlTables&) = delete;
    SqlTables& operator=(const SqlTables&) = delete;

    // Makes the SQL layer the model's table source and answers it.
    static SqlTables& attach(CKzComposite& model);
    // The SQL layer of a model; null when its tables come from elsewhere.
    static SqlTables* of(const CKzComposite& model);

    SqlSession& session() { return session_; }
    const SqlSession& session() const { return session_; }
    // Who chooses another table when a report's table cannot be opened
    // while it is read (nobody by default).
    void setTableChooser(TableChooser& chooser) { chooser_ = &chooser; }
    TableChooser& tableChooser() const { return *chooser_; }

    // The report reads through a user statement (a report file's text is
    // checked first: one SELECT, or exec when the setting allows it); the
    // next master-table open describes its result. Empty: a table report.
    bool SetUserStatement(const std::string& text, bool fromReportFile, std::string* error);
    const std::string& userStatement() const { return userSql_; }
    // A rewritten statement while the master table is replaced with it:
    // Begin sets the new text (checked as a report file's). The table
    // replacement opens slot 0 under the new text as its name, which
    // describes the new statement; opened under any other name (the old
    // result table's, by a replacement that fails or is cancelled) the
    // slot reads the old statement again, which is the report's once more.
    // Cancel puts the old text back when no open did; End keeps the new.
    bool BeginStatementChange(const std::string& text, std::string* error);
    void CancelStatementChange();
    void EndStatementChange() { statementChange_.reset(); }
    // RI_REPLACE: the parameters' replacements of the next statement.
    void SetReplacements(std::string text) { replacements_ = std::move(text); }
    // RI_WHERE: a condition added to the built statement; refused (false)
    // when it holds a statement separator or a comment outside quotes, or
    // brackets that do not balance (it would leave the ones it is set in).
    bool SetAdditionalCondition(const std::string& text, std::string* error);
    // The report's query as SQL (empty: none) and its sort keys by field.
    void SetFilterSql(std::string text) { filterSql_ = std::move(text); }
    // A run's own filter as SQL (empty: none), added to the run's
    // statement beside the report's query.
    void SetRunFilterSql(std::string text) { runFilterSql_ = std::move(text); }
    void SetSortKeys(std::vector<std::pair<int, bool>> fieldAndDescending) { sort_ = std::move(fieldAndDescending); }
    // SetMaxRows: at most this many rows (0: all), when the data source can
    // limit them.
    void SetMaxRows(std::uint64_t rows) { maxRows_ = rows; }
    std::uint64_t GetMaxRows() const { return maxRows_; }
    // SetJoin: how a related slot joins its parent (pairs of field indexes:
    // parent field, own field).
    void SetJoin(int slot, JoinKind kind, MatchKind match, std::vector<std::pair<int, int>> pairs);
    void RemoveJoin(int slot);
    // A field entry is being deleted: the join pairs follow the entries
    // after it down one place; a pair's field that goes becomes -1.
    void RenumberJoinFields(int deletedIndex);
    // The join SetJoin stored for a related slot (kind None: not joined).
    JoinKind joinKind(int slot) const { return slotInfo(slot).join; }
    MatchKind joinMatch(int slot) const { return slotInfo(slot).match; }
    const std::vector<std::pair<int, int>>& joinPairs(int slot) const { return slotInfo(slot).pairs; }
    // The data source a report names that the run reads instead (the
    // viewer's replacement of data-source names); empty: none.
    void SetDataSourceReplacement(std::string stored, std::string replacement) {
        replacedSource_ = std::move(stored);
        replacementSource_ = std::move(replacement);
    }
    std::string ReplacedDataSource(const std::string& stored) const;
    // The database the run reads in place of the data source's own (the
    // viewer's RI_DB); empty: the data source's.
    void SetDatabaseReplacement(std::string database) { replacementDatabase_ = std::move(database); }
    const std::string& DatabaseReplacement() const { return replacementDatabase_; }
    // A calculation's SQL text (translated from its expression, or the
    // SQL expression of a field that is its SQL text): the statement may
    // sort by it, and selects it when it is such a field or the platform
    // evaluates calculations on the server (AlwaysEngineEval). Empty text
    // forgets it.
    void SetCalculationSql(const FieldEntry& entry, std::string sqlText, bool sqlExpression);
    // The SQL text SetCalculationSql gave an entry; null when none.
    const std::string* CalculationSqlText(const FieldEntry& entry) const {
        const auto found = calculationSql_.find(&entry);
        return found == calculationSql_.end() ? nullptr : &found->second.text;
    }
    // A calculation's SQL text as the statement writes it (its columns
    // named and qualified); empty when it has none.
    std::string CalculationSqlAsWritten(const FieldEntry& entry) const;
    // TestCalculationSql: tries an SQL expression on the report's tables;
    // mode 1 gives the entry the result column's type, mode 2 requires the
    // entry's type to be the column's (a driver that calls every computed
    // column text tells nothing by a text column: the server accepting the
    // expression is then all that is checked). 0 when it holds, else 1
    // (the error shown when showErrors, else in lastError).
    int TestCalculationSql(const std::string& expression, FieldEntry& entry, int mode, bool showErrors);
    // ExecuteOnce: runs a text and ends it at once; false when the data
    // source refused it (its message in lastError).
    bool ExecuteOnce(const std::string& text);
    // TryJoinStatement: with the TestJoin setting on, the report's
    // statement (its structure probe, which reads no rows) is run once and
    // a refusal shows the data source's message as a warning. False only
    // when it was refused; the report is left as it is either way.
    bool TryJoinStatement();
    // ReexecuteQuery: runs the pass's statement again from its first row,
    // keeping its columns' bindings; false when none is open or it failed.
    bool ReexecuteQuery();
    // The statement the next pass runs, as the builder writes it.
    SelectStatement BuildSelectStatement(BuildMode mode) const;
    // GetNativeTypeName: the data source's name of a column's type (empty
    // for an entry that is no column).
    std::string GetNativeTypeName(const FieldEntry& entry) const {
        const auto found = typeNames_.find(&entry);
        return found == typeNames_.end() ? std::string() : found->second;
    }
    // GetColumnPrecision: the precision and scale of a decimal or money
    // column, or of a floating one whose declaration gives a scale
    // (numeric(30,20) shows only 9 of its decimals); nothing for another
    // entry.
    std::optional<DeclaredScale> GetColumnPrecision(const FieldEntry& entry) const {
        const auto found = precisions_.find(&entry);
        return found == precisions_.end() ? std::nullopt : std::optional<DeclaredScale>(found->second);
    }
    // The table columns the next passes read, by field index (a report's
    // run leaves out those it does not read, though every entry is marked
    // used); nullopt: every used column, as after the run.
    void SetReadColumns(std::optional<std::vector<bool>> columns) { readColumns_ = std::move(columns); }
    const std::optional<std::vector<bool>>& ReadColumns() const { return readColumns_; }
    // The text of the last pass's statement, as executed.
    const std::string& passStatement() const { return passStatement_; }
    // The last error of a statement or an open, as shown.
    const std::string& lastError() const { return lastError_; }
    // The rows the data source has given the passes so far: the rows the
    // record model read from it, whatever the run read again.
    std::uint64_t RowsFetched() const { return rowsFetched_; }
    // The times the passes' statements were executed (again) so far.
    std::uint64_t StatementsExecuted() const { return executions_; }

    // ---- the table source
    EngineError openTable(std::string& path, int& slotIndex, bool newSlot, const char* alias) override;
    void closeTable(int slotIndex) override;
    void clearTables() override;
    void readRecord(TableSlot& slot) override;
    // A new run: rows kept by an earlier one may be old.
    bool beginPass() override {
        rows_.clear();
        keeping_ = false;
        return true;
    }
    void endPass() override;
    bool hasIndex(int slotIndex) const override { return slotIndex == 0 && open_[0]; }
    bool positionAtScopeStart() override;
    MatchStatus seekRelatedRecord(int slotIndex) override;
    MatchStatus skipToNextRecord(int slotIndex, bool matchKey) override;
    // A built statement sorts by the model's keys in its ORDER BY; a user
    // statement keeps its own order.
    bool ordersBySortKeys() const override;

private:
    struct SlotInfo {
        std::string name;  // as stored
        JoinKind join = JoinKind::None;
        MatchKind match = MatchKind::Exact;
        std::vector<std::pair<int, int>> pairs;
        bool fileBased = false;  // named as a file (Btrieve's TABLENAME clause)
    };
    const SlotInfo& slotInfo(int slot) const {
        static const SlotInfo none;
        return slot > 0 && slot < kMaxTables ? info_[static_cast<std::size_t>(slot)] : none;
    }
    EngineError describeInto(int slotIndex, const std::string& statement, const std::vector<std::string>& names);
    SelectRequest request(BuildMode mode) const;
    // The values of the report's parameter fields as the query compares
    // with them, by field index (blank ones and other types left out).
    std::map<int, ParameterValue> parameterValues() const;
    // The model's effective sort keys as the statement's; nullopt when the
    // data source cannot sort by them (a sort by totals, a calculation
    // without SQL text, a text key whose case it cannot fold).
    std::optional<std::vector<SortKey>> modelSortKeys() const;
    struct CalculationSql {
        std::string text;
        bool sqlExpression = false;
    };
    void decodeRow(const std::vector<FetchedCell>& cells);
    const std::vector<FetchedCell>& liveCells();
    // The current row into the rows kept, while they are kept.
    void keepLiveRow();
    // Reads on to row n, keeping every row (from the first, executed
    // again, when they were not kept yet); false when there is none.
    bool fetchUpTo(std::uint32_t n);

    // How a selected column is bound (entry null: no entry; bound false:
    // the entry has no value buffer, its column is read by nothing).
    struct BoundColumn {
        FieldEntry* entry = nullptr;
        qe::BindAs as = qe::BindAs::Text;
        std::size_t bytes = 0;
        bool text = false;
        bool bound = false;
        bool operator==(const BoundColumn&) const = default;
    };
    std::vector<BoundColumn> bindPlan(const std::vector<int>& columns) const;

    CKzComposite& model_;
    SqlSession session_;
    TableChooser* chooser_ = &noTableChooser();
    std::array<bool, kMaxTables> open_{};
    std::array<SlotInfo, kMaxTables> info_{};
    std::string userSql_;
    std::optional<std::string> statementChange_;  // the statement before the change
    std::string replacedSource_, replacementSource_;
    std::string replacementDatabase_;
    std::string replacements_;
    std::string additional_;
    std::string filterSql_;
    std::string runFilterSql_;
    std::vector<std::pair<int, bool>> sort_;
    std::map<const FieldEntry*, CalculationSql> calculationSql_;
    std::map<const FieldEntry*, std::string> typeNames_;
    std::map<const FieldEntry*, DeclaredScale> precisions_;
    std::string passStatement_;  // the text the pass's statement runs
    std::optional<std::vector<bool>> readColumns_;
    std::string lastError_;
    std::uint64_t maxRows_ = 0;
    // The pass: the columns of the running statement in select-list order.
    std::vector<FieldEntry*> bound_;
    int firstBoundColumn_ = 1;
    std::uint32_t rowNumber_ = 0;
    std::uint64_t rowsFetched_ = 0;
    std::uint64_t executions_ = 0;
    std::vector<bool> boundText_;    // by bound column: bound as text
    std::vector<bool> numberText_;   // by bound column: a number read as its text
    std::vector<BoundColumn> plan_;  // the open statement's columns
    const qe::Statement* passSt_ = nullptr;
    std::uint64_t passEnded_ = 0;  // the session's statementsEnded() when it was executed
    std::uint64_t passMaxRows_ = 0;
    std::string passParameters_;  // the values sent beside the pass's statement
    bool unread_ = false;         // executed, or executed again, and no fetch since
    RowStore rows_;
    bool keeping_ = false;
    std::string keptStatement_;
    std::vector<char> storedRow_;
    std::vector<FetchedCell> cells_;  // the row being read
};

}  // namespace kz::sql
