// Date literals and the date functions of a report follow its date
// settings: the program's for a new report, the report's own saved formats
// once it is loaded.
#include <gtest/gtest.h>

#include <cstring>

#include "document/kz_doc.h"
#include "document/model_load.h"
#include "document/report_formats.h"
#include "expr/run/interpreter_model.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "tests/document/doc_test_support.h"

using kz::CKzDoc;
using namespace kz::doc;

namespace {

PlacedEntry calcEntry(std::uint32_t number) {
    PlacedEntry e;
    e.field.number = number;
    e.field.flags = fieldFlagsToStored(kz::kFfCalculation | kz::kFfUsed);
    return e;
}

kz::IntlSettings settings(const char* shortDate, bool hours24) {
    kz::IntlSettings s;
    s.shortDate = shortDate;
    s.timePic = static_cast<std::uint16_t>(kz::kTimeSeconds | (hours24 ? kz::kTime24Hour : 0));
    return s;
}

// The texts the report's calculations give, in order.
std::vector<std::string> run(CKzDoc& doc) {
    kz::CKzComposite model;
    const auto res = loadContentIntoModel(doc, model);
    EXPECT_EQ(res.outcome, kz::Outcome::Done);
    std::vector<std::string> out;
    for (const auto& e : model.fields) {
        std::uint8_t dest[600] = {};
        std::uint32_t flags = 0;
        EXPECT_FALSE(e->code.empty()) << e->name << " " << e->exprText;
        kz::expr::evaluateCode(model, e->code.data(), dest, 0, &flags, nullptr);
        out.emplace_back(reinterpret_cast<const char*>(dest));
    }
    return out;
}

}  // namespace

TEST(ReportDates, FollowTheProgramsSettingsAndTheReportsOwnFormats) {
    kz::doctest::MessageRecorder recorder;
    // %s: the case's date text.
    const std::string expressions[] = {
        "DTOC(CTOD(\"%s\"), 1)",  // the order a date text is read in
        "DTOC({%s}, 1)",          // a date literal the same way
        "DTOC(CTOD(\"%s\"))",     // written in the short date picture
        "TTOC(CTOT(\"13:05:09\"))",
    };
    struct Case {
        const char* what;
        const char* date;
        kz::IntlSettings program;
        std::optional<kz::IntlSettings> saved;  // the report's own formats
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"m/d/y, 12 hours",
         "01/02/2021",
         settings("M/d/yyyy", false),
         std::nullopt,
         {"20210102", "20210102", "1/2/2021", "1:05:09 pm"}},
        {"d/m/y, 24 hours",
         "01/02/2021",
         settings("dd/MM/yyyy", true),
         std::nullopt,
         {"20210201", "20210201", "01/02/2021", "13:05:09"}},
        {"y/m/d",
         "2021-01-02",
         settings("yyyy-MM-dd", true),
         std::nullopt,
         {"20210102", "20210102", "2021-01-02", "13:05:09"}},
        {"the report's own formats win",
         "01/02/2021",
         settings("dd/MM/yyyy", true),
         settings("M/d/yyyy", false),
         {"20210102", "20210102", "1/2/2021", "1:05:09 pm"}},
    };
    for (const auto& k : cases) {
        CKzDoc doc;
        doc.programIntl = k.program;
        doc.NewEmptyReport();
        EXPECT_EQ(doc.content.formats.shortDate, k.program.shortDate) << k.what;  // a new report takes them
        if (k.saved) doc.content.formats = formatsFrom(*k.saved);
        std::uint32_t n = 1;
        for (std::string text : expressions) {
            if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, k.date);
            doc.content.items.push_back(
                {CalculationItem{calcEntry(n), 253, "C" + std::to_string(n), "", text, std::nullopt}});
            ++n;
        }
        EXPECT_EQ(run(doc), k.want) << k.what;
    }
}
