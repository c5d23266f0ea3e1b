/*
 * Checks unit conversion, path shortening and file kind tests by their results alone, with no
 * document built. Both conversion tests walk a table of rows, and a failing row prints its value
 * and units.
 */
#include <gtest/gtest.h>

#include "document/kz_doc.h"
#include "document/measure.h"

using namespace kz::doc;

TEST(Measure, HorizontalConversions) {
    struct Case {
        std::uint16_t v;
        // Source 4 takes the length from the paper, so those rows pass a value of 0.
        int target, source, pitch;
        bool landscape;
        std::uint16_t want;
    };
    const Case cases[] = {
        {100, 0, 1, 10, false, 10},                                        // hundredths to characters
        {100, 1, 0, 12, false, 833},                                       // characters to hundredths at pitch 12
        {1000, 2, 1, 10, false, 2540},                                     // hundredths to tenths of a millimetre
        {100, 0, 1, 0, false, 10},                                         // pitch 0 acts as 10
        {0, 1, 4, 10, true, 1400},                                         // legal landscape width
        {0, 2, 4, 10, true, 3556},      {65535, 0, 1, 200, false, 65535},  // clamps instead of wrapping
        {65535, 2, 0, 1, false, 65535}, {7, 3, 3, 10, false, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertHorzMeasure(c.v, c.target, c.source, c.pitch, c.landscape), c.want)
            << c.v << " " << c.target << "<-" << c.source;
}

// Codes 0 and 1 swap meaning from the horizontal test: here 0 is hundredths of an inch and 1 is
// lines, six to the inch. So 100 lines give 100 * 100 / 6 = 1667, and 5000 lines would give 83333,
// past the 16-bit limit.
TEST(Measure, VerticalConversions) {
    struct Case {
        std::uint16_t v;
        int target, source;
        bool landscape;
        std::uint16_t want;
    };
    const Case cases[] = {
        {100, 0, 1, false, 1667}, {5000, 0, 1, false, 65535},
        {100, 10, 1, false, 100},                                // lines to 1/720 inch: not converted
        {0, 0, 4, true, 850},                                    // legal landscape height
        {0, 2, 4, true, 2159},    {60000, 10, 0, false, 65535},  // clamps
        {720, 0, 10, false, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertVertMeasure(c.v, c.target, c.source, c.landscape), c.want)
            << c.v << " " << c.target << "<-" << c.source;
}

TEST(Measure, AbbreviatePath) {
    EXPECT_EQ(abbreviatePath("C:\\A\\B\\FILE.TXT"), "C:\\A\\...\\FILE.TXT");
    EXPECT_EQ(abbreviatePath("C:\\FILE.TXT"), "C:\\FILE.TXT");
    EXPECT_EQ(abbreviatePath("C:\\A\\FILE.TXT"), "C:\\...\\FILE.TXT");
    // The first and last directories stay when there are several; with only two, the second gives
    // way to the dots.
    EXPECT_EQ(abbreviatePath("C:\\A\\B\\C\\D\\FILE.TXT"), "C:\\A\\...\\D\\FILE.TXT");
    // The limit of 8 leaves seven characters, cutting even into the dots.
    EXPECT_EQ(abbreviatePath("C:\\A\\B\\FILE.TXT", 8), "C:\\A\\..");
}

TEST(FileKinds, ByExtension) {
    EXPECT_TRUE(isReportLibraryName("report.qv5"));
    EXPECT_FALSE(isReportLibraryName("REPORT.QV"));
    // Exactly one character must follow QV.
    EXPECT_FALSE(isReportLibraryName("REPORT.QV55"));
    EXPECT_TRUE(isTemplateLibraryName("T.QX1"));
    EXPECT_TRUE(isTextFileName("WIZ.TXT"));
    EXPECT_FALSE(isTextFileName("@WIZ.TXT"));
    // Unlike that name test, this path test accepts extra characters after the digit.
    EXPECT_TRUE(isTemplateLibraryPath("a.qx5x"));
    EXPECT_TRUE(isDbfFileName("c:\\data\\cust.dbf"));
}
