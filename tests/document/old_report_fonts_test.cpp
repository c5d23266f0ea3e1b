// The fonts of reports saved by older revisions: old font numbers mapped to
// installed faces through the mapping file, by driver or by pitch; texts
// from the OEM character set; the chain marks of the objects.
#include <gtest/gtest.h>

#include <cstdlib>

#include "document/old_report_fonts.h"
#include "services/library_manager.h"
#include "services/work_blocks.h"
#include "tests/support/test_support.h"

namespace kz::doc {
namespace {

struct Fonts : OldReportFontSource {
    std::filesystem::path file;
    std::vector<std::string> faces{"Courier New", "Arial", "Times New Roman", std::string(kLineDrawFace)};
    std::filesystem::path mappingFile() const override { return file; }
    std::vector<std::string> installedFaces() const override { return faces; }
};

TextObject text(std::string s, int line, int column, int fontNumber, std::uint8_t style = 0) {
    TextObject t;
    t.text = std::move(s);
    t.layout.line = static_cast<std::uint8_t>(line);
    t.hrow = static_cast<std::uint8_t>(column);
    t.layout.hlen = static_cast<std::uint8_t>(t.text.size());
    t.layout.hatt = static_cast<std::uint8_t>(fontNumber << 3 | style);
    return t;
}

// A revision-6 report: a face list of its own, three texts and a field.
ReportContent oldReport() {
    ReportContent c;
    c.header.revision = 6;
    c.header.minor = 0;
    c.fontFaces = {"Courier New"};
    c.texts.push_back(text("Gr\x94\xE1\x65", 0, 0, 1, 1));  // a German word in the OEM set, bold
    c.texts.push_back(text("\xC4\xC4\xC4", 1, 0, 2));       // a line of line-draw characters
    c.texts.push_back(text("K\x84se", 2, 0, 5));
    DataFieldItem f;
    f.name = "CITY";
    f.entry.layout.hatt = static_cast<std::uint8_t>(2 << 3 | 4);
    f.entry.layout.line = 0;
    f.entry.hrow = 10;
    f.entry.field.length = 8;
    c.items.push_back({f});
    c.page.words[kRsOutputKind] = 1;
    return c;
}

std::string faceOf(const ReportContent& c, const LayoutBlock& l) {
    return l.font < c.fontFaces.size() ? c.fontFaces[l.font] : "(none)";
}

TEST(OldFonts, ADriversListsPickTheFirstInstalledFaceOfEachFontNumber) {
    test::TempDir dir;
    Fonts fonts;
    fonts.file = dir / "kzdfif.ini";
    // Font 1: Helv is not installed, the blank before Arial hides it, Times
    // New Roman is next;
    // font 2: Arial; font 5 names nothing installed.
    test::writeFile(fonts.file, "[HPPCL]\n1=Courier New\n2=Helv, Arial,Times New Roman\n3=Helv,Arial\n6=Tms Rmn\n");
    ReportContent c = oldReport();
    ConvertOldReportFonts(c, "C:\\WINDOWS\\SYSTEM\\HPPCL.DRV", fonts);

    EXPECT_EQ(faceOf(c, c.texts[0].layout), "Times New Roman");
    EXPECT_EQ(c.texts[0].layout.hatt, 1);          // the style stays, the number goes
    EXPECT_EQ(c.texts[0].text, "Gr\xF6\xDF\x65");  // from the OEM set
    // The line-draw face draws the OEM line characters as they stand.
    EXPECT_EQ(faceOf(c, c.texts[1].layout), kLineDrawFace);
    EXPECT_EQ(c.texts[1].text, "\xC4\xC4\xC4");
    EXPECT_EQ(c.texts[2].layout.font, 0);  // no face found: the report's default
    EXPECT_EQ(c.texts[2].text, "K\xE4se");
    const auto& field = std::get<DataFieldItem>(c.items[0].item).entry;
    EXPECT_EQ(faceOf(c, field.layout), "Arial");
    EXPECT_EQ(field.layout.hatt, 4);
    EXPECT_EQ(c.page.words[kRsOutputKind], 0);
    EXPECT_EQ(c.page.pitch, 10);  // a driver's report keeps its pitch

    // A driver without a section of its own maps nothing: the objects take
    // the report's default face and their texts are converted, but for the
    // line-draw characters the line-draw face draws.
    ReportContent other = oldReport();
    ConvertOldReportFonts(other, "EPSON9.DRV", fonts);
    EXPECT_EQ(other.texts[0].layout.font, 0);
    EXPECT_EQ(other.texts[0].text, "Gr\xF6\xDF\x65");
    EXPECT_EQ(faceOf(other, other.texts[1].layout), kLineDrawFace);
    EXPECT_EQ(other.texts[2].layout.font, 0);
    EXPECT_EQ(std::get<DataFieldItem>(other.items[0].item).entry.layout.font, 0);
}

TEST(OldFonts, WithoutADriverThePitchChoosesTheListAndTheSize) {
    test::TempDir dir;
    Fonts fonts;
    fonts.file = dir / "kzdfif.ini";
    struct Case {
        int pitch;
        const char* compPitch;
        int charsPerInch, points;
        const char* face;
    };
    const Case cases[] = {
        {0, "17", 10, 120, "Courier New"},     {10, "17", 10, 120, "Courier New"},
        {1, "17", 12, 100, "Arial"},           {12, "17", 12, 100, "Arial"},
        {2, "17", 17, 70, "Times New Roman"},  {2, "3", 10, 120, "Times New Roman"},
        {2, "31", 10, 120, "Times New Roman"}, {2, "", 10, 120, "Times New Roman"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.pitch) + " " + k.compPitch);
        test::writeFile(fonts.file, std::string("[None]\n10=Courier New\n12=Arial\nCompressed=Times New Roman\n") +
                                        "CompPitch=" + k.compPitch + "\n");
        ReportContent c = oldReport();
        c.page.pitch = static_cast<std::uint16_t>(k.pitch);
        ConvertOldReportFonts(c, "", fonts);
        EXPECT_EQ(c.page.pitch, k.charsPerInch);
        for (const TextObject& t : c.texts) {
            EXPECT_EQ(t.layout.hpoints, static_cast<std::uint32_t>(k.points));
            EXPECT_EQ(faceOf(c, t.layout), k.face);
        }
        // Without a driver, a text of line-draw characters is converted too.
        EXPECT_NE(c.texts[1].text, "\xC4\xC4\xC4");
        EXPECT_EQ(faceOf(c, std::get<DataFieldItem>(c.items[0].item).entry.layout), k.face);
    }
    // No mapping file: every object on the default face, 10 characters an inch.
    ReportContent c = oldReport();
    c.page.pitch = 2;
    ConvertOldReportFonts(c, "", Fonts{});
    EXPECT_EQ(c.page.pitch, 10);
    EXPECT_EQ(c.texts[0].layout.font, 0);
    EXPECT_EQ(c.texts[0].text, "Gr\xF6\xDF\x65");
}

// The program's folder holds no mapping file, so the library manager names
// it bare: the file read is the one in the user's settings folder, not one
// that happens to lie in the folder the program was started from.
TEST(OldFonts, ABareMappingFileIsTheOneInTheSettingsFolder) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "config/kzreport");
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::create_directories(dir / "started");
    test::writeFile(dir / "config/kzreport/kzdfif.ini", "[HPPCL]\n1=Courier New\n2=Arial\n");
    test::writeFile(dir / "started/kzdfif.ini", "[HPPCL]\n1=Courier New\n2=Times New Roman\n");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    const std::filesystem::path savedFolder = std::filesystem::current_path();
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    std::filesystem::current_path(dir / "started");

    const CExplicitLibraryManager manager(ProgramKind{}, (dir / "bin").string());
    Fonts fonts;
    fonts.file = manager.GetFontInfoIniPath();
    ReportContent c = oldReport();
    ConvertOldReportFonts(c, "HPPCL.DRV", fonts);

    std::filesystem::current_path(savedFolder);
    if (oldConfig)
        ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(fonts.file, "kzdfif.ini");
    EXPECT_EQ(faceOf(c, c.texts[0].layout), "Arial");
}

TEST(OldFonts, AnObjectContinuesTheTextItFollowsDirectly) {
    ReportContent c;
    c.texts.push_back(text("Name:", 0, 0, 0));  // first on its line
    c.texts.push_back(text("x", 0, 13, 0));     // after the field, with no gap
    c.texts.push_back(text("far", 0, 20, 0));   // a gap before it
    c.texts.push_back(text("next", 1, 0, 0));   // another line
    c.texts.push_back(text("on", 1, 4, 0));     // follows a text marked as read
    c.texts[3].layout.status = 0x02;
    c.texts[4].layout.status = 0x02;
    DataFieldItem f;
    f.entry.hrow = 5;
    f.entry.field.length = 8;  // the display width: it ends at column 13
    f.entry.layout.status = 0x02;
    c.items.push_back({f});
    DataFieldItem unplaced;  // not in the layout: no object
    unplaced.entry.field.flags = 0x8000;
    unplaced.entry.hrow = 13;
    c.items.push_back({unplaced});
    UpdateChainedTextFlags(c);
    auto own = [](const LayoutBlock& l) { return (l.status & 0x02) != 0; };
    EXPECT_TRUE(own(c.texts[0].layout));
    EXPECT_FALSE(own(std::get<DataFieldItem>(c.items[0].item).entry.layout));
    EXPECT_EQ(std::get<DataFieldItem>(c.items[0].item).entry.layout.hlen, 8);
    EXPECT_TRUE(own(c.texts[1].layout));  // the field was marked as read
    EXPECT_TRUE(own(c.texts[2].layout));
    EXPECT_TRUE(own(c.texts[3].layout));
    EXPECT_TRUE(own(c.texts[4].layout));
}

}  // namespace
}  // namespace kz::doc
