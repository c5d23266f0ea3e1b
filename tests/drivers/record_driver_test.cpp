// The record drivers' common part: the values of a line gathered by column
// and handed to the format's writer line by line.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "drivers/record_driver/record_driver.h"

namespace kz::exportw {
namespace {

// Keeps each line as texts, "-" for a missing value.
struct LineRecorder : RecordDriver {
    std::vector<std::vector<std::string>>* lines;
    explicit LineRecorder(std::vector<std::vector<std::string>>* out) : lines(out) {}
    bool open(KzRecordDriverBlock&, const std::vector<RecordColumn>&) override { return true; }
    bool writeLine(const std::vector<const CellValue*>& values) override {
        auto& line = lines->emplace_back();
        for (const CellValue* v : values) line.push_back(v ? v->text : "-");
        return true;
    }
    bool close() override { return true; }
};

int32_t acceptAll(KzRecordHost*, const KzRecordObject*) { return 1; }

TEST(RecordDriverRun, AColumnALineDoesNotGiveStaysEmptyInThatLine) {
    std::array<char, 3> places{};
    auto object = [&](std::size_t i) { return reinterpret_cast<const KzRecordObject*>(&places[i]); };
    const KzRecordObject* objects[] = {object(0), object(1), object(2), nullptr};
    KzRecordCallbacks callbacks{};
    callbacks.accept = acceptAll;
    std::vector<std::vector<std::string>> lines;
    RecordDriverRun run(std::make_unique<LineRecorder>(&lines));
    KzRecordDriverBlock block{};
    ASSERT_EQ(run.open(block, objects, callbacks), 1);
    auto write = [&](std::size_t column, const std::string& text, bool null = false) {
        KzFieldValue v{};
        v.text = text.data();
        v.length = static_cast<int32_t>(text.size());
        v.nullFlag = null ? 1 : 0;
        ASSERT_EQ(run.write(block, object(column), v), 1);
    };
    // Each line starts with the host's mark; the second gives no middle
    // column, the third a null one, the fourth a shorter text in place of
    // a longer one.
    const std::vector<std::vector<std::pair<std::size_t, std::string>>> given = {
        {{0, "ada"}, {1, "lovelace"}, {2, "1815"}},
        {{0, "alan"}, {2, "1912"}},
        {{0, "grace"}, {1, ""}, {2, "1906"}},
        {{0, "al"}, {1, "x"}, {2, "1"}},
    };
    for (std::size_t n = 0; n < given.size(); ++n) {
        block.status = kKzRecLineStart;
        for (const auto& [column, text] : given[n]) write(column, text, n == 2 && column == 1);
    }
    ASSERT_EQ(run.close(block), 1);
    EXPECT_EQ(block.status, kKzRecOutput);
    const std::vector<std::vector<std::string>> expected = {
        {"ada", "lovelace", "1815"}, {"alan", "-", "1912"}, {"grace", "-", "1906"}, {"al", "x", "1"}};
    EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace kz::exportw
