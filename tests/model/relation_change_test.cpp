// Adding, changing and deleting relations on real tables and indexes: the
// refusals and where they point, a change of file checked, cancelled,
// applied or undone when its index went away, deletions and scan groups.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/model/model_test_support.h"
#include "tests/xbase/ndx_builder.h"

namespace kz {
namespace {

using test::table;
using test::TableModel;

// The master CUST; ORDERS looked up by CUSTNO through ORDERS.NDX, ITEMS
// looked up from ORDERS by ITEM through ITEMS.NDX. ORDERS2 is another
// orders file without QTY, with a COLOR of its own.
struct Relating : ::testing::Test {
    // The reference below is bound to this object's model, so t has to be declared first: members
    // are initialised in declaration order.
    TableModel t;
    CKzComposite& m = t.model;
    // Plain pointers to calculations on QTY, ORDERS->ITEM and COST. A relation change or deletion
    // can take such an entry out of the model, so a test asks listed() before it reads through
    // one.
    FieldEntry* onQty = nullptr;
    FieldEntry* onItem = nullptr;
    FieldEntry* onCost = nullptr;

    std::string path(const std::string& file) const { return (t.dir / file).string(); }
    void write(const std::string& file, const std::string& bytes) const { test::writeFile(t.dir / file, bytes); }

    void SetUp() override {
        // Customer 3 is left without an order on purpose: it is the record that shows what a
        // relation does when its lookup finds nothing.
        t.open("CUST.DBF", table({{"CUSTNO", 'N', 4}, {"NAME", 'C', 10}, {"NOTE", 'C', 254}},
                                 {{"1", "ada"}, {"2", "bob"}, {"3", "cy"}}));
        m.Slot(0)->alias = "CUST";
        write("ORDERS.DBF",
              table({{"CUSTNO", 'N', 4}, {"ITEM", 'C', 6}, {"QTY", 'N', 3}}, {{"1", "pen", "5"}, {"2", "ink", "7"}})
                  .bytes());
        write("ORDERS.NDX", test::buildNdx({{"", 1, 1}, {"", 2, 2}}, 8, true, "CUSTNO"));
        // The customers stand in reverse here: record 1 is customer 2 and record 2 is customer 1.
        // A lookup that took the key for a record number would give customer 1 "pen" instead of
        // "ink".
        write("ORDERS2.DBF", table({{"CUSTNO", 'N', 4}, {"COLOR", 'C', 4}, {"ITEM", 'C', 6}},
                                   {{"2", "red", "pen"}, {"1", "blue", "ink"}})
                                 .bytes());
        write("O2.NDX", test::buildNdx({{"", 2, 1}, {"", 1, 2}}, 8, true, "CUSTNO"));
        write("ITEMS.DBF", table({{"ITEM", 'C', 6}, {"COST", 'N', 5}}, {{"pen", "10"}, {"ink", "20"}}).bytes());
        // Entries follow key order, not record order; the last number is the record, so "ink"
        // leads to record 2 of ITEMS.DBF, whose cost is 20.
        write("ITEMS.NDX", test::buildNdx({{"ink", 0, 2}, {"pen", 0, 1}}, 6, false, "ITEM"));
        write("NAMES.NDX", test::buildNdx({{"ada", 0, 1}}, 10, false, "NAME"));

        RelationRequest orders = request("ORDERS.DBF", "ORDERS", "CUSTNO", "ORDERS.NDX");
        ASSERT_EQ(m.AddRelation(orders), EngineError::Ok);
        // ITEMS has to come after ORDERS: request() finds the link field by name in the model, and
        // ITEM is there only once ORDERS has brought its fields in.
        RelationRequest items = request("ITEMS.DBF", "ITEMS", "ITEM", "ITEMS.NDX");
        ASSERT_EQ(m.AddRelation(items), EngineError::Ok);
        // The calculations come after both relations because they read fields of the joined
        // tables; the asserts below stop the test if one was left without code.
        onQty = t.calc("TWICEQTY", "QTY*2");
        onItem = t.calc("UPITEM", "UPPER(ORDERS->ITEM)", 0);
        onCost = t.calc("COSTPLUS", "COST+1");
        ASSERT_FALSE(onQty->code.empty());
        ASSERT_FALSE(onItem->code.empty());
        ASSERT_FALSE(onCost->code.empty());
        ASSERT_EQ(m.BuildEvaluationOrder(), nullptr);
    }

    RelationRequest request(const std::string& file, const std::string& alias, const std::string& link,
                            const std::string& index) {
        RelationRequest r;
        r.tablePath = path(file);
        r.alias = alias;
        r.linkField = t.entry(link);
        // An empty index name stays empty, which asks for a link by record number. Passing it
        // through path() would turn it into the directory's own path.
        r.indexPath = index.empty() ? std::string() : path(index);
        return r;
    }
    int relation(const std::string& alias) { return m.FindRelationByAlias(alias); }
    std::string line(const std::string& alias) {
        std::string out;
        m.FormatRelation(relation(alias), out);
        return out;
    }
    // Every composite record as the values of the named fields ('|' apart,
    // blank values empty).
    std::vector<std::string> rows(const std::vector<std::string>& names) {
        // Marking is redone at each call because a test may have added or replaced fields since
        // the last one. The evaluation order and the relation tree are then rebuilt before access
        // is prepared.
        for (auto& f : m.fields) f->fieldFlags |= kFfUsed;
        EXPECT_EQ(m.BuildEvaluationOrder(), nullptr);
        m.BuildRelationTree();
        std::vector<std::string> out;
        EXPECT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
        EXPECT_EQ(m.RewindToScopeStart(), 0);
        // The limit of 20 ends the loop if reading never reports an end; the tables here give at
        // most three composite records.
        while (m.ReadUntilAccepted(nullptr) == EngineError::Ok && out.size() < 20) {
            std::string row;
            bool first = true;
            for (const std::string& n : names) {
                const FieldEntry* e = t.entry(n);
                std::string v;
                if (!e || !e->value) {
                    // A name the model does not know, or a field without a value buffer, shows as
                    // "?", so a missing field can't pass for a blank one.
                    v = "?";
                } else if (e->valueState & kVsBlank) {
                } else if (e->fieldFlags & kFfNumeric) {
                    // A blank number is kept as a value far out of range.
                    const double d = e->numberValue();
                    v = std::isfinite(d) && std::fabs(d) < 1e15 ? std::to_string(std::lround(d)) : "";
                } else {
                    v = e->textValue();
                    // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps
                    // to 0, so the whole text is erased.
                    v.erase(v.find_last_not_of(' ') + 1);
                }
                row += (first ? "" : "|") + v;
                first = false;
            }
            out.push_back(row);
        }
        // Ends the access prepared above, so a test can change relations after reading rows and
        // then call this again.
        m.EndRecordAccess();
        return out;
    }
    std::vector<std::string> ordersRows() { return rows({"CUSTNO", "ITEM", "COST"}); }
    // Compares addresses only and does not read through e, so it can be asked about an entry that
    // the model has already dropped.
    bool listed(const FieldEntry* e) const {
        for (const auto& f : m.fields)
            if (f.get() == e) return true;
        return false;
    }
};

// Customer 1 leads to order item "pen" and on to cost 10, customer 2 to "ink" and 20. Customer 3
// has no order, so ITEM is blank and COST, looked up through it, is blank too.
const std::vector<std::string> kBefore{"1|pen|10", "2|ink|20", "3||"};

TEST_F(Relating, AddedRelationsLookUpAndMarkTheNewFields) {
    EXPECT_EQ(ordersRows(), kBefore);
    EXPECT_EQ(line("ORDERS"), "lookup(CUST-->CUSTNO, ORDERS : ORDERS, blank)");
    // The text key shows its match mode, "full", before the failure action; the numeric link of
    // ORDERS has no such part. The tab belongs to the expected text.
    EXPECT_EQ(line("ITEMS"), "lookup(ORDERS-->ITEM, ITEMS : ITEMS, full,\tblank)");
    // Each add clears the marks before marking its own table's fields.
    for (const auto& f : m.fields) {
        if (f->fieldFlags & kFfCalculation) continue;
        EXPECT_EQ(f->newFieldMark, f->tableSlot == m.SlotIndex(m.FindTableByAlias("ITEMS"))) << f->name;
    }
}

TEST_F(Relating, RefusedAddsPointAtTheirInputAndLeaveNoSlot) {
    // Created before the field count is taken, so the count compared after each refusal already
    // includes it.
    FieldEntry* total = t.total("TOT", "CUSTNO", 255);
    struct Case {
        const char* name;
        const char* file;
        const char* alias;
        const char* link;
        const char* index;
        std::uint8_t type;
        int partial;
        EngineError code;
        int locus;
        int maxLength;  // the number message 3114 names, 0 not checked
    } cases[] = {
        {"alias of the master", "ORDERS2.DBF", "CUST", "CUSTNO", "O2.NDX", 0, 0, EngineError::DuplicateAlias, 16, 0},
        {"alias in other case", "ORDERS2.DBF", "items", "CUSTNO", "O2.NDX", 0, 0, EngineError::DuplicateAlias, 16, 0},
        {"alias of the text file", "ORDERS2.DBF", "notes", "CUSTNO", "O2.NDX", 0, 0, EngineError::DuplicateAlias, 16,
         0},
        {"alias with operator", "ORDERS2.DBF", "O+2", "CUSTNO", "O2.NDX", 0, 0, EngineError::InvalidAlias, 16, 0},
        {"partial past width", "ORDERS2.DBF", "O2", "NAME", "NAMES.NDX", 0, 20, EngineError::MatchLength, 8, 10},
        {"partial past 254", "ORDERS2.DBF", "O2", "NOTE", "NAMES.NDX", 0, 300, EngineError::MatchLength, 8, 254},
        {"scan on a total", "ORDERS2.DBF", "O2", "TOT", "", kRelationScan, 0, EngineError::TotalLinkScan, 4, 0},
        {"record number link on text", "ORDERS2.DBF", "O2", "NAME", "", 0, 0, EngineError::KeyTypeMismatch, 2, 0},
        {"text link, number key", "ORDERS2.DBF", "O2", "NAME", "O2.NDX", 0, 0, EngineError::KeyTypeMismatch, 2, 0},
        {"missing table", "NONE.DBF", "O2", "CUSTNO", "O2.NDX", 0, 0, EngineError::CannotOpenTable, 1, 0},
        {"missing index", "ORDERS2.DBF", "O2", "CUSTNO", "NONE.NDX", 0, 0, EngineError::CannotOpenIndex, 2, 0},
    };
    ASSERT_NE(total, nullptr);
    expr::ExprState& language = expr::exprState(m);
    // The text file's alias shares the name space of the tables. It is set in capitals while the
    // case asks for "notes", so the comparison has to ignore case.
    language.hasTextFile = true;
    language.textFileAlias = "NOTES";
    const int tablesBefore = m.tableCount;
    const auto fieldsBefore = m.fields.size();
    // The locus names the refused input: 1 the table, 2 the index, 4 the link field, 8 the match
    // length, 16 the alias. Both key type mismatches point at the index here, while a change of
    // relation points at the link field.
    for (const Case& c : cases) {
        RelationRequest r = request(c.file, c.alias, c.link, c.index);
        r.type = c.type;
        r.partialLength = c.partial;
        // Cleared for each case so that a length left by the case before can't satisfy the check
        // below. NAME is 10 wide, so a match length of 20 reports 10; NOTE reports 254 for 300.
        m.engine.maxMatchLength = 0;
        EXPECT_EQ(m.AddRelation(r), c.code) << c.name;
        EXPECT_EQ(r.locus, c.locus) << c.name;
        EXPECT_EQ(r.newSlot, -1) << c.name;
        if (c.maxLength) {
            EXPECT_EQ(m.engine.maxMatchLength, c.maxLength) << c.name;
        }
        // Some cases fail only after the new table is named correctly, such as a missing index, so
        // both counts must be back where they were whatever step refused.
        EXPECT_EQ(m.tableCount, tablesBefore) << c.name;
        EXPECT_EQ(m.fields.size(), fieldsBefore) << c.name;
    }
    EXPECT_EQ(ordersRows(), kBefore);
}

TEST_F(Relating, GetRelationFillsTheRequestAndMarksWhatDependsOnIt) {
    RelationRequest r;
    EXPECT_EQ(m.GetRelation(r, 0), 1);  // the master is no relation
    // A slot number beyond the tables is answered like the master, with 1, not with a filled
    // request.
    EXPECT_EQ(m.GetRelation(r, 9), 1);
    ASSERT_EQ(m.GetRelation(r, relation("ORDERS")), 0);
    EXPECT_EQ(r.tablePath, path("ORDERS.DBF"));
    EXPECT_EQ(r.linkField, t.entry("CUSTNO"));
    EXPECT_EQ(r.indexPath, path("ORDERS.NDX"));
    EXPECT_EQ(r.alias, "ORDERS");
    EXPECT_EQ(r.type, kRelationExact);
    EXPECT_EQ(r.failure, kRelationFailBlank);
    // The table's fields, what reads them, and the table they link.
    for (const char* name : {"QTY", "TWICEQTY", "UPITEM", "COST", "COSTPLUS"})
        EXPECT_TRUE(t.entry(name)->fieldFlags & kFfMarked) << name;
    // NAME belongs to the master and reads nothing from ORDERS, so the marking must not reach it.
    EXPECT_FALSE(t.entry("NAME")->fieldFlags & kFfMarked);

    struct Case {
        const char* name;
        void (*edit)(RelationRequest&);
        bool changed;
    } cases[] = {
        {"as it is", [](RelationRequest&) {}, false},
        {"index in other case",
         [](RelationRequest& q) { q.indexPath.replace(q.indexPath.size() - 10, 10, "orders.ndx"); }, false},
        {"another Tandem key", [](RelationRequest& q) { q.tandemKey = "UPPER(ITEM)"; }, false},
        {"skip on failure", [](RelationRequest& q) { q.failure = kRelationFailSkip; }, true},
        {"scan", [](RelationRequest& q) { q.type = kRelationScan; }, true},
        {"partial match", [](RelationRequest& q) { q.partialLength = 2; }, true},
        {"another file", [](RelationRequest& q) { q.tablePath += "X"; }, true},
        {"a tag", [](RelationRequest& q) { q.tag = "T"; }, true},
    };
    // Each edit works on a fresh copy of the request GetRelation filled, so the differences don't
    // add up. Index paths compare without regard to case, and the Tandem key is not counted as a
    // change here, whereas a tag is.
    for (const Case& c : cases) {
        RelationRequest q = r;
        c.edit(q);
        EXPECT_EQ(m.RelationChanged(q, relation("ORDERS")), c.changed) << c.name;
    }
}

TEST_F(Relating, RefusedChangesPointAtTheirInputAndChangeNothing) {
    // The file exists and can be opened, so the refusal has to come from its contents:
    // InvalidIndex, not CannotOpenIndex.
    write("BAD.NDX", std::string(1024, '\x7F'));
    struct Case {
        const char* name;
        const char* alias;
        const char* link;
        const char* index;
        EngineError code;
        int locus;
    } cases[] = {
        {"alias of another table", "ITEMS", "CUSTNO", "ORDERS.NDX", EngineError::DuplicateAlias, 16},
        {"missing index", "ORDERS", "CUSTNO", "NONE.NDX", EngineError::CannotOpenIndex, 2},
        {"damaged index", "ORDERS", "CUSTNO", "BAD.NDX", EngineError::InvalidIndex, 2},
        {"text link, number key", "ORDERS", "NAME", "ORDERS.NDX", EngineError::KeyTypeMismatch, 4},
        {"record number link on text", "ORDERS", "NAME", "", EngineError::KeyTypeMismatch, 4},
    };
    const std::string before = line("ORDERS");
    std::uint32_t lost = 99;
    for (const Case& c : cases) {
        RelationRequest r = request("ORDERS.DBF", c.alias, c.link, c.index);
        EXPECT_EQ(m.CheckRelationChange(r, relation("ORDERS"), lost), c.code) << c.name;
        EXPECT_EQ(r.locus, c.locus) << c.name;
        // A refused check must leave no pending change behind that a later apply could pick up.
        EXPECT_FALSE(m.relationChange.checked) << c.name;
        EXPECT_EQ(line("ORDERS"), before) << c.name;
    }
    RelationRequest master = request("ORDERS.DBF", "ORDERS", "CUSTNO", "ORDERS.NDX");
    // Slot 0 is the master, which has no relation to change, so even a well-formed request is
    // refused.
    EXPECT_EQ(m.CheckRelationChange(master, 0, lost), EngineError::InternalSetup);
    EXPECT_EQ(ordersRows(), kBefore);
}

TEST_F(Relating, KeepingItsOwnAliasAndChangingTheFailureActionApplies) {
    RelationRequest r;
    ASSERT_EQ(m.GetRelation(r, relation("ORDERS")), 0);
    // Only the failure action differs. The alias is still ORDERS, and the table being changed must
    // not count as a duplicate of itself.
    r.failure = kRelationFailSkip;
    std::uint32_t lost = 99;
    ASSERT_EQ(m.CheckRelationChange(r, relation("ORDERS"), lost), EngineError::Ok);
    // The variable starts at 99, so the 0 shows that the check wrote it.
    EXPECT_EQ(lost, 0u);
    bool changed = false;
    ASSERT_EQ(m.ApplyRelationChange(r, changed), EngineError::Ok);
    EXPECT_TRUE(changed);
    EXPECT_EQ(line("ORDERS"), "lookup(CUST-->CUSTNO, ORDERS : ORDERS, skip)");
    // Customer 3 has no order: the record is skipped now.
    EXPECT_EQ(ordersRows(), (std::vector<std::string>{"1|pen|10", "2|ink|20"}));
    // Replacing the relation must give up its old use of the link field as well as take the new
    // one; a count of 2 would keep CUSTNO a link field after the relation is deleted.
    EXPECT_EQ(t.entry("CUSTNO")->linkCount, 1);
}

TEST_F(Relating, AnotherFileCheckedThenCancelledPutsEverythingBack) {
    RelationRequest r = request("ORDERS2.DBF", "ORD", "CUSTNO", "O2.NDX");
    std::uint32_t lost = 0;
    ASSERT_EQ(m.CheckRelationChange(r, relation("ORDERS"), lost), EngineError::Ok);
    EXPECT_EQ(lost, 2u);  // QTY and the calculation on it
    EXPECT_TRUE(m.relationChange.tableChanged);
    EXPECT_EQ(m.CancelRelationChange(), EngineError::Ok);
    // Looked up under the old alias: the request had renamed the table to ORD, and cancelling has
    // to take that back too.
    const TableSlot* s = m.FindTableByAlias("ORDERS");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->path, path("ORDERS.DBF"));
    EXPECT_EQ(s->indexPath, path("ORDERS.NDX"));
    EXPECT_TRUE(listed(onQty));
    EXPECT_FALSE(onQty->code.empty());
    EXPECT_EQ(line("ORDERS"), "lookup(CUST-->CUSTNO, ORDERS : ORDERS, blank)");
    EXPECT_EQ(ordersRows(), kBefore);
    // QTY exists only in the first orders file, so these values show that the restored table is
    // read again, not just named again.
    EXPECT_EQ(rows({"QTY"}), (std::vector<std::string>{"5", "7", ""}));
}

TEST_F(Relating, AnotherFileAppliedKeepsTheFieldsItShares) {
    // Kept to compare addresses after the change: ITEM is in both files, and its entry must
    // survive because the relation to ITEMS links through it.
    FieldEntry* item = t.entry("ITEM");
    RelationRequest r = request("ORDERS2.DBF", "ORD", "CUSTNO", "O2.NDX");
    std::uint32_t lost = 0;
    ASSERT_EQ(m.CheckRelationChange(r, relation("ORDERS"), lost), EngineError::Ok);
    bool changed = false;
    ASSERT_EQ(m.ApplyRelationChange(r, changed), EngineError::Ok);
    EXPECT_TRUE(changed);
    // ORDERS2 has no QTY, so the calculation on it goes with the field, as the check had announced
    // in its count.
    EXPECT_FALSE(listed(onQty));
    EXPECT_EQ(t.entry("ITEM"), item);  // the same entry reads the new file
    // The expression was written with ORDERS->ITEM; the new alias has to be carried into its text,
    // or it would name a table that no longer exists.
    EXPECT_NE(onItem->exprText.find("ORD->"), std::string::npos) << onItem->exprText;
    EXPECT_EQ(line("ORD"), "lookup(CUST-->CUSTNO, ORD : O2, blank)");
    EXPECT_EQ(line("ITEMS"), "lookup(ORD-->ITEM, ITEMS : ITEMS, full,\tblank)");
    // Customer 1 is now record 2 of ORDERS2, with item "ink" and cost 20. The costs changed sides
    // although ITEMS itself was left alone.
    EXPECT_EQ(ordersRows(), (std::vector<std::string>{"1|ink|20", "2|pen|10", "3||"}));
    EXPECT_EQ(rows({"COLOR", "UPITEM"}), (std::vector<std::string>{"blue|INK", "red|PEN", "|"}));
}

// The index is checked, then gone before the change is applied: the change
// is undone rather than leaving the table without its relation.
TEST_F(Relating, AnIndexGoneBeforeApplyUndoesTheChange) {
    RelationRequest r = request("ORDERS2.DBF", "ORD", "CUSTNO", "O2.NDX");
    std::uint32_t lost = 0;
    ASSERT_EQ(m.CheckRelationChange(r, relation("ORDERS"), lost), EngineError::Ok);
    // Removed between check and apply, so the check has passed and the failure comes up only while
    // the change is being carried out.
    std::filesystem::remove(t.dir / "O2.NDX");
    // Starts as true so that the false expected below must have been written by the failed apply.
    bool changed = true;
    EXPECT_EQ(m.ApplyRelationChange(r, changed), EngineError::CannotOpenIndex);
    EXPECT_FALSE(changed);
    EXPECT_EQ(r.locus, kRelLocusIndex);
    const TableSlot* s = m.FindTableByAlias("ORDERS");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->path, path("ORDERS.DBF"));
    EXPECT_TRUE(listed(onQty));
    EXPECT_EQ(line("ORDERS"), "lookup(CUST-->CUSTNO, ORDERS : ORDERS, blank)");
    EXPECT_EQ(ordersRows(), kBefore);
    // The undo restores the relation with a single use of CUSTNO, neither losing it nor counting
    // it twice.
    EXPECT_EQ(t.entry("CUSTNO")->linkCount, 1);
}

TEST_F(Relating, DeletingATableThatLinksAnotherIsRefusedNamingTheField) {
    std::uint32_t lost = 0;
    // ITEM, a field of ORDERS, is the link to ITEMS; deleting ORDERS would leave that relation
    // without its link field, so the field is reported as the one in the way.
    EXPECT_EQ(m.CheckRelationDelete(relation("ORDERS"), lost), EngineError::LinkFieldDelete);
    ASSERT_NE(m.engine.blockingLinkField, nullptr);
    EXPECT_EQ(m.engine.blockingLinkField->name, "ITEM");
    EXPECT_EQ(m.CheckRelationDelete(0, lost), EngineError::InternalSetup);
}

TEST_F(Relating, DeletingARelationTakesItsTableAndWhatReadsIt) {
    std::uint32_t lost = 0;
    ASSERT_EQ(m.CheckRelationDelete(relation("ITEMS"), lost), EngineError::Ok);
    // The ITEM counted here is the one in ITEMS.DBF. The field of the same name in ORDERS stays
    // and is still read below.
    EXPECT_EQ(lost, 3u);  // ITEM, COST and the calculation on COST
    const int before = m.tableCount;
    m.DeleteRelation();
    EXPECT_EQ(m.tableCount, before - 1);
    EXPECT_EQ(m.FindTableByAlias("ITEMS"), nullptr);
    EXPECT_FALSE(listed(onCost));
    // ITEMS was the only table linked through this field, so its count falls to 0 and the link
    // flag has to go with it.
    EXPECT_EQ(t.entry("ITEM")->linkCount, 0);
    EXPECT_FALSE(t.entry("ITEM")->fieldFlags & kFfLinkField);
    EXPECT_EQ(rows({"CUSTNO", "ITEM"}), (std::vector<std::string>{"1|pen", "2|ink", "3|"}));
}

// Three scan relations under CUST by record number: A, B and C.
struct ScanGroups : Relating {
    void SetUp() override {
        // The base set-up comes first: it opens CUST, whose CUSTNO is the link field of all three
        // scans.
        Relating::SetUp();
        for (const char* name : {"A", "B", "C"}) {
            write(std::string(name) + ".DBF", table({{std::string("F") + name, 'N', 2}}, {{"1"}}).bytes());
            // No index is given, so CUSTNO is taken as a record number; it is numeric, as such a
            // link requires.
            RelationRequest r = request(std::string(name) + ".DBF", name, "CUSTNO", "");
            r.type = kRelationScan;
            ASSERT_EQ(m.AddRelation(r), EngineError::Ok) << name;
        }
    }
    // Asks through C because the tests never delete it, so the same call works for each size of
    // the group.
    std::vector<std::string> group() {
        CKzComposite::ScanGroupList list;
        EXPECT_EQ(m.GetScanGroup(relation("C"), list), 0);
        return list.aliases;
    }
    void remove(const char* alias) {
        std::uint32_t lost = 0;
        // DeleteRelation takes no argument and relies on the check made just before it, so the two
        // must stay paired and a refusal must stop here.
        ASSERT_EQ(m.CheckRelationDelete(relation(alias), lost), EngineError::Ok) << alias;
        m.DeleteRelation();
    }
};

TEST_F(ScanGroups, MarkScanGroupSpreadsTheTerminateBit) {
    TableSlot* a = m.FindTableByAlias("A");
    TableSlot* c = m.FindTableByAlias("C");
    EXPECT_EQ(m.MarkScanGroup(c), a);  // none terminates: the first
    m.FindTableByAlias("B")->relationFlags |= kRelGroupTerminates;
    // The bit is set on B alone, between the table asked about and the one returned. Once any
    // member terminates, the answer is the last table, C, and the bit spreads in both directions.
    EXPECT_EQ(m.MarkScanGroup(a), c);
    for (const char* name : {"A", "B", "C"})
        EXPECT_TRUE(m.FindTableByAlias(name)->relationFlags & kRelGroupTerminates) << name;
}

TEST_F(ScanGroups, DeletingMembersKeepsTheOrderAndDropsTheBitOfALoneTable) {
    ASSERT_EQ(group(), (std::vector<std::string>{"A", "B", "C"}));
    m.MarkScanGroup(m.FindTableByAlias("A"));
    // The call before this finds no bit to spread. Setting it on A and marking again gives it to B
    // and C, so it doesn't depend on A, which is deleted next.
    m.FindTableByAlias("A")->relationFlags |= kRelGroupTerminates;
    m.MarkScanGroup(m.FindTableByAlias("A"));
    remove("A");
    EXPECT_EQ(group(), (std::vector<std::string>{"B", "C"}));
    // A was the master's first child, so its deletion has to move that pointer on to B.
    EXPECT_EQ(m.Slot(0)->firstChild, m.FindTableByAlias("B"));
    // B and C still form a group, so the bit stays although the table it was first set on is gone.
    EXPECT_TRUE(m.FindTableByAlias("C")->relationFlags & kRelGroupTerminates);
    remove("B");
    // A scan table without siblings forms no group: the list is empty, not a list of C alone, and
    // the terminate bit is dropped with it.
    EXPECT_TRUE(group().empty());
    EXPECT_FALSE(m.FindTableByAlias("C")->relationFlags & kRelGroupTerminates);
    EXPECT_EQ(m.Slot(0)->firstChild, m.FindTableByAlias("C"));
}

}  // namespace
}  // namespace kz
