/*
 * Checks how file paths stored in reports, in Windows or POSIX spelling, are taken apart, made
 * relative and found again on this system. A stored path is turned into an ordered list of
 * candidates drawn from a PathContext: the path itself, the master table's folder, the data folder
 * and the report's folder, with extra extension variants for an index. findStoredFile tries such
 * places first and calls the locate callback last. The later tests work on real files in a
 * temporary folder and address them in Windows spelling, where upper and lower case must not
 * matter.
 */
#include "services/file_locations.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using kz::test::TempDir;
using kz::test::windowsSpelling;

namespace {

// Drops the codes but keeps the order, because the order of the candidates is the order of the
// search and is part of what the tests compare.
std::vector<std::string> paths(const std::vector<kz::FoundFile>& found) {
    std::vector<std::string> out;
    for (const auto& f : found) out.push_back(f.path);
    return out;
}

}  // namespace

TEST(FileLocations, DriveBitsAndDirectories) {
    // Each drive letter has its own bit, counted from A in either case: C is the third letter, so
    // 1 << 2 gives 4, and Z gives 1 << 25. Without a colon there is no drive, hence 0 for a lone
    // letter.
    EXPECT_EQ(kz::driveBitOf("c:\\x"), 4u);
    EXPECT_EQ(kz::driveBitOf("A:"), 1u);
    EXPECT_EQ(kz::driveBitOf("Z:\\"), 1u << 25);
    EXPECT_EQ(kz::driveBitOf("\\\\srv\\share"), 0u);
    EXPECT_EQ(kz::driveBitOf("c"), 0u);
    EXPECT_EQ(kz::driveBitOf("/home"), 0u);

    // The separator added follows the style of the path, and one already there is not doubled. An
    // empty folder stands for the start directory given as the second argument.
    EXPECT_EQ(kz::dirWithBackslash("C:\\DATA", "/start"), "C:\\DATA\\");
    EXPECT_EQ(kz::dirWithBackslash("C:\\DATA\\", "/start"), "C:\\DATA\\");
    EXPECT_EQ(kz::dirWithBackslash("/srv/data", "/start"), "/srv/data/");
    EXPECT_EQ(kz::dirWithBackslash("", "/start"), "/start/");

    EXPECT_EQ(kz::copyFileName("C:\\DATA\\X.DBF"), "X.DBF");
    EXPECT_EQ(kz::copyFileName("X.DBF"), "X.DBF");
    EXPECT_EQ(kz::copyFileName("/srv/x.dbf"), "x.dbf");
    // Only the name of the first path is used; its folder is replaced by the second argument.
    EXPECT_EQ(kz::joinDirAndName("D:\\OLD\\X.DBF", "C:\\NEW"), "C:\\NEW\\X.DBF");
    EXPECT_EQ(kz::displayNameOf(""), "");
    EXPECT_EQ(kz::displayNameOf("C:\\R\\SALES.REP"), "SALES.REP");
}

TEST(FileLocations, RootsAndRelativePaths) {
    // The result is the index just past the drive or share: two backslashes, srv, a backslash and
    // share make 2 + 3 + 1 + 5 = 11. A server without a share counts to its end, and a POSIX path
    // has no such prefix and gives 0.
    EXPECT_EQ(kz::rootPrefixEnd("\\\\srv\\share\\dir\\x"), 11u);
    EXPECT_EQ(kz::rootPrefixEnd("\\\\srv\\share"), 11u);  // no separator after the share
    EXPECT_EQ(kz::rootPrefixEnd("\\\\srv"), 5u);
    EXPECT_EQ(kz::rootPrefixEnd("C:\\x"), 2u);
    EXPECT_EQ(kz::rootPrefixEnd("/home/x"), 0u);

    const struct {
        const char* path;
        bool root;
    } roots[] = {
        {"C:", true}, {"C:\\", true},      {"\\\\srv\\share", true},       {"\\\\srv\\share\\", true},
        {"/", true},  {"C:\\DATA", false}, {"\\\\srv\\share\\dir", false}, {"", false},
        {"C", false}, {"/home", false},
    };
    // A root counts with or without its closing separator, but a letter without its colon and an
    // empty path are not roots.
    for (auto r : roots) EXPECT_EQ(kz::isRootPath(r.path), r.root) << r.path;

    const struct {
        const char* path;
        const char* base;
        const char* want;
    } rel[] = {
        {"C:\\DATA\\ORDERS.DBF", "C:\\DATA\\CUSTOMER.DBF", "ORDERS.DBF"},
        {"C:\\data\\ORDERS.DBF", "c:\\DATA\\CUSTOMER.DBF", "ORDERS.DBF"},
        {"C:\\OTHER\\ORDERS.DBF", "C:\\DATA\\CUSTOMER.DBF", "\\OTHER\\ORDERS.DBF"},
        {"D:\\DATA\\ORDERS.DBF", "C:\\DATA\\CUSTOMER.DBF", "D:\\DATA\\ORDERS.DBF"},
        {"\\\\S\\SH\\D\\O.DBF", "\\\\s\\sh\\D\\C.DBF", "O.DBF"},
        {"\\\\S\\SH\\E\\O.DBF", "\\\\s\\sh\\D\\C.DBF", "\\E\\O.DBF"},
        {"\\\\S\\OTHER\\D\\O.DBF", "\\\\S\\SH\\D\\C.DBF", "\\\\S\\OTHER\\D\\O.DBF"},
        {"\\\\S\\SH\\D\\O.DBF", "C:\\D\\C.DBF", "\\\\S\\SH\\D\\O.DBF"},
        {"C:\\DATA\\ORDERS.DBF", "", "C:\\DATA\\ORDERS.DBF"},
        {"/srv/data/orders.dbf", "/srv/data/customer.dbf", "orders.dbf"},
        {"/srv/other/orders.dbf", "/srv/data/customer.dbf", "/srv/other/orders.dbf"},
        {"/srv/Data/orders.dbf", "/srv/data/customer.dbf", "/srv/Data/orders.dbf"},
    };
    // Three outcomes for Windows paths: the same folder leaves the bare name, another folder on
    // the same drive or share leaves the path from its root, and another drive or share leaves the
    // path whole. Case is ignored there. POSIX paths are compared with case and have no drive to
    // drop, so anything outside the base's folder stays complete.
    for (auto r : rel) EXPECT_EQ(kz::makeRelativePath(r.path, r.base), r.want) << r.path << " | " << r.base;
}

TEST(FileLocations, ReportDirectory) {
    kz::PathContext ctx;
    ctx.dataDirectory = "C:\\DATA";
    EXPECT_EQ(kz::reportDirectory(ctx), "C:\\DATA\\");
    // The master table's folder takes precedence over the data folder. It comes back without a
    // closing separator, whereas the data folder above got one, so a caller cannot count on either
    // form.
    ctx.masterTablePath = "C:\\SALES\\CUSTOMER.DBF";
    EXPECT_EQ(kz::reportDirectory(ctx), "C:\\SALES");
}

TEST(FileLocations, SearchCodes) {
    kz::PathContext ctx;
    ctx.masterTablePath = "C:\\MAIN\\CUSTOMER.DBF";
    ctx.dataDirectory = "D:\\DATA";
    ctx.defaultIndexExt = "NDX";

    // The code table, with and without the extension variant.
    const struct {
        int code;
        int withVariant;
        int without;
    } codes[] = {
        {1, 6, 2}, {2, 7, 3}, {4, 5, 1}, {5, 1, 1}, {6, 2, 2}, {8, 4, 4}, {3, 3, 3}, {0, 3, 3}, {99, 3, 3},
    };
    // A stored code leads to one result when the extension variant applies and to another when it
    // does not. Code 4 gives 5 for ORDERS.MDX as an index, but 1 for a table or when the extension
    // already equals the default NDX in any case. Codes outside the table, such as 0 and 99, give
    // 3.
    for (auto c : codes) {
        EXPECT_EQ(kz::storedPathCode(c.code, "ORDERS.MDX", false, ctx), c.withVariant) << c.code;
        EXPECT_EQ(kz::storedPathCode(c.code, "ORDERS.MDX", true, ctx), c.without) << c.code;
        EXPECT_EQ(kz::storedPathCode(c.code, "ORDERS.ndx", false, ctx), c.without) << c.code;
    }

    // An index stored as ORDERS.MDX with IndExt NDX: as given, as .NDX, in
    // the master table's folder under both, in the data folder under both.
    EXPECT_EQ(paths(kz::searchCandidates("E:\\OLD\\ORDERS.MDX", false, ctx)),
              (std::vector<std::string>{"E:\\OLD\\ORDERS.MDX", "E:\\OLD\\ORDERS.NDX", "C:\\MAIN\\ORDERS.MDX",
                                        "C:\\MAIN\\ORDERS.NDX", "D:\\DATA\\ORDERS.MDX", "D:\\DATA\\ORDERS.NDX"}));
    // A table: no extension variants; the report's own folder before the user.
    ctx.reportPath = "/home/u/reports/sales.rep";
    // The last candidate comes from reportPath, which has just been set; the index list above was
    // built while it was empty and ends with the data folder.
    EXPECT_EQ(paths(kz::searchCandidates("E:\\OLD\\ORDERS.DBF", true, ctx)),
              (std::vector<std::string>{"E:\\OLD\\ORDERS.DBF", "C:\\MAIN\\ORDERS.DBF", "D:\\DATA\\ORDERS.DBF",
                                        "/home/u/reports/ORDERS.DBF"}));

    // A bare name is placed in the master table's folder and gets code 2.
    auto q = kz::qualifyPath("ORDERS.DBF", true, ctx);
    EXPECT_EQ(q.path, "C:\\MAIN\\ORDERS.DBF");
    EXPECT_EQ(q.code, 2);
    // A path from the root without a drive takes the drive of the master table, here C:, and
    // counts as a path given in full, code 1.
    q = kz::qualifyPath("\\OTHER\\ORDERS.NDX", false, ctx);
    EXPECT_EQ(q.path, "C:\\OTHER\\ORDERS.NDX");
    EXPECT_EQ(q.code, 1);
    // A leading 0xFF byte marks a name that is not a path, so it must pass through unchanged.
    q = kz::qualifyPath("\xFFSPECIAL", true, ctx);
    EXPECT_EQ(q.path, "\xFFSPECIAL");
    q = kz::qualifyPath("/srv/x.dbf", true, ctx);
    EXPECT_EQ(q.path, "/srv/x.dbf");
    EXPECT_EQ(q.code, 1);

    // In the SQL edition a bare name goes below databaseName; the master table is a bare name here
    // as well and offers no folder.
    kz::PathContext sql;
    sql.masterTablePath = "CUSTOMERS";
    sql.sqlEdition = true;
    sql.databaseName = "C:\\DB";
    EXPECT_EQ(kz::qualifyPath("ORDERS", true, sql).path, "C:\\DB\\ORDERS");

    // The dot in the folder A.B must not be taken for the start of an extension: ORDERS has none,
    // so NDX is added to it.
    EXPECT_EQ(kz::candidatePath(6, "C:\\A.B\\ORDERS", ctx), "C:\\MAIN\\ORDERS.NDX");
    EXPECT_EQ(kz::candidatePath(8, "C:\\X\\ORDERS.DBF", ctx), "/home/u/reports/ORDERS.DBF");
}

TEST(FileLocations, FindsAMovedTableBesideTheReport) {
    TempDir tmp;
    fs::create_directories(tmp / "reports");
    kz::test::writeFile(tmp / "reports" / "customer.dbf", "x");
    kz::test::writeFile(tmp / "reports" / "sales.rep", "x");

    kz::PathContext ctx;
    ctx.masterTablePath = "C:\\DATA\\CUSTOMER.DBF";
    ctx.dataDirectory = "C:\\NOWHERE";
    ctx.reportPath = (tmp / "reports" / "sales.rep").string();
    int asked = 0;
    kz::LocateCallback locate = [&](const kz::LocateRequest&) -> std::optional<std::string> {
        ++asked;
        return std::nullopt;
    };
    // Neither the stored folder nor the data folder leads to the file, so the report's folder
    // supplies it. The result carries the spelling on disk, customer.dbf, and the callback is not
    // called.
    auto found = kz::findStoredFile("C:\\DATA\\CUSTOMER.DBF", true, true, true, ctx, {}, 0, locate);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, (tmp / "reports" / "customer.dbf").string());
    EXPECT_EQ(found->code, kz::kPathReportDir);
    EXPECT_EQ(asked, 0);

    // Found in the master table's folder (given in Windows spelling).
    fs::create_directories(tmp / "main");
    kz::test::writeFile(tmp / "main" / "orders.ndx", "x");
    ctx.masterTablePath = windowsSpelling(tmp / "main") + "\\CUSTOMER.DBF";
    ctx.defaultIndexExt = "NDX";
    // Only orders.ndx exists, so the match needs both the master table's folder and the default
    // extension in place of MDX.
    found = kz::findStoredFile("E:\\OLD\\ORDERS.MDX", false, true, false, ctx, {}, 0, locate);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, (tmp / "main" / "orders.ndx").string());
    EXPECT_EQ(found->code, kz::kPathMasterDirIndexExt);
}

TEST(FileLocations, AsksTheUserLast) {
    TempDir tmp;
    kz::PathContext ctx;
    ctx.masterTablePath = "C:\\DATA\\CUSTOMER.DBF";
    kz::LocateSettings settings;
    settings.dataDirectory = tmp.path().string();
    settings.indexExt = "";
    kz::LocateRequest seen;
    kz::LocateCallback choose = [&](const kz::LocateRequest& r) -> std::optional<std::string> {
        seen = r;
        // The answer is taken as given: the test makes no such file, and the path still comes back
        // with kPathAskUser.
        return std::string("/chosen/orders.ntx");
    };
    auto found = kz::findStoredFile("C:\\DATA\\ORDERS.NTX", false, false, false, ctx, settings, 7, choose);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, "/chosen/orders.ntx");
    EXPECT_EQ(found->code, kz::kPathAskUser);
    EXPECT_EQ(seen.kind, kz::LocateRequest::Index);
    EXPECT_EQ(seen.errorCode, 7);
    EXPECT_EQ(seen.path, "C:\\DATA\\ORDERS.NTX");
    EXPECT_EQ(seen.initialDirectory, tmp.path().string());  // the stored folder does not exist
    EXPECT_EQ(seen.titleTextId, 180u);
    EXPECT_EQ(seen.helpContext, 1056u);
    EXPECT_EQ(seen.filterTextId, 207u);
    EXPECT_EQ(seen.defaultExtension, "??x");

    kz::LocateCallback cancel = [](const kz::LocateRequest&) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_FALSE(kz::findStoredFile("C:\\DATA\\ORDERS.NTX", false, false, false, ctx, settings, 7, cancel));
    EXPECT_FALSE(kz::findStoredFile("C:\\DATA\\ORDERS.NTX", false, false, false, ctx, settings, 7, nullptr));
    // The literal is split because a hex escape takes in every hex digit that follows; written in
    // one piece, the 7 would become part of the escape.
    auto special = kz::findStoredFile(
        "\xFF"
        "7",
        false, false, false, ctx, settings, 7, cancel);
    ASSERT_TRUE(special);
    EXPECT_EQ(special->path,
              "\xFF"
              "7");

    auto table = kz::tableOrIndexRequest(tmp.path().string() + "/x.dbf", true, true, 1, settings);
    // The closing slash shows that the folder comes from the path itself, since dataDirectory
    // names the same folder without one.
    EXPECT_EQ(table.initialDirectory, tmp.path().string() + "/");
    EXPECT_EQ(table.titleTextId, 67u);
    EXPECT_EQ(table.defaultExtension, "DBF");
    EXPECT_EQ(table.helpContext, 1044u);
    settings.imageDir = "/pics";
    auto pic = kz::pictureFileRequest("C:\\P\\LOGO.BMP", settings);
    EXPECT_EQ(pic.initialName, "");
    EXPECT_EQ(pic.initialDirectory, "/pics");
}

TEST(FileLocations, FileTests) {
    TempDir tmp;
    const std::string base = windowsSpelling(tmp.path());
    kz::test::writeFile(tmp / "data.txt", "hello");
    EXPECT_TRUE(kz::canOpenForRead(base + "\\DATA.TXT"));
    auto st = kz::fileStatus(base + "\\DATA.TXT");
    ASSERT_TRUE(st);
    EXPECT_EQ(st->size, 5u);
    EXPECT_EQ(st->attributes, 0x80u);
    EXPECT_TRUE(kz::isDirectory(base));
    EXPECT_FALSE(kz::isDirectory(base + "\\DATA.TXT"));
    EXPECT_FALSE(kz::isDirectory(""));

    kz::FileStatus status;
    // The check makes the file and removes it again, so status describes a file that existed for a
    // moment and is gone afterwards.
    EXPECT_EQ(kz::checkFileCreatable(base + "\\NEW.TXT", &status), 1);
    EXPECT_TRUE(status.exists);
    EXPECT_FALSE(fs::exists(tmp / "NEW.TXT"));
    EXPECT_EQ(kz::checkFileCreatable(base + "\\NOFOLDER\\NEW.TXT", &status), 0);
    EXPECT_EQ(kz::checkFileCreatable(base + "\\data.txt", &status), 1);
    EXPECT_EQ(status.size, 5u);

    // Starts at a value no probe here returns, so that a probe which left it untouched would show.
    // A failed probe sets it to 0.
    std::uint32_t attributes = 7;
    int probe = kz::openFileProbe(base + "\\DATA.TXT", false, false, 0x80, &attributes);
    ASSERT_GE(probe, 0);
    ::close(probe);
    EXPECT_EQ(attributes, 0x80u);
    EXPECT_EQ(kz::openFileProbe(base + "\\MISSING.TXT", false, false, 0x80, &attributes), -1);
    EXPECT_EQ(attributes, 0u);
    probe = kz::openFileProbe(base + "\\MADE.TXT", true, true, 0x01, &attributes);
    ASSERT_GE(probe, 0);
    ::close(probe);
    EXPECT_TRUE(fs::exists(tmp / "MADE.TXT"));
    EXPECT_EQ(attributes, 0x01u);  // made read-only

    int fd = kz::createFileForWrite(base + "\\DATA.TXT");  // the existing file, truncated
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(kz::test::readFile(tmp / "data.txt"), "");

    EXPECT_EQ(kz::deleteFileIfExists(base + "\\Data.Txt"), 1);
    EXPECT_EQ(kz::deleteFileIfExists(base + "\\Data.Txt"), 0);
    EXPECT_EQ(kz::deleteFileIfExists(""), 0);
}
