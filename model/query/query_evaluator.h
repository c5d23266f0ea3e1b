#pragma once
// The report's query during a pass: compiled from the record model's stored
// code, tested early while the master scan is still reading a record's
// related tables (a record that certainly fails is dropped before the rest
// is read), and in full once the composite record is complete. Conditions
// on totals can be deferred (they count as true) in the passes where the
// totals are not yet known.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "model/query/query_compiler.h"
#include "model/query/text_set.h"
#include "model/record_query.h"

namespace kz {

class CKzComposite;
struct FieldEntry;
struct TableSlot;

// Where a memo's text is read for a pattern match: `max` characters from
// `offset` into buf (not NUL-terminated); answers the count (0 at the end)
// or -1 with the engine code in the model's lastError. The default reads
// the memo's whole text from its table through the model's memo reader
// (mfgetmch), so that a pattern sees past the first window.
class QueryMemoReader {
public:
    virtual ~QueryMemoReader() = default;
    virtual long readText(CKzComposite& model, FieldEntry& memo, std::size_t offset, char* buf, std::size_t max);
};
QueryMemoReader& defaultQueryMemoReader();
// Reads only the text already in the entry's value buffer (a memo value
// made without a table, as tests make them).
QueryMemoReader& valueBufferMemoReader();

// Memo patterns longer than this are cut (a memo pattern comes from the
// query editor, which keeps it shorter).
inline constexpr std::size_t kMaxMemoPattern = 63;
// The memo text window a pattern is matched in.
inline constexpr std::size_t kMemoWindow = 255;

class CompiledQuery : public RecordQuery {
public:
    explicit CompiledQuery(CKzComposite& model) : model_(model) {}

    // CompileQuery, then the early check's tree and its levels (after the
    // pass's evaluation order is built). On an error nothing changes.
    QueryCompileError compile(const QueryCompileOptions& options = {});
    // FreeCompiledQuery and the early tree.
    void release();
    std::span<const std::uint8_t> evaluationForm() const { return form_; }
    // Early checks can be switched off: the full evaluation decides alone.
    void setEarlyCheck(bool on) { earlyOn_ = on; }
    QueryMemoReader* memoReader = &defaultQueryMemoReader();
    // The SQL edition's current data source's option word: with the bit
    // kSqlNullsCompare set and kSqlNullsNeverCompare clear, a NULL value is
    // compared like any other; otherwise a comparison with NULL is false.
    std::uint32_t sqlSourceOptions = 0;
    static constexpr std::uint32_t kSqlNullsCompare = 0x2;
    static constexpr std::uint32_t kSqlNullsNeverCompare = 0x100000;

    // ---- the scan's seam
    bool refersToField(int fieldIndex) const override;
    bool compiled() const override { return !form_.empty() && form_[0] != 0; }
    bool usesComputed() const override;
    void resetConditionTree() override;
    int earlyCheck(const TableSlot* slot, const FieldEntry* calculation) override;
    bool recordFails(bool defer) override;

    // ---- the pieces, for the run's preparation and for tests
    // EvaluateQueryNode over the whole form: true when the record is selected.
    bool evaluate(bool defer);
    void BuildEarlyQueryTree();
    void AssignConditionLevels();
    // MatchMemo: whether the memo's text matches the pattern.
    bool MatchMemo(const char* pattern, FieldEntry& memo);
    // Counts of the early check (how often it dropped a record).
    std::uint64_t earlyRejections() const { return earlyRejections_; }

private:
    struct Node {
        int kind = 0;   // 0 condition, 1 AND, 2 OR
        int state = 0;  // 0 not decided, 1 true, -1 false (only while stamp is the record's)
        std::uint32_t stamp = 0;
        int child = -1, next = -1;
        std::size_t offset = 0;  // of the node's operator byte in the form
        int level = 0xFFFF;
        int dependency = -1;
    };
    struct Dependency {
        int missing = 0;
        std::int32_t field1 = -1, field2 = -1;
        int node = -1;
        const void* readyAt = nullptr;  // the slot or entry whose reading made it ready
    };

    bool evaluateNode(const std::uint8_t*& cursor, bool early, bool& undecided);
    // Where a condition's parts lie in the form, found once per compile.
    struct ConditionShape {
        bool hasSubject = false;  // the subject is a field reference
        std::int32_t subject = 0;
        std::uint32_t values = 0, end = 0, firstLength = 0;  // offsets in the form
    };
    const ConditionShape& conditionShape(std::size_t at);
    // The SQL edition's rules for one condition (query_evaluator_sql.cpp):
    // lists compare without wildcards, like and not like take a field's
    // text as the pattern too, NULL fails comparisons, is null and is not
    // null test it.
    bool evaluateSqlCondition(std::uint8_t op, FieldEntry* subject, const std::uint8_t* values,
                              const std::uint8_t* end);
    bool sqlComparesNull() const;
    bool memoEqualsText(FieldEntry& memo, const char* text);
    int buildNode(const std::uint8_t*& cursor);
    std::int32_t EarlyFieldId(std::int32_t id) const;
    bool markFieldReady(std::int32_t index, const void* point);
    void markTableFieldsReady(int slot);
    void markChainFieldsReady(FieldEntry* chain);
    int evaluateTree(int node);
    // A node's state for the current record: states of earlier records
    // lapse when the record changes (the stamp moves on) instead of being
    // cleared node by node.
    int stateOf(const Node& n) const { return n.stamp == recordStamp_ ? n.state : 0; }
    int decide(Node& n, int state) {
        n.stamp = recordStamp_;
        n.state = state;
        return state;
    }
    // Conditions on a number or a date go first under their AND or OR:
    // they cost least and have no side effects, so any condition they make
    // needless is skipped.
    void putCheapConditionsFirst();
    bool deferrable(const FieldEntry& e) const;
    bool wildcardMatches(const char* pattern, const char* text);
    // A text as it matches: space dots become blanks, trailing blanks go.
    void prepareText(const char* text, std::string& out) const;
    struct PreparedText {
        std::string text;
        bool literal = false;        // no wildcard or escape character in it
        std::size_t itemLength = 0;  // of the constant's item in the form
        // Stars the only wildcards, no escape: the literal runs between
        // them (lowered when folded), found in turn in the text.
        bool starsOnly = false;
        bool folded = false;
        bool leadingStar = false, trailingStar = false;
        std::vector<std::string> runs;
    };
    const PreparedText& preparedConstant(const std::uint8_t* item);
    // A list of text constants without wildcards, as one set of whole texts
    // (lowered when built under case-insensitive comparisons); null when
    // some item is not such a constant.
    struct PreparedList {
        bool folded = false;
        TextSet texts;
    };
    const PreparedList* preparedList(const std::uint8_t* values, const std::uint8_t* end);
    bool listHasText(const PreparedList& list, std::string& text) const;
    // Whether text, prepared, matches the constant; text may be lowered in
    // place.
    bool matchesConstant(const PreparedText& pattern, std::string& text) const;
    // A text, prepared and folded as the pattern is, against a stars-only
    // pattern's literal runs.
    static bool runsMatch(const PreparedText& pattern, std::string_view text);
    bool matchWindow(const char* text, std::size_t textLength, const std::string& pattern, bool mayGoOn) const;

    CKzComposite& model_;
    std::vector<std::uint8_t> form_;
    bool defer_ = false;
    bool earlyOn_ = true;
    bool sqlEdition_ = false;  // the SQL edition's rules, and no early check
    bool treeBuilt_ = false;
    bool usesComputed_ = false;  // the compiled query names a calculation or a total
    bool hasRelatedTables_ = false;
    int conditionLevel_ = 0;
    std::uint32_t recordStamp_ = 1;
    // The level of the last point the early check was asked at.
    const void* levelPoint_ = nullptr;
    int levelAtPoint_ = 0;
    bool plainCharCompare_ = true;  // the collation compares characters one to one, as the check began
    int root_ = -1;
    std::vector<Node> nodes_;
    std::vector<Dependency> dependencies_;
    std::string pattern_, value_;       // text work buffers of pattern matches
    std::vector<PreparedText> texts_;   // prepared text constants
    std::vector<std::int32_t> textAt_;  // by offset in the form: index in texts_, -1 not yet
    std::vector<ConditionShape> shapes_;
    std::vector<std::int32_t> shapeAt_;  // by offset in the form: index in shapes_, -1 not yet
    std::vector<PreparedList> lists_;
    std::vector<std::int32_t> listAt_;  // by offset in the form: index in lists_, -1 not yet, -2 none
    // The early check's conditions compiled for their field's type, by
    // node: a number or a date against constants, a text in a list of
    // plain texts, a text against a pattern. They read the field's decoded
    // value in place; any other condition walks the form.
    struct TypedCondition {
        enum class Kind : std::uint8_t { Form, Number, Date, TextList, TextPattern };
        Kind kind = Kind::Form;
        std::uint8_t op = 0;
        const FieldEntry* subject = nullptr;
        double number[2] = {0, 0};
        std::int32_t day[2] = {0, 0};
        std::int32_t index = -1;  // in lists_ (a list) or texts_ (a pattern)
    };
    std::vector<TypedCondition> typed_;
    // Each character as texts compare: the space dot a blank, the case
    // folded when comparisons ignore it (built for the dot and case below).
    std::array<char, 256> textMap_{};
    std::array<bool, 256> trailing_{};  // blank-like: cut from a text's end
    int textMapDot_ = -1, textMapFolded_ = -1;
    void compileTypedConditions();
    TypedCondition typedCondition(const Node& node);
    // The early result of node n's condition (undecided set when the
    // value is not plain).
    bool evaluateEarly(int n, bool& undecided);
    std::uint64_t earlyRejections_ = 0;
};

}  // namespace kz
