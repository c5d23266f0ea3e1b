// The values with a syntax of their own: destinations, paper names, the
// master index, the alias overrides, report paths and printer matching.
#include <gtest/gtest.h>

#include "viewer/control_keys.h"
#include "viewer/printer_catalog.h"

namespace kz::viewer {
namespace {

// A key is tried as a digit, a letter or a format word, with the word's case ignored. Longer text
// that fits none of these, such as "Weekly", is kept as the name of an export entry with the
// printer as destination, while a single character that fits nothing is refused.
TEST(ControlKeys, DecodesTheDestination) {
    struct Case {
        const char* value;
        bool table;
        bool ok;
        int destination;
        const char* exportName;
    };
    // The digits run from 0 to 8, so 9 is refused. "L" depends on the second argument: it means
    // HTML when the key comes from a control table and is refused otherwise.
    const Case cases[] = {
        {"", false, true, kDestPrinter, ""},
        {"?", false, true, kDestAsk, ""},
        {"p", false, true, kDestPrint, ""},
        {"0", false, true, 0, ""},
        {"8", false, true, 8, ""},
        {"9", false, false, 0, ""},
        {"D", false, true, kDestScreen, ""},
        {"a", false, true, kDestText, ""},
        {"TXT", false, true, kDestText, ""},
        {"x", false, true, kDestXbase, ""},
        {"wks", false, true, kDestWorksheet, ""},
        {"RTF", false, true, kDestRichText, ""},
        {"msword", false, true, kDestWordMerge, ""},
        {"csv", false, true, kDestTextData, ""},
        {"html", false, true, kDestHtml, ""},
        {"v", false, true, kDestViewerDocument, ""},
        {"L", false, false, 0, ""},
        {"L", true, true, kDestHtml, ""},
        {"Weekly", false, true, kDestPrinter, "Weekly"},
    };
    for (const Case& c : cases) {
        const PrinterKey k = decodePrinterKey(c.value, c.table);
        EXPECT_EQ(k.ok, c.ok) << c.value;
        if (!c.ok) {
            // The refused character is handed back as it was typed. A refused key is not checked
            // further, so its destination has no promised value here.
            EXPECT_EQ(k.badChar, c.value[0]);
            continue;
        }
        EXPECT_EQ(k.destination, c.destination) << c.value;
        EXPECT_EQ(k.exportName, c.exportName) << c.value;
    }
    // The export type is a numbering apart from the destinations. A destination that is no export,
    // such as the screen, gives -1.
    EXPECT_EQ(exportTypeOfDestination(kDestHtml), 8);
    EXPECT_EQ(exportTypeOfDestination(kDestTextData), 6);
    EXPECT_EQ(exportTypeOfDestination(kDestScreen), -1);
}

// Two results are not paper codes and must be kept apart: -1 stands for "(Default)" and 0 for a
// name that is not known. Letter case does not matter, as "letter" shows.
TEST(ControlKeys, PaperNames) {
    EXPECT_EQ(paperCodeOf("A4"), 9);
    EXPECT_EQ(paperCodeOf("letter"), 1);
    EXPECT_EQ(paperCodeOf("(Default)"), -1);
    EXPECT_EQ(paperCodeOf("Tabloid"), 0);
}

TEST(ControlKeys, MasterIndex) {
    // The value is split at its commas into file, order and tag, and blanks around the parts are
    // dropped. The order has three kinds of result: "r" gives 0, "C" gives the letter itself, and
    // an absent or empty part gives -1.
    MasterIndexKey k = parseMasterIndex("cust.ndx, r");
    EXPECT_TRUE(k.ok);
    EXPECT_EQ(k.file, "cust.ndx");
    EXPECT_EQ(k.order, 0);
    EXPECT_EQ(k.tag, "");
    k = parseMasterIndex("cust.cdx,C,NAME");
    EXPECT_EQ(k.order, 'C');
    EXPECT_EQ(k.tag, "NAME");
    // The empty middle part keeps its place, so NAME is read as the tag and not as the order.
    k = parseMasterIndex(" cust.cdx ,, NAME ");
    EXPECT_EQ(k.file, "cust.cdx");
    EXPECT_EQ(k.order, -1);
    EXPECT_EQ(k.tag, "NAME");
    k = parseMasterIndex("cust.ndx");
    EXPECT_EQ(k.order, -1);
    // Too long a part refuses the key instead of being cut: here a tag of 33 characters, then a
    // file name of 261.
    EXPECT_FALSE(parseMasterIndex("cust.cdx,C," + std::string(33, 'T')).ok);
    EXPECT_FALSE(parseMasterIndex(std::string(261, 'f')).ok);
}

TEST(ControlKeys, AliasOverrides) {
    // ORD2024 has no extension, so .DBF is added; cust.dbf below has one and stays as written.
    AliasKey a = parseAliasOverride("ORDERS=C:\\DATA\\ORD2024");
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.value.alias, "ORDERS");
    EXPECT_EQ(a.value.table, "C:\\DATA\\ORD2024.DBF");
    a = parseAliasOverride("  CUST = cust.dbf , cust.ndx , BYNAME ");
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.value.alias, "CUST");
    EXPECT_EQ(a.value.table, "cust.dbf");
    EXPECT_EQ(a.value.index, "cust.ndx");
    EXPECT_EQ(a.value.tag, "BYNAME");
    // An empty table is accepted and stays empty: no lone ".DBF" is made of it.
    a = parseAliasOverride("CUST=");
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.value.table.empty());
    // The leading comma marks the table as left out, so an index can be given without one.
    a = parseAliasOverride("CUST=,idx.ndx");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.value.index, "idx.ndx");
    // A blank value is reported through its own flag, so a caller can tell it from a malformed
    // one.
    EXPECT_TRUE(parseAliasOverride("   ").empty);
    EXPECT_FALSE(parseAliasOverride("CUSTOMERS=x").ok);  // 9 characters
    EXPECT_FALSE(parseAliasOverride("no equals sign").ok);
    EXPECT_TRUE(parseAliasOverride("CUST= ").ok);  // the alias alone
    EXPECT_TRUE(parseAliasOverride("CUST= ,").ok);

    // The numbers run from 1 to 99, and 0 means that the name is no alias key. RI_ALIAS0,
    // RI_ALIAS100 and RI_ALIASX therefore give the same answer.
    EXPECT_EQ(aliasKeyNumber("RI_ALIAS3"), 3);
    EXPECT_EQ(aliasKeyNumber("ri_alias99"), 99);
    EXPECT_EQ(aliasKeyNumber("RI_ALIAS0"), 0);
    EXPECT_EQ(aliasKeyNumber("RI_ALIAS100"), 0);
    EXPECT_EQ(aliasKeyNumber("RI_ALIASX"), 0);
}

TEST(ControlKeys, KeyKindsAndReportPaths) {
    // The RI_ prefix alone does not make a control key: RI_COPIES has it and is turned down. A
    // numbered name such as RI_SORT3 is recognised with its digit.
    EXPECT_TRUE(isControlKeyName("ri_report"));
    EXPECT_TRUE(isControlKeyName("RI_SORT3"));
    EXPECT_FALSE(isControlKeyName("RI_COPIES"));
    EXPECT_FALSE(isControlKeyName("CUSTNO"));
    EXPECT_TRUE(isNumberKeyName("RI_WPARENT"));
    EXPECT_TRUE(isFlagKeyName("RI_PEQUIT"));

    // The folder may come with or without its closing slash, and the path holds one slash either
    // way. The kind of path chooses the extension.
    EXPECT_EQ(resolveReportPath(ReportPathKind::Report, "sales", "/srv/lib/"), "/srv/lib/sales.KZD");
    EXPECT_EQ(resolveReportPath(ReportPathKind::Library, "year", "/srv/lib"), "/srv/lib/year.QV5");
    // The SQL viewer adds its own edition's extensions.
    EXPECT_EQ(resolveReportPath(ReportPathKind::Report, "sales", "/srv/lib/", true), "/srv/lib/sales.KQD");
    EXPECT_EQ(resolveReportPath(ReportPathKind::Library, "year", "/srv/lib", true), "/srv/lib/year.QV6");
    // A full path with its own extension is left as it is. An empty name stays empty, so it cannot
    // turn into the path of the library folder.
    EXPECT_EQ(resolveReportPath(ReportPathKind::Report, "/tmp/x.rep", "/srv/lib/"), "/tmp/x.rep");
    EXPECT_EQ(resolveReportPath(ReportPathKind::Report, "", "/srv/lib/"), "");
}

TEST(PrinterMatching, ByNameThenPortFromThere) {
    // The order of this list matters: two names differ only in case, at positions 0 and 2, and
    // positions 2 and 3 share a port.
    const std::vector<PrinterInfo> printers = {
        {"Laser", "usb://a"}, {"Draft", "lpd://b"}, {"laser", "ipp://c"}, {"Other", "ipp://c"}};
    EXPECT_EQ(matchPrinter(printers, "LASER", "")->port, "usb://a");
    EXPECT_EQ(matchPrinter(printers, "laser", "ipp://c")->name, "laser");
    // From the named printer on, the first on that port.
    EXPECT_EQ(matchPrinter(printers, "Draft", "ipp://c")->name, "laser");
    EXPECT_EQ(matchPrinter(printers, "", "lpd://b")->name, "Draft");
    EXPECT_FALSE(matchPrinter(printers, "Missing", ""));
    EXPECT_FALSE(matchPrinter(printers, "Other", "usb://a"));
    EXPECT_FALSE(matchPrinter(printers, "", ""));
}

}  // namespace
}  // namespace kz::viewer
