// The pivot workbook's columns against their texts measured in the
// workbook's own font (Calibri 11, whose metrics Carlito shares): every
// heading and item shows whole, capitals included ("Sum of AMOUNT" was cut
// when widths counted characters). The workbook is read back by openpyxl.
#include <gtest/gtest.h>

#include <QRawFont>
#include <QString>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "pivot/pivot_table.h"
#include "pivot/pivot_workbook.h"
#include "tests/support/test_support.h"

namespace kz::pivot {
namespace {

constexpr const char* kCarlito = "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf";
constexpr const char* kCarlitoBold = "/usr/share/fonts/truetype/crosextra/Carlito-Bold.ttf";

SheetCell text(const char* s) {
    SheetCell c;
    c.kind = SheetCell::Kind::Text;
    c.text = s;
    return c;
}
SheetCell number(double v) {
    SheetCell c;
    c.kind = SheetCell::Kind::Number;
    c.number = v;
    return c;
}

// The pixels the text takes in the font at 11 points and 96 dots an inch.
double measured(const QRawFont& font, const std::string& utf8) {
    const QString s = QString::fromUtf8(utf8.c_str());
    QList<quint32> glyphs = font.glyphIndexesForString(s);
    double pixels = 0;
    for (const QPointF& a : font.advancesForGlyphIndexes(glyphs)) pixels += a.x();
    return pixels;
}

TEST(PivotColumnWidth, EveryTextFitsItsColumnInTheWorkbooksFont) {
    if (!std::filesystem::exists(kCarlito) || !std::filesystem::exists(kCarlitoBold))
        GTEST_SKIP() << "needs the Carlito font (fonts-crosextra-carlito): " << kCarlito;
    const double pixelSize = 11.0 * 96.0 / 72.0;
    const QRawFont regular(QString::fromLatin1(kCarlito), pixelSize);
    const QRawFont bold(QString::fromLatin1(kCarlitoBold), pixelSize);
    ASSERT_TRUE(regular.isValid() && bold.isValid());

    // Headings in capitals, wide letters, an item longer than its heading.
    const std::vector<SheetRow> rows = {
        {text("REGIONWWM"), text("QUARTER"), text("AMOUNTXSM"), text("MMWQTY")},
        {text("WEST MIDLANDS"), text("Q1"), number(1234567.25), number(3)},
        {text("Ashby"), text("Q2"), number(0.5), number(12)},
    };
    PivotArguments a;
    a.rowFieldCount = 1;
    a.columnFieldCount = 1;
    a.valueFieldCount = 2;
    a.valueFunctions[0] = ValueFunction::Sum;
    a.valueFunctions[1] = ValueFunction::Average;
    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(writePivotWorkbook(dir / "pivot.xlsx", rows, BuildPivot(rows, a), pivotFirstColumn(a), &error))
        << error;
    std::istringstream cells(test::commandOutput(
        "/usr/bin/python3 '" + test::sourceFile("tests/exportlib/data/pivot_column_texts.py").string() + "' '" +
        (dir / "pivot.xlsx").string() + "'"));
    int seen = 0;
    for (std::string line; std::getline(cells, line);) {
        std::istringstream fields(line);
        double width = 0;
        int isBold = 0;
        fields >> width >> isBold;
        fields.get();
        std::string shown;
        std::getline(fields, shown);
        // The column's pixels as a spreadsheet shows them (7 to a digit of
        // the font), less the cell's margins and grid line.
        const double column = std::floor((256 * width + std::floor(128.0 / 7)) / 256 * 7);
        EXPECT_LE(measured(isBold ? bold : regular, shown), column - 5) << shown << " in a column of " << width;
        ++seen;
    }
    EXPECT_GT(seen, 10);
}

}  // namespace
}  // namespace kz::pivot
