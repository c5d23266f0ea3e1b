// Pictures and their images: a picture file is decoded once for the run; a
// picture field draws, record by record, the image of the file its value
// names (looked for in the report's folders), or its placeholder's when the
// value names nothing that decodes. With records across each cell keeps
// its own record's image. Everything decoded is freed when the run ends.
#include <map>
#include <regex>

#include "tests/run_pass/run_fixture.h"
#include "tests/support/test_support.h"

namespace kz::run::test {
namespace {

// Decodes any regular file into the next handle; names each handle by the
// file's name, and counts what is still held.
struct NamingLibrary : imaging::ImageLibrary {
    std::map<int, std::string> held, named;
    std::vector<std::string> decoded;
    int next = 70000;  // past 16 bits: a handle reaches the driver whole
    int decompressFile(const std::string& path) override {
        const std::string name = std::filesystem::path(path).filename().string();
        if (name.find("broken") != std::string::npos) return imaging::kImgBadFormat;
        decoded.push_back(name);
        held[next] = named[next] = name;
        return next++;
    }
    int deleteBitmap(int handle) override { return held.erase(handle) ? 0 : -1; }
};

TEST(PictureImages, EachRecordDrawsTheImageItsValueNames) {
    kz::test::TempDir dir;
    for (const char* name : {"a.png", "b.png", "blank.png", "logo.png", "broken.png"})
        kz::test::writeFile(dir / name, "x");
    const std::vector<Row> rows = {Row{str("a.png")},       Row{str("b.png")},      Row{str("a.png")},
                                   Row{str("missing.png")}, Row{str("broken.png")}, Row{str("")}};
    for (const int across : {1, 2}) {
        NamingLibrary library;
        RunFixture f;
        const int name = f.textField("NAME", 20);
        const int l = f.line(kRecord);
        f.place(l, name, 0, 159);
        RunObject& field = f.graphic(ObjectKind::Picture, l, l, 200, 231);
        field.image = 0;
        field.field = name;  // a picture field over NAME; its placeholder is picture 0
        RunObject& logo = f.graphic(ObjectKind::Picture, l, l, 240, 271);
        logo.image = 1;  // a picture file
        f.settings.recordsAcross = across;
        f.settings.cellWidth = 300;
        PictureImages images(library, {"blank.png", "logo.png"}, {dir.path()});
        f.images = &images;
        f.out.logOnly({Ordinal::Picture});
        ASSERT_EQ(f.run({name}, rows), kRunning);

        // What each record's two pictures drew, in the order drawn.
        std::vector<std::string> drawn;
        static const std::regex image(R"(image=(-?[0-9]+) x=([0-9]+))");
        std::map<int, std::string>& names = library.named;
        for (const std::string& entry : f.out.log()) {
            std::smatch m;
            ASSERT_TRUE(std::regex_search(entry, m, image)) << entry;
            const int x = std::stoi(m[2].str()) % 300;
            if (x == 200)
                drawn.push_back(names.count(std::stoi(m[1].str())) ? names[std::stoi(m[1].str())] : m[1].str());
        }
        EXPECT_EQ(drawn, (std::vector<std::string>{"a.png", "b.png", "a.png", "blank.png", "blank.png", "blank.png"}))
            << "across " << across << "\n"
            << f.out.logText();
        // Each file decoded once, whatever the number of records naming it.
        std::vector<std::string> decoded = library.decoded;
        std::sort(decoded.begin(), decoded.end());
        EXPECT_EQ(decoded, (std::vector<std::string>{"a.png", "b.png", "blank.png", "logo.png"}));
        // The run freed all of them.
        EXPECT_TRUE(library.held.empty());
    }
}

}  // namespace
}  // namespace kz::run::test
