/*
 * Builds report contents in memory or assembles raw record streams byte by byte, runs them through
 * encodeReport and decodeReport, and compares the bytes or the fields that come out. A stream is a
 * chain of records, each a 16-bit type and a 16-bit length, low byte first, then that many data
 * bytes; the helpers that walk or build streams rely on this framing. The top two bits of a type
 * are marks, so types are masked with 0x3FFF before they are compared. The round-trip tests start
 * from fullReport and sqlReport, while the tests of old or damaged input put records together with
 * append and header, since the writer does not give those forms.
 */
#include <gtest/gtest.h>

#include <set>

#include "document/report_codec.h"
#include "model/query_code.h"
#include "tests/document/doc_test_support.h"
#include "platform/storage/compound_file.h"
#include "services/work_blocks.h"
#include "tests/support/test_support.h"

using namespace kz::doc;

namespace {

// Makes a placed entry whose identity can be recognised after reading: the number goes into the
// field block and also shifts the left position. entry(4, 7) has number 4 and left 44, the value
// the round-trip test looks for in the total, so an entry attached to the wrong item shows up.
PlacedEntry entry(std::uint32_t number, std::uint8_t line) {
    PlacedEntry e;
    e.layout.status = 0x12;
    e.layout.hpoints = 200;
    e.layout.hinCm = 10;
    e.layout.left = 40 + static_cast<std::int32_t>(number);
    e.layout.width = 80;
    e.layout.baseline = 3;
    e.layout.font = 1;
    e.layout.colorInd = 2;
    e.layout.line = line;
    e.layout.hatt = 0x01;
    e.field.number = number;
    e.field.flags = 0x8004;
    e.field.pic = 0x1005;
    e.field.length = 10;
    e.field.decimals = 2;
    e.hrow = 5;
    return e;
}

// One report holding every record kind the writer emits.
ReportContent fullReport() {
    // Values are chosen to be distinct and non-default where a test reads them back. Several tests
    // depend on exact contents, such as the length of the description, the position of each item
    // in the list and the name COL1, so a change here must be followed there.
    ReportContent c;
    c.header.year = 2026;
    c.header.month = 12;
    c.header.day = 13;
    c.description = "Monthly sales";
    c.mail.recipients = "a@b";
    c.mail.subject = "Sales";
    c.mail.message = "See attached";
    c.containerPath = "SHOP.DBC";
    c.containerMasterName = "orders";
    c.masterPath = "ORDERS.DBF";
    c.index = MasterIndex{'C', 10, "ORDERS.MDX", std::string("BYDATE")};
    c.fontFaces = {"Arial", "Courier New"};
    c.scope.low32 = 5;
    c.scope.lowKey = Bytes{'A', 'B', 0, 1};
    c.scope.highKey = Bytes{'Z', 'Z', 0, 1};
    c.alias = "ORDERS";
    // The text file brings its own field list, kept apart from the report's items. Its one field
    // is the first record 122 in the stream, which WriterOrderAndFraming measures.
    TextFileSource tf;
    tf.path = "DATA.TXT";
    tf.syntax = "FIXED";
    tf.fields.push_back(DataFieldItem{entry(40, 1), "COL1"});
    c.textFile = tf;

    RelatedTableItem rel;
    rel.partialLength = 3;
    rel.tandemKey = "CUSTNO";
    rel.table = 1;
    rel.flags = 0x04;
    rel.linkTable = 0;
    rel.linkType = 4;
    rel.linkField = "CUSTNO";
    rel.path = "CUST.DBF";
    rel.indexPath = "CUST.NDX";
    rel.alias = "CUST";
    c.items.push_back({rel});
    // The second table starts as a copy and then drops both optional values and gains a container
    // name and a tag. Between them the two tables cover a related table with and without each of
    // these.
    RelatedTableItem tagged = rel;
    tagged.partialLength.reset();
    tagged.tandemKey.reset();
    tagged.containerName = "items";
    tagged.table = 2;
    tagged.tag = "ITEMNO";
    tagged.alias = "ITEMS";
    tagged.indexPath = "\xFF";
    c.items.push_back({tagged, true});  // written among the calculations: bit 15 in both forms
    c.items.push_back({DataFieldItem{entry(0, 5), "ORDERNO"}});
    c.items.push_back({DuplicateItem{entry(1, 6), 0}});
    CalculationItem calc{entry(2, 5), 253, "TAXED", "with tax", "AMOUNT*1.2", std::nullopt};
    c.items.push_back({calc});
    CalculationItem param{
        entry(3, 5), 253,   "LIMIT",
        "",          "100", ParameterData{3, 0x84, "Limit", "Enter a limit", "Too big", std::string("LIMIT<1000")}};
    c.items.push_back({param});
    // One total carries a condition and a comment and the next has both empty, so the two cover
    // the filled and the empty strings. Both have the chain mark set, which the round-trip test
    // expects back from the library form only.
    TotalItem total{entry(4, 7), 2, 1, 255, 252, 0x100, "AMOUNT>0", "GrSum1", "grand total"};
    c.items.push_back({total, true});
    c.items.push_back({TotalItem{entry(5, 7), 2, 0, 0, 253, 0, "", "Cnt", ""}, true});

    // The second band is the one the round-trip test inspects: condition 2, scan table 1 and fixed
    // height 25. The others leave the optional scan table unset and have -1 as condition.
    c.bandLines = {{5, 1, -1, std::nullopt, 0, 0},
                   {10, 0, 2, std::uint8_t{1}, 1, 25},
                   {60, 8, -1, std::nullopt, 0, 0},
                   {110, 0, -1, std::nullopt, 0, 0}};
    c.groups[0] = {0, 0x10};
    c.sorts[0] = {0, 1};
    c.sorts[1] = {2, 0};
    // The words cycle through 0, 1, 2, so before the overrides below no two neighbours are equal.
    // Word 15 would get 0 and word 25 would get 1; they are then set to 2 and 4.
    for (int i = 0; i < 28; ++i) c.page.words[i] = i % 3;
    c.page.words[15] = 2;
    c.page.words[25] = 4;
    c.page.words[22] = 1;
    c.page.words[26] = 1;
    c.page.outputFile = "OUT.TXT";
    c.page.pitch = 12;
    c.page.recordCopiesField = 3;
    c.page.firstPage = 2;
    c.page.lastPage = 9;
    c.paperName = "Letter";
    c.unitCode = 2;
    c.queryCode = Bytes{9, 8, 7, 6, 5};
    TextObject t;
    t.layout = entry(0, 4).layout;
    t.hrow = 3;
    t.txflags = 0x10;
    t.text = "Printed: ";
    c.texts.push_back(t);
    c.boxes.push_back(BoxObject{0x40, 10, 2, 0x10, 30, 400, 0x0F, 0x21, 255, 1, 2, 255, 3});
    PictureObject pic;
    pic.left = 5;
    pic.top = 1;
    pic.xinch = 100;
    pic.yinch = 50;
    pic.source = {0, 0, 99, 49};
    pic.option = 2;
    pic.line = 0;
    pic.path = "LOGO.BMP";
    c.pictures.push_back(pic);
    // push_back has stored a copy of the first picture, so reusing the object changes the second
    // one only. That one names field 7 and has an empty path, where the first has a path and no
    // field set here.
    pic.field = 7;
    pic.path = "";
    c.pictures.push_back(pic);
    ChartObject ch;
    ch.record = Bytes{6, 0, 0, 0, 2, 4, 0, 0, 1, 2, 3};
    c.charts.push_back(ch);
    c.printer = Printer{"Printer", "winspool", "LPT1:"};
    // The second numbers run 0, 2, 1, 3, 4, 6, 5, so the list is deliberately not sorted by them.
    // 101 stands before 100 here, and WriterOrderAndFraming expects the same order of those two
    // records in the stream.
    c.exportFiles = {ExportFile{89, 0, 1, 0, 0, "", "E0.TXT"},   ExportFile{101, 2, 60, 0, 0, "", "E2.TXT"},
                     ExportFile{100, 1, 60, 0, 0, "", "E1.TXT"}, ExportFile{119, 3, 0, 0, 0, "", "E3.DBF"},
                     ExportFile{142, 4, 1, 0, 0, "", "E4.XLS"},  ExportFile{121, 6, 1, 2, 3, ";", "B.CSV"},
                     ExportFile{120, 5, 1, 2, 3, ",", "A.CSV"}};
    c.htmlOptions = Bytes{7, 1, 0, 0, 0};
    // The 900 bytes are more than a one-byte count could express, and the round-trip test checks
    // that all of them return.
    c.exportEntries.push_back(ExportEntry{1, "Mail merge", "kzxtab", Bytes(900, 0x5A)});
    return c;
}

// Decodes with the same encoding the bytes were written in, since the two forms are read
// differently, and encodes the result again. Failures are recorded with EXPECT because the fatal
// ASSERT macros need a function returning void; so bytes come back even after a failed decode, and
// the caller's comparison still runs. The decoded content is copied out only if the caller passes
// a place for it.
Bytes roundTrip(const Bytes& first, Encoding enc, ReportContent* read = nullptr) {
    ReportContent c;
    MemoryRecordSource src(first.data(), first.size());
    auto res = decodeReport(src, enc, &c);
    EXPECT_EQ(res.status, DecodeStatus::Ok) << res.error;
    EncodeResult er;
    Bytes again = encodeReport(c, enc, &er);
    EXPECT_TRUE(er.ok) << er.error;
    if (read) *read = c;
    return again;
}

// The records of a stream: (type, length) in order.
std::vector<std::pair<int, int>> records(const Bytes& b) {
    std::vector<std::pair<int, int>> out;
    // Only the four header bytes are looked at and the data is skipped, so a length that
    // overstates the rest ends the walk without reading beyond the buffer. The bytes 1, 0, 17, 0
    // give the pair (1, 17) and move on by 21. Types are returned with their mark bits still set.
    for (std::size_t i = 0; i + 4 <= b.size();) {
        const int type = b[i] | (b[i + 1] << 8);
        const int len = b[i + 2] | (b[i + 3] << 8);
        out.emplace_back(type, len);
        i += 4 + static_cast<std::size_t>(len);
    }
    return out;
}

// Unlike roundTrip this judges nothing and hands back the whole result, which the tests that
// expect a failure need.
DecodeResult decode(const Bytes& b, Encoding enc, ReportContent* c) {
    MemoryRecordSource src(b.data(), b.size());
    return decodeReport(src, enc, c);
}

// Adds one framed record at the end. Type 122 with four data bytes becomes 122, 0, 4, 0 and then
// the data. The size is cut to 16 bits, so the data must not exceed 65535 bytes. The mark bits can
// be passed in as part of the type.
void append(Bytes& b, std::uint16_t type, const Bytes& data) {
    b.push_back(static_cast<std::uint8_t>(type));
    b.push_back(static_cast<std::uint8_t>(type >> 8));
    b.push_back(static_cast<std::uint8_t>(data.size()));
    b.push_back(static_cast<std::uint8_t>(data.size() >> 8));
    b.insert(b.end(), data.begin(), data.end());
}

// The stream with its link-field and join-pair records (114, 115) in
// their older forms (42, 85): the 32-bit type flags cut to 16 bits.
Bytes withOlderJoinRecords(const Bytes& b) {
    Bytes out;
    for (std::size_t i = 0; i + 4 <= b.size();) {
        const int type = b[i] | (b[i + 1] << 8);
        const std::size_t len = b[i + 2] | (b[i + 3] << 8);
        // The data is copied out here, so the stream must hold each record whole, as the writer's
        // output does; records can do without that because it reads headers only.
        Bytes data(b.begin() + static_cast<std::ptrdiff_t>(i + 4),
                   b.begin() + static_cast<std::ptrdiff_t>(i + 4 + len));
        const int plain = type & 0x3FFF;
        if (plain == 114 || plain == 115) {
            // The 32-bit flags stand at the start of the data, low byte first, so bytes 2 and 3
            // are their upper half. 0x100 is stored as 00 01 00 00 and becomes 00 01. The flags
            // that reach these records in the SQL report are 0x4 and 0x100, which fit in 16 bits,
            // so the older form can still be compared value by value.
            data.erase(data.begin() + 2, data.begin() + 4);
            // The top two bits are carried over to the new number: 114 with bit 14 set becomes 42
            // with bit 14 set. Dropping them would change more than the record's form.
            append(out, static_cast<std::uint16_t>((type & ~0x3FFF) | (plain == 114 ? 42 : 85)), data);
        } else {
            append(out, static_cast<std::uint16_t>(type), data);
        }
        i += 4 + len;
    }
    return out;
}

// The data of record 1, 17 bytes long like the one the writer gives. Byte 0 is the major revision
// and byte 1 the minor one, 0 here; tests that need another minor number overwrite byte 1 before
// appending.
Bytes header(std::uint8_t revision) {
    return Bytes{revision, 0, 0xD0, 0x07, 1, 1, 0, 0, 0, 'W', 'i', 'n', 'd', 'o', 'w', 's', 0};
}

// A report of the SQL edition: the master's data source with its driver
// and attributes, a user statement, and two joined tables (one of another
// database, one with further join pairs).
ReportContent sqlReport() {
    // A report as the reader gives it back (page words a record cannot
    // carry as 0 read as 1), then its SQL edition's description.
    ReportContent c;
    // Encoding an empty report and reading it back fills in the values that reading produces, so
    // later comparisons of written and read content start from the same defaults.
    const Bytes empty = encodeReport(ReportContent{}, Encoding::Storage, nullptr);
    EXPECT_EQ(decode(empty, Encoding::Storage, &c).status, DecodeStatus::Ok);
    c.sqlEdition = true;
    c.masterSource = SqlTableSource{"SQLite3", "Database=/data/orders.sqlite;Timeout=100", '"', "Orders", {}, 0};
    c.sqlOptions = 3;
    c.userSql = "select * from orders where total > 10";
    c.databaseName = "main";
    c.masterPath = "orders";
    c.masterInReportDir = false;
    // An index and a scope are set on purpose although this edition has no use for them:
    // SqlSourcesAndJoinsRoundTrip expects both to be gone after reading and their records to be
    // absent.
    c.index = MasterIndex{'C', 10, "IGNORED.MDX", std::string("TAG")};
    c.scope.low32 = 5;
    RelatedTableItem customers;
    customers.table = 1;
    customers.flags = 0x20;
    customers.linkTable = 0;
    customers.linkType = 0x4;
    customers.linkField = "cust_id";
    customers.toType = 0x4;
    customers.toField = "id";
    customers.path = "customers";
    customers.alias = "CUST";
    customers.sqlSource = SqlTableSource{"SQLite3", "", '"', "Orders", std::string("main"), 8};
    // The two pairs differ in type flags, table and names, so a swapped order or a mixed-up member
    // is noticed. With the link field above, this table gives one record 114 and two join pairs.
    customers.joins = {JoinPair{0x4, 0, "emp_id", "rep_id"}, JoinPair{0x100, 1, "region", "region"}};
    c.items.push_back(StreamItem{customers, false});
    // Starts as a copy of a table that is already stored, so the link field, the target field and
    // the joins have to be cleared by hand; otherwise this table would carry the first one's
    // links. The result is a table without a link, whose data source leaves both database and
    // options unset.
    RelatedTableItem lines = customers;
    lines.table = 2;
    lines.linkField.clear();
    lines.toField.clear();
    lines.linkTable = 255;
    lines.linkType = 0xFFFFFFFFu;
    lines.path = "lines";
    lines.alias = "LINES";
    lines.joins.clear();
    lines.sqlSource = SqlTableSource{"", "", '`', "Other", {}, {}};
    c.items.push_back(StreamItem{lines, false});
    return c;
}

}  // namespace

TEST(ReportCodec, EveryRecordRoundTripsInBothEncodings) {
    const ReportContent full = fullReport();
    for (Encoding enc : {Encoding::Storage, Encoding::Library}) {
        EncodeResult er;
        const Bytes first = encodeReport(full, enc, &er);
        ASSERT_TRUE(er.ok) << er.error;
        EXPECT_FALSE(er.overflow);
        ReportContent read;
        // Equal bytes alone would not show a value that the writer leaves out both times, so the
        // fields of the content read are checked as well.
        EXPECT_EQ(roundTrip(first, enc, &read), first) << (enc == Encoding::Storage ? "storage" : "library");
        // What came back is what went in.
        EXPECT_EQ(read.description, "Monthly sales");
        EXPECT_EQ(read.containerMasterName, "orders");
        // Fatal, because the indexed accesses below would run past the end of a shorter list.
        ASSERT_EQ(read.items.size(), full.items.size());
        const auto& rel = std::get<RelatedTableItem>(read.items[0].item);
        EXPECT_EQ(rel.partialLength, 3);
        EXPECT_EQ(rel.tandemKey, "CUSTNO");
        EXPECT_EQ(std::get<RelatedTableItem>(read.items[1].item).containerName, "items");
        const auto& total = std::get<TotalItem>(read.items[6].item);
        EXPECT_EQ(total.condition, "AMOUNT>0");
        EXPECT_EQ(total.comment, "grand total");
        EXPECT_EQ(total.entry.layout.left, 44);
        // The total's chain mark comes back from the library form only, while the mark on the
        // second related table comes back from both.
        EXPECT_EQ(read.items[6].chainMark, enc == Encoding::Library);
        EXPECT_TRUE(read.items[1].chainMark);
        const auto& calc = std::get<CalculationItem>(read.items[4].item);
        EXPECT_EQ(calc.comment, "with tax");
        ASSERT_EQ(read.textFile->fields.size(), 1u);
        EXPECT_EQ(read.bandLines[1].fixedHeight, 25);
        EXPECT_EQ(read.bandLines[1].scanTable, 1);
        EXPECT_EQ(read.bandLines[1].condition, 2);
        EXPECT_EQ(read.page.outputFile, "OUT.TXT");
        EXPECT_EQ(read.texts.at(0).text, "Printed: ");
        EXPECT_EQ(read.exportEntries.at(0).spec.size(), 900u);
        // The parameter's validation text and the field number of the second picture are expected
        // from the report file form; nothing is claimed here about them in the library form.
        if (enc == Encoding::Storage) {
            EXPECT_EQ(std::get<CalculationItem>(read.items[5].item).parameter->validation, "LIMIT<1000");
            EXPECT_EQ(read.pictures.at(1).field, 7);
        }
    }
}

// Every record type the writer writes, in each encoding, from reports that
// hold them between them (the full one, its variants for records that
// stand in for each other, the SQL edition's): written, read and written
// again, the stream comes back byte for byte.
TEST(ReportCodec, WriteReadWriteGivesTheSameBytes) {
    // Each variant changes a fresh copy of the full report, so the changes of one do not leak into
    // the next.
    const auto variant = [](auto change) {
        ReportContent c = fullReport();
        change(c);
        return c;
    };
    // The full report's query code is five arbitrary bytes. The first variant needs properly built
    // code instead, so it is completed with end and finish before the variant takes it.
    kz::QueryCodeWriter query;  // code the library form can narrow
    query.field(3);
    query.op(1);
    query.text("A", false);
    query.end();
    query.finish();
    // No single report can hold every record, since some settings exclude others. The first
    // variant adds text bounds and an upper 32-bit bound to the scope, the second removes the
    // index and uses record numbers, and the SQL report has data sources and joins.
    const std::vector<ReportContent> reports = {
        fullReport(),
        variant([&](ReportContent& c) {
            c.masterInReportDir = false;
            c.index.keyType = 'N';
            c.scope.lowText = "10";
            c.scope.highText = "90";
            c.scope.high32 = 40;
            c.queryCode = query.take();
        }),
        variant([](ReportContent& c) {
            c.index = MasterIndex{};
            c.scope.lowRecord = 2;
            c.scope.highRecord = 7;
        }),
        sqlReport(),
    };
    struct Case {
        Encoding enc;
        std::vector<int> types;
    };
    const Case cases[] = {
        {Encoding::Storage,
         {1,   2,   3,   4,   10,  17,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  33,  37,  40,  47,
          48,  49,  51,  52,  59,  60,  63,  68,  69,  71,  75,  76,  81,  86,  88,  89,  91,  93,  97,  98,  100,
          101, 103, 104, 105, 107, 108, 111, 112, 114, 115, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128,
          129, 130, 131, 132, 133, 134, 135, 136, 138, 139, 142, 143, 144, 145, 146, 148, 149, 150, 151, 152, 153}},
        {Encoding::Library,
         {1,   2,   3,   4,   10,  11,  12,  17,  18,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  33,
          34,  35,  37,  40,  47,  48,  49,  51,  52,  59,  60,  62,  63,  65,  68,  69,  70,  71,  75,  76,  77,
          78,  79,  81,  86,  87,  88,  89,  90,  91,  93,  97,  98,  99,  100, 101, 103, 104, 105, 107, 108, 109,
          110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 142, 143, 144, 145, 146, 148, 150, 152, 153}},
    };
    // The two tables differ because some records exist in one form only: 122 is written in the
    // storage form and 113 in the library form. A record added to the writer must be entered in
    // the table of each form that writes it.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.enc == Encoding::Storage ? "storage" : "library");
        // Collected over all reports of one encoding, so a type needs to occur in just one of
        // them. It starts empty for each encoding, or types from the first form would count for
        // the second.
        std::set<int> written;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            SCOPED_TRACE("report " + std::to_string(i));
            EncodeResult er;
            const Bytes first = encodeReport(reports[i], k.enc, &er);
            ASSERT_TRUE(er.ok) << er.error;
            const Bytes again = roundTrip(first, k.enc);
            // Compared inside EXPECT_TRUE so that a failure names the differing record instead of
            // printing two whole byte arrays.
            EXPECT_TRUE(again == first) << "differ from " << kz::doctest::firstRecordDifference(again, first);
            for (const auto& rec : records(first)) written.insert(rec.first & 0x3FFF);
        }
        // The table is checked in both directions: a listed type that no report produces fails
        // here, and a type that is produced but not listed fails in the next loop.
        for (int type : k.types) EXPECT_EQ(written.count(type), 1u) << "record " << type << " never written";
        for (int type : written)
            EXPECT_TRUE(std::count(k.types.begin(), k.types.end(), type)) << "record " << type << " not in the table";
    }
}

TEST(ReportCodec, WriterOrderAndFraming) {
    EncodeResult er;
    const Bytes b = encodeReport(fullReport(), Encoding::Storage, &er);
    auto recs = records(b);
    ASSERT_GE(recs.size(), 10u);
    // The header record comes first with its 17 data bytes, and the end record, type 2, comes last
    // without data. The damaged-stream test relies on both sizes.
    EXPECT_EQ(recs.front(), std::make_pair(1, 17));
    EXPECT_EQ(recs.back(), std::make_pair(2, 0));
    EXPECT_EQ(recs[1], std::make_pair(98 | 0x4000, 14));  // text record: bit 14, counts the NUL
    std::vector<int> types;
    for (auto& r : recs) types.push_back(r.first & 0x3FFF);
    // Gives the index of the first record of a type. A type that is absent gets the number of
    // records, so it compares as later than all others, and it must not be used as an index.
    auto pos = [&](int t) { return std::find(types.begin(), types.end(), t) - types.begin(); };
    // Record 17 precedes the records whose settings it resets.
    for (int t : {31, 49, 68, 134}) EXPECT_LT(pos(17), pos(t)) << t;
    EXPECT_LT(pos(143), pos(30));
    EXPECT_LT(pos(3), pos(76));
    EXPECT_LT(pos(10), pos(37));
    EXPECT_LT(pos(101), pos(100));
    EXPECT_LT(pos(145), pos(142));
    // 31 and 32 bytes of blocks and five for the name with its closing NUL make 68. This is the
    // text file's field, the first record of its type.
    EXPECT_EQ(recs[pos(122)].second, 31 + 32 + 5);  // layout block, field block, "COL1"
}

TEST(ReportCodec, LongRecordsAreReadWholeAndOversizeRefused) {
    ReportContent c;
    c.masterPath = "A.DBF";
    // 3000 characters and the 20000 of the message are far more than one byte can count but fit
    // the 16-bit record length, so both must come back whole.
    CalculationItem calc{entry(0, 0), 253, "LONG", "", std::string(3000, 'X'), std::nullopt};
    c.items.push_back({calc});
    c.mail.message = std::string(20000, 'm');
    EncodeResult er;
    const Bytes b = encodeReport(c, Encoding::Storage, &er);
    ASSERT_TRUE(er.ok);
    ReportContent read;
    ASSERT_EQ(decode(b, Encoding::Storage, &read).status, DecodeStatus::Ok);
    EXPECT_EQ(std::get<CalculationItem>(read.items[0].item).expression.size(), 3000u);
    EXPECT_EQ(read.mail.message.size(), 20000u);

    // 70000 is more than the 65535 a record length can express. The writer must report failure
    // rather than cut the length, and the error has to name record 150, the one that holds the
    // message.
    c.mail.message = std::string(70000, 'm');
    encodeReport(c, Encoding::Storage, &er);
    EXPECT_FALSE(er.ok);
    EXPECT_NE(er.error.find("150"), std::string::npos);
}

TEST(ReportCodec, FontFacesNumberedUpTo256) {
    ReportContent c;
    // 300 faces are offered and numbers 0 to 255 are kept, so the last 44 are dropped. The count
    // is taken from the stream first and from the content read afterwards.
    for (int i = 0; i < 300; ++i) c.fontFaces.push_back("Face " + std::to_string(i));
    const Bytes b = encodeReport(c, Encoding::Storage, nullptr);
    int faces = 0;
    for (auto& r : records(b)) faces += (r.first & 0x3FFF) == 76 ? 1 : 0;
    EXPECT_EQ(faces, 256);
    ReportContent read;
    ASSERT_EQ(decode(b, Encoding::Storage, &read).status, DecodeStatus::Ok);
    ASSERT_EQ(read.fontFaces.size(), 256u);  // the last number, 255, still names a face
    EXPECT_EQ(read.fontFaces[255], "Face 255");
}

// Each case holds one value too large for the narrower library form: 70000 and 100000 need more
// than 16 bits, and a name of 300 characters has a length above 255. Such a value sets overflow
// but leaves ok true, unlike a record that is too long, which makes ok false. The storage form
// must accept the same content.
TEST(ReportCodec, LibraryFormReportsOverflow) {
    struct Case {
        const char* what;
        std::function<void(ReportContent&)> change;
    };
    const Case cases[] = {
        {"box beyond 65535",
         [](ReportContent& c) {
             c.boxes.push_back(BoxObject{0, 70000});
         }},
        {"field number",
         [](ReportContent& c) {
             c.items.push_back({DataFieldItem{entry(70000, 0), "F"}});
         }},
        {"band condition",
         [](ReportContent& c) {
             c.bandLines.resize(1);
             c.bandLines[0].code = 60;
             c.bandLines[0].condition = 100000;
         }},
        {"long name",
         [](ReportContent& c) {
             c.items.push_back({CalculationItem{entry(1, 0), 253, std::string(300, 'N'), "", "1", std::nullopt}});
         }},
    };
    for (const auto& k : cases) {
        ReportContent c;
        // Each case changes an otherwise empty report, so an overflow can come only from the value
        // under test.
        k.change(c);
        EncodeResult lib, sto;
        encodeReport(c, Encoding::Library, &lib);
        EXPECT_TRUE(lib.ok) << k.what;
        EXPECT_TRUE(lib.overflow) << k.what;
        encodeReport(c, Encoding::Storage, &sto);
        EXPECT_TRUE(sto.ok) << k.what;
    }
}

TEST(ReportCodec, DamagedStreamsGiveClearErrors) {
    const Bytes good = encodeReport(fullReport(), Encoding::Storage, nullptr);
    struct Case {
        const char* what;
        Bytes bytes;
        DecodeStatus status;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"cut stream", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)), DecodeStatus::Damaged});
    // The end record is exactly four bytes, a header without data. Taking off four bytes removes
    // it and leaves every other record whole, so the missing end is the only fault.
    cases.push_back({"no end record", Bytes(good.begin(), good.end() - 4), DecodeStatus::Damaged});
    Bytes badLen = good;
    // The first record takes 4 + 17 bytes, so the second starts at offset 21 and its length is at
    // offsets 23 and 24. Both set to 0xFF claim 65535 bytes of data.
    badLen[17 + 4 + 2] = 0xFF;  // the record after the header claims more bytes than follow
    badLen[17 + 4 + 3] = 0xFF;
    cases.push_back({"length beyond the data", badLen, DecodeStatus::Damaged});
    Bytes notReport;
    append(notReport, 98, Bytes{'x', 0});
    cases.push_back({"first record not the header", notReport, DecodeStatus::NotReport});
    // Revision 9 is refused as not being a report rather than as damaged, while the streams built
    // with revision 8 get past the header.
    Bytes newer;
    append(newer, 1, header(9));
    append(newer, 2, {});
    cases.push_back({"revision 9", newer, DecodeStatus::NotReport});
    Bytes shortField;
    append(shortField, 1, header(8));
    // Four data bytes stand where the writer puts blocks of 31 and 32 bytes and a name. The length
    // in the record's header is correct, so the framing is sound and only the check of the
    // contents can catch it.
    append(shortField, 122, Bytes{31, 0, 1, 2});
    append(shortField, 2, {});
    cases.push_back({"field record too short", shortField, DecodeStatus::Damaged});
    // The records are well formed but no master table comes before the index, and this breach of
    // order counts as not being a report.
    Bytes indexFirst;
    append(indexFirst, 1, header(8));
    append(indexFirst, 3, Bytes{'C', 10, 0, 'X', 0});
    append(indexFirst, 2, {});
    cases.push_back({"index before master", indexFirst, DecodeStatus::NotReport});
    Bytes emptyChart;
    append(emptyChart, 1, header(8));
    append(emptyChart, 146, {});
    append(emptyChart, 2, {});
    cases.push_back({"empty chart record", emptyChart, DecodeStatus::Damaged});
    Bytes empty;
    cases.push_back({"empty", empty, DecodeStatus::NotReport});
    // Each failure must come with the right status and with a message as well, since the status
    // alone does not say what was wrong.
    for (const auto& c : cases) {
        ReportContent read;
        auto res = decode(c.bytes, Encoding::Storage, &read);
        EXPECT_EQ(res.status, c.status) << c.what;
        EXPECT_FALSE(res.error.empty()) << c.what;
    }
    // Kept out of the loop because it also checks invalidType, which the loop does not look at.
    Bytes guard;
    append(guard, 1, header(8));
    append(guard, 97, Bytes{1, 0, 0, 0, 183, 0, 0, 0});
    append(guard, 2, {});
    ReportContent read;
    auto res = decode(guard, Encoding::Storage, &read);
    EXPECT_EQ(res.status, DecodeStatus::Damaged);
    EXPECT_TRUE(res.invalidType);
}

TEST(ReportCodec, OlderRecordsAndUnknownTypes) {
    Bytes b;
    append(b, 1, header(6));
    // The last two bytes are 0x270F, which is 9999. The reader turns this old mark for all pages
    // into 999999999, while the first page stays 2.
    append(b, 13, Bytes{2, 0, 0x0F, 0x27});  // page range 2 to 9999 = all
    // Two bands are needed before the next record, which sets the height of the band at index 1:
    // 30 times 10 gives the 300 checked below.
    append(b, 10, Bytes{5, 60});
    append(b, 67, Bytes{1, 2, 30, 0});                                      // height in an old unit: times 10
    append(b, 19, Bytes{0, 4, 3, 1, 'a', 'b', 'c'});                        // text object without flags
    // A byte before each of the first three strings gives its length: 2 for KD, 1 for B and 1 for
    // the single byte 0xFF. The last one, A, has no count and runs to the end of the record.
    append(b, 8, Bytes{1, 0, 0, 4, 0, 2, 'K', 'D', 1, 'B', 1, 0xFF, 'A'});  // related table, old link word
    append(b, 14, Bytes{6, 66});                                            // lines per inch, page length
    append(b, 15, Bytes{1, 2, 3, 4});                                       // top, bottom, left, right
    append(b, 32, Bytes{0x0E});                                             // all records, landscape, texts marked
    // Types 154 to 204 are 51 unknown types, one more than the list of unrecognised types holds.
    // They do not make the report unreadable; the list stops at 50 and keeps the first one met at
    // its front.
    for (int t = 154; t < 154 + 51; ++t) append(b, static_cast<std::uint16_t>(t), Bytes{1});
    // An unknown type may also be empty, or come a second time, without harm to the result.
    append(b, 154, Bytes{});
    append(b, 2, {});
    ReportContent c;
    auto res = decode(b, Encoding::Library, &c);
    ASSERT_EQ(res.status, DecodeStatus::Ok) << res.error;
    EXPECT_TRUE(c.characterGrid);
    EXPECT_EQ(c.page.firstPage, 2u);
    EXPECT_EQ(c.page.lastPage, 999999999u);
    EXPECT_EQ(c.bandLines.at(1).fixedHeight, 300);
    ASSERT_EQ(c.texts.size(), 1u);
    EXPECT_EQ(c.texts[0].txflags, 0x10);
    EXPECT_EQ(c.texts[0].text, "abc");
    EXPECT_EQ(c.texts[0].layout.status & 2, 2u);
    EXPECT_EQ(c.page.words[8], 6);
    // A report of the character grid: 66 is no paper's length, so the
    // paper is letter (in tenths of a millimetre), and its right margin word
    // held the line's width, no margin.
    EXPECT_EQ(c.page.words[0], 2794);
    // 2794 and 2159 tenths of a millimetre are 11 and 8.5 inches.
    EXPECT_EQ(c.page.words[20], 2159);
    EXPECT_EQ(c.page.words[3], 0);
    EXPECT_EQ(c.page.words[16], 2);
    EXPECT_EQ(c.page.words[11], 1);
    const auto& rel = std::get<RelatedTableItem>(c.items.at(0).item);
    EXPECT_EQ(rel.linkField, "KD");
    EXPECT_EQ(rel.path, "B");
    EXPECT_EQ(rel.indexPath, "\xFF");
    EXPECT_EQ(rel.alias, "A");
    EXPECT_EQ(c.unrecognisedTypes.size(), 50u);
    EXPECT_EQ(c.unrecognisedTypes.front(), 154);
}

TEST(ReportCodec, OldPageSettingsByteForms) {
    struct Case {
        const char* what;
        std::uint8_t bits17;
        int width, across, length;
    };
    // Without bit 4 of record 17 record 16 carries width, across and length;
    // with it, one record across and the width of the right margin word.
    // The lengths 4 and 3 stand for legal and letter paper, which the
    // conversion of the character-grid page recognises.
    const Case cases[] = {{"oldest", 0x00, 70, 2, 3556}, {"later", 0x10, 9, 0, 2794}};
    for (const auto& k : cases) {
        Bytes b;
        append(b, 1, header(3));
        append(b, 17, Bytes{1, k.bits17, 0, 0});
        // In the oldest form record 16 wins: width 70, across 2, and length code 4, which gives
        // 3556. In the later form its values are passed over: the width is the 9 at the end of
        // record 15, and the length is the 3 from record 14, which gives 2794.
        append(b, 14, Bytes{6, 3});
        append(b, 15, Bytes{1, 2, 3, 9});
        append(b, 16, Bytes{70, 2, 4});
        append(b, 2, {});
        ReportContent c;
        auto res = decode(b, Encoding::Library, &c);
        ASSERT_EQ(res.status, DecodeStatus::Ok) << k.what << ": " << res.error;
        EXPECT_EQ(c.page.words[5], k.width) << k.what;
        EXPECT_EQ(c.page.words[14], k.across) << k.what;
        EXPECT_EQ(c.page.words[0], k.length) << k.what;
    }
    Bytes b;
    append(b, 1, header(3));
    // Here record 38 supplies the values that record 16 supplied above: 3 goes to the word for
    // records across and 40 to the width.
    append(b, 38, Bytes{3, 40});
    append(b, 39, Bytes{0, 2});  // short form: measurement system and unit code
    append(b, 2, {});
    ReportContent c;
    auto res = decode(b, Encoding::Library, &c);
    ASSERT_EQ(res.status, DecodeStatus::Ok) << res.error;
    EXPECT_EQ(c.page.words[14], 3);
    EXPECT_EQ(c.page.words[5], 40);
    EXPECT_EQ(c.measurementSystem, 0);
    EXPECT_EQ(c.unitCode, 2u);
}

TEST(ReportCodec, OldestFieldRecordsAndMeasuresAreRead) {
    // The oldest field, duplicate, calculation and total records: a 13-byte
    // header (a 16-bit flags word) before their data.
    const Bytes head = {7, 0, 0x04, 0x80, 1, 0, 0x05, 0, 3, 12, 0x02, 9, 2};
    // Puts a record's own data behind a copy of the shared header, so the header stays unchanged
    // for the next record type.
    auto with = [&](Bytes tail) {
        Bytes b = head;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // Wraps one record in a revision 3 stream that already has 6 lines per inch, a page of 66
    // lines and margins of 3, 3 and 5, the figures the conversion at the end works on. With
    // after69 set, record 69, twelve zero bytes, comes just before the record under test.
    auto read = [](std::uint16_t type, const Bytes& data, bool after69) {
        Bytes b;
        append(b, 1, header(3));
        append(b, 14, Bytes{6, 66});
        append(b, 15, Bytes{3, 3, 5, 80});
        if (after69) append(b, 69, Bytes(12, 0));
        append(b, type, data);
        append(b, 2, {});
        ReportContent c;
        const auto res = decode(b, Encoding::Library, &c);
        EXPECT_EQ(res.status, DecodeStatus::Ok) << type << ": " << res.error;
        return c;
    };
    auto check = [&](const PlacedEntry& e) {
        EXPECT_EQ(e.field.number, 7u);
        EXPECT_EQ(e.field.flags, 0x8004u);
        EXPECT_EQ(e.field.flagByte, 1);
        EXPECT_EQ(e.layout.line, 3);
        EXPECT_EQ(e.hrow, 12);
        EXPECT_EQ(e.field.length, 9u);
        EXPECT_EQ(e.field.decimals, 2);
    };
    const ReportContent field = read(9, with({'Q', 'T', 'Y'}), false);
    const auto& f = std::get<DataFieldItem>(field.items.at(0).item);
    check(f.entry);
    EXPECT_EQ(f.name, "QTY");
    EXPECT_EQ(f.entry.field.pic, 0x3005u);  // the number right-aligned as old revisions implied
    const ReportContent duplicate = read(5, with({4, 0}), false);
    check(std::get<DuplicateItem>(duplicate.items.at(0).item).entry);
    EXPECT_EQ(std::get<DuplicateItem>(duplicate.items.at(0).item).source, 4);
    // After the byte 253 comes a count of 3 and the name TAX; the rest of the record, without a
    // count, is the expression.
    const ReportContent calc = read(6, with({253, 3, 'T', 'A', 'X', 'Q', '*', '2'}), false);
    const auto& k = std::get<CalculationItem>(calc.items.at(0).item);
    check(k.entry);
    EXPECT_EQ(k.name, "TAX");
    EXPECT_EQ(k.expression, "Q*2");
    // Both types share one layout: source, kind and level, then a name that fills the rest. Type 7
    // alone also marks the report as having old totals.
    for (const std::uint16_t type : {61, 7}) {
        const ReportContent total = read(type, with({4, 0, 0, 1, 'S', 'U', 'M'}), false);
        const auto& t = std::get<TotalItem>(total.items.at(0).item);
        check(t.entry);
        EXPECT_EQ(t.source, 4);
        EXPECT_EQ(t.kind, 0);
        EXPECT_EQ(t.level, 1);
        EXPECT_EQ(t.name, "SUM");
        EXPECT_EQ(total.oldTotals, type == 7);
    }

    // Record 39's long form: the unit of page length, top, bottom, left and
    // right margin and record width. Lines and characters become hundredths
    // of an inch; 66 lines are letter paper. After record 69 nothing is
    // left to convert.
    const ReportContent measures = read(39, Bytes{1, 1, 1, 0, 0, 0}, false);
    // Three lines at 6 to the inch are half an inch, which is 50 hundredths. The left margin of 5
    // characters also becomes 50, so a character counts as a tenth of an inch.
    EXPECT_EQ(measures.page.words[kz::kRsTopMargin], 50);
    EXPECT_EQ(measures.page.words[kz::kRsBottomMargin], 50);
    EXPECT_EQ(measures.page.words[kz::kRsLeftMargin], 50);
    // 66 lines at 6 to the inch are 11 inches. Unlike the margins, the page length is kept in
    // tenths of a millimetre, hence 2794.
    EXPECT_EQ(measures.page.words[kz::kRsPageLength], 2794);
    EXPECT_EQ(measures.unitCode, 0u);
    // The same record 39 now comes after record 69, and the top margin stays 0 instead of becoming
    // 50.
    const ReportContent late = read(39, Bytes{1, 1, 1, 0, 0, 0}, true);
    EXPECT_EQ(late.page.words[kz::kRsTopMargin], 0);
}

TEST(ReportCodec, UserDefinedPaperIsNotKept) {
    const struct {
        std::string name;
        std::string kept;
    } cases[] = {{"A4", "A4"}, {"User-defined", ""}};
    for (const auto& k : cases) {
        // Five zero bytes come first, then the name's length as a 16-bit number and the name
        // without a closing NUL. The upper length byte is fixed at 0, so a name in this table must
        // stay under 256 characters.
        Bytes paper(5, 0);
        paper.push_back(static_cast<std::uint8_t>(k.name.size()));
        paper.push_back(0);
        paper.insert(paper.end(), k.name.begin(), k.name.end());
        Bytes b;
        append(b, 1, header(8));
        append(b, 93, paper);
        append(b, 2, {});
        ReportContent c;
        ASSERT_EQ(decode(b, Encoding::Storage, &c).status, DecodeStatus::Ok) << k.name;
        EXPECT_EQ(c.paperName, k.kept) << k.name;
    }
}

TEST(ReportCodec, OlderRevisionsAreConverted) {
    // Library form: a master table path with an OEM letter, a text object
    // whose attribute byte holds font 2 (+1) and the old underline bit, and
    // a field header with the old italic bit.
    struct Case {
        std::uint8_t revision, minor;
        std::uint8_t textHatt, textFont, fieldHatt;
        std::string path;
    };
    const Case cases[] = {
        {3, 0, 4, 2, 2, "\xFC.DBF"},     // before 4: font moved out; before 7.1: styles; before 7: OEM
        {7, 0, 0x1C, 0, 2, "\x81.DBF"},  // 7.0: styles only
        {7, 1, 0x1A, 0, 4, "\x81.DBF"},  // 7.1: as stored
    };
    for (const auto& k : cases) {
        Bytes h = header(k.revision);
        // The minor number decides as well: 7.0 still has the old style bits and 7.1 does not.
        h[1] = k.minor;
        Bytes b;
        append(b, 1, h);
        append(b, 30, Bytes{0x81, '.', 'D', 'B', 'F'});
        // The attribute byte is 3 times 8 plus 2, or 0x1A. Revision 3 takes the 3 out as font 2
        // and turns style bit 2 into 4. Revision 7.0 leaves the upper bits and changes only the
        // style, giving 0x1C, and 7.1 keeps 0x1A.
        append(b, 65, Bytes{0, 4, 1, static_cast<std::uint8_t>((3 << 3) | 2), 0x10, 'x'});
        // The field's style bit goes the other way: 4 is read as 2 before 7.1 and stays 4 from 7.1
        // on. The two old style bits have thus changed places.
        Bytes field = {0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 5, 4, 10, 0};
        field.push_back('N');
        append(b, 113, field);
        append(b, 2, {});
        ReportContent c;
        auto res = decode(b, Encoding::Library, &c);
        ASSERT_EQ(res.status, DecodeStatus::Ok) << res.error;
        ASSERT_EQ(c.texts.size(), 1u);
        EXPECT_EQ(c.texts[0].layout.hatt, k.textHatt) << int(k.revision) << "." << int(k.minor);
        EXPECT_EQ(c.texts[0].layout.font, k.textFont) << int(k.revision) << "." << int(k.minor);
        EXPECT_EQ(std::get<DataFieldItem>(c.items.at(0).item).entry.layout.hatt, k.fieldHatt) << int(k.revision);
        EXPECT_EQ(c.masterPath, k.path) << int(k.revision);
    }
}

TEST(ReportCodec, FirstRevisionsAreRefused) {
    // Band and page settings of the first revisions have no known
    // conversion: refused with a clear error, from 2.2 (2.1 with record 17's
    // bit 4) on they are read.
    struct Case {
        std::uint8_t revision, minor, bits17;
        DecodeStatus status;
    };
    const Case cases[] = {{1, 5, 0x10, DecodeStatus::Damaged}, {2, 0, 0x10, DecodeStatus::Damaged},
                          {2, 1, 0x00, DecodeStatus::Damaged}, {2, 1, 0x10, DecodeStatus::Ok},
                          {2, 2, 0x00, DecodeStatus::Ok},      {3, 0, 0x00, DecodeStatus::Ok}};
    for (const auto& k : cases) {
        Bytes h = header(k.revision);
        h[1] = k.minor;
        Bytes b;
        append(b, 1, h);
        // For revision 2.1 the header does not settle the matter: with bit 4 set in this record
        // the report is read, without it the report is refused. Revisions 1.5 and 2.0 are refused
        // even with the bit set.
        append(b, 17, Bytes{1, k.bits17, 0, 0});
        append(b, 2, {});
        ReportContent c;
        const auto res = decode(b, Encoding::Library, &c);
        EXPECT_EQ(res.status, k.status) << int(k.revision) << "." << int(k.minor);
        if (k.status != DecodeStatus::Ok) {
            EXPECT_NE(res.error.find("cannot be read"), std::string::npos);
        }
    }
}

// Reports read and written again come back the same: a report without the
// page-layout records keeps the words their absence gives, a text that
// holds a NUL keeps its stored length, and a field whose name (in a
// record of the library form) holds NUL bytes is written, read and written
// again to the same bytes: the name ends at its first NUL.
TEST(ReportCodec, DamagedFixturesRoundTripUnchanged) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    for (const char* name : {"damaged/report-without-records-48-134.kzd", "damaged/report-text-with-nul.kzd",
                             "damaged/report-field-record-shrinks.kzd"}) {
        SCOPED_TRACE(name);
        auto root = kz::storage::readCompoundFile(kz::test::sharedFixture(name));
        ASSERT_TRUE(root);
        const auto* contents = root->find("Contents");
        ASSERT_NE(contents, nullptr);
        for (const Encoding enc : {Encoding::Storage, Encoding::Library}) {
            // The fixture itself is decoded in the storage form each time; the loop's encoding
            // applies to what is written from it. Decoding it with the library form would misread
            // the file.
            MemoryRecordSource src(contents->data.data(), contents->data.size());
            ReportContent first;
            ASSERT_EQ(decodeReport(src, Encoding::Storage, &first).status, DecodeStatus::Ok);
            const Bytes bytes = encodeReport(first, enc, nullptr);
            MemoryRecordSource again(bytes.data(), bytes.size());
            ReportContent second;
            ASSERT_EQ(decodeReport(again, enc, &second).status, DecodeStatus::Ok);
            const Bytes twice = encodeReport(second, enc, nullptr);
            // The two written streams are compared with each other and not with the fixture, whose
            // damage need not be reproduced. The contents are then compared with the first
            // reading, to show that nothing was lost in the first write.
            EXPECT_TRUE(twice == bytes) << "differ from " << kz::doctest::firstRecordDifference(twice, bytes);
            EXPECT_EQ(second.page.words, first.page.words);
            // The sizes must agree before the texts are compared by index. Comparing whole strings
            // also covers their length, so a text cut at its NUL would fail.
            ASSERT_EQ(second.texts.size(), first.texts.size());
            for (std::size_t i = 0; i < first.texts.size(); ++i) EXPECT_EQ(second.texts[i].text, first.texts[i].text);
        }
    }
}

// A report of the SQL edition: the master's data source with its driver
// and attributes, a user statement, and two joined tables (one of another
// database, one with further join pairs) come back as written; no index,
// scope or container record is written.
TEST(ReportCodec, SqlSourcesAndJoinsRoundTrip) {
    const ReportContent c = sqlReport();

    for (Encoding enc : {Encoding::Storage, Encoding::Library}) {
        SCOPED_TRACE(enc == Encoding::Storage ? "storage" : "library");
        EncodeResult er;
        const Bytes first = encodeReport(c, enc, &er);
        ASSERT_TRUE(er.ok) << er.error;
        ReportContent read;
        const Bytes again = roundTrip(first, enc, &read);
        EXPECT_TRUE(again == first) << "differ from " << kz::doctest::firstRecordDifference(again, first);
        EXPECT_TRUE(read.sqlEdition);
        ASSERT_TRUE(read.masterSource);
        EXPECT_EQ(read.masterSource->dataSource, "Orders");
        EXPECT_EQ(read.masterSource->options, 0);
        // The driver and attributes are kept in report files only.
        EXPECT_EQ(read.masterSource->attributes, enc == Encoding::Storage ? c.masterSource->attributes : "");
        EXPECT_EQ(read.sqlOptions, 3);
        EXPECT_EQ(read.userSql, c.userSql);
        EXPECT_EQ(read.databaseName, "main");
        EXPECT_EQ(read.masterPath, "orders");
        EXPECT_TRUE(read.index.path.empty());
        EXPECT_FALSE(read.scope.low32);
        ASSERT_EQ(read.items.size(), 2u);
        const auto& r1 = std::get<RelatedTableItem>(read.items[0].item);
        // The optional source has to be present before the lines below look into it.
        ASSERT_TRUE(r1.sqlSource);
        EXPECT_EQ(r1.sqlSource->database, "main");
        EXPECT_EQ(r1.sqlSource->options, 8);
        EXPECT_EQ(r1.linkField, "cust_id");
        EXPECT_EQ(r1.toField, "id");
        ASSERT_EQ(r1.joins.size(), 2u);
        EXPECT_EQ(r1.joins[1].first, "region");
        EXPECT_EQ(r1.joins[1].table, 1);
        EXPECT_EQ(r1.joins[0].second, "rep_id");
        const auto& r2 = std::get<RelatedTableItem>(read.items[1].item);
        EXPECT_EQ(r2.sqlSource->quote, '`');
        EXPECT_EQ(r2.sqlSource->dataSource, "Other");
        EXPECT_FALSE(r2.sqlSource->database);
        EXPECT_TRUE(r2.joins.empty());
        EXPECT_EQ(r2.linkTable, 255);

        std::vector<int> types;
        for (auto& rec : records(first)) types.push_back(rec.first & 0x3FFF);
        // These include the index record 3. A count of zero shows that the values set in sqlReport
        // were never written, which the empty fields above alone could not tell from values the
        // reader ignored.
        for (int t : {3, 47, 24, 25, 26, 27, 152, 153, 143, 144})
            EXPECT_EQ(std::count(types.begin(), types.end(), t), 0) << t;
        // Works on the first record of each type, so where both tables write a type, the order
        // checked is that of the first one.
        auto pos = [&](int t) { return std::find(types.begin(), types.end(), t) - types.begin(); };
        EXPECT_LT(pos(91), pos(118));
        EXPECT_LT(pos(118), pos(105));
        EXPECT_LT(pos(86), pos(52));
        EXPECT_LT(pos(107), pos(114));
        EXPECT_LT(pos(115), pos(111));
        EXPECT_EQ(std::count(types.begin(), types.end(), 114), 1);  // the second table has no link field

        // Older reports carry the link field and join pairs as 42 and 85.
        ReportContent older;
        const Bytes olderBytes = withOlderJoinRecords(first);
        // Makes sure the rewriting changed something; otherwise the checks below would only repeat
        // the reading of the current form.
        ASSERT_NE(olderBytes, first);
        const DecodeResult res = decode(olderBytes, enc, &older);
        ASSERT_EQ(res.status, DecodeStatus::Ok) << res.error;
        ASSERT_EQ(older.items.size(), 2u);
        const auto& o1 = std::get<RelatedTableItem>(older.items[0].item);
        // Compared with what the current form gave, so the narrower flags must widen to the same
        // values: 0x4 for the link, and 0x4 and 0x100 for the join pairs.
        EXPECT_EQ(o1.toField, r1.toField);
        EXPECT_EQ(o1.toType, r1.toType);
        EXPECT_EQ(o1.linkField, r1.linkField);
        ASSERT_EQ(o1.joins.size(), r1.joins.size());
        for (std::size_t k = 0; k < o1.joins.size(); ++k) {
            EXPECT_EQ(o1.joins[k].type, r1.joins[k].type);
            EXPECT_EQ(o1.joins[k].table, r1.joins[k].table);
            EXPECT_EQ(o1.joins[k].first, r1.joins[k].first);
            EXPECT_EQ(o1.joins[k].second, r1.joins[k].second);
        }
        // The older join records must stay with the table they follow and not spill over into the
        // second one.
        EXPECT_TRUE(std::get<RelatedTableItem>(older.items[1].item).joins.empty());
    }
}
