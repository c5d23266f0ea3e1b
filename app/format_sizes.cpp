/*
 * Converts point sizes between text and whole tenths of a point, and builds the size box's list.
 * readSizeTenths skips the blanks sizeEntryText pads with, so a chosen entry reads back as the
 * same size when both use the same decimal character: 105 becomes 10.5 behind one blank, and then
 * 105 again.
 */
#include "app/format_sizes.h"

#include <algorithm>
#include <cstdio>

namespace kz {

namespace {

constexpr int kUsualPoints[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

bool listed(const std::vector<std::string>& entries, const std::string& text) {
    return std::find(entries.begin(), entries.end(), text) != entries.end();
}

}  // namespace

std::string sizeEntryText(int tenths, char decimal) {
    // Blanks in front keep the numbers aligned in the box's list.
    const char* pad = tenths < 100 ? "  " : tenths < 1000 ? " " : "";
    char text[32];
    if (tenths % 10 == 0)
        std::snprintf(text, sizeof text, "%s%d", pad, tenths / 10);
    else
        std::snprintf(text, sizeof text, "%s%d%c%d", pad, tenths / 10, decimal, tenths % 10);
    return text;
}

std::vector<std::string> sizeBoxEntries(const std::vector<int>& fixedSizes, const std::vector<int>& reportSizes,
                                        int currentTenths, char decimal) {
    std::vector<std::string> entries;
    if (!fixedSizes.empty()) {
        for (int points : fixedSizes) entries.push_back(sizeEntryText(points * 10));
        return entries;
    }
    for (int points : kUsualPoints) entries.push_back(sizeEntryText(points * 10));
    // Entries are compared as text, so 120 is dropped as the 12 already listed; 105 is new and
    // goes to the end, after 72.
    auto add = [&](int tenths) {
        if (tenths < kMinSizeTenths || tenths > kMaxSizeTenths) return;
        std::string text = sizeEntryText(tenths, decimal);
        if (!listed(entries, text)) entries.push_back(std::move(text));
    };
    for (int tenths : reportSizes) add(tenths);
    add(currentTenths);
    return entries;
}

std::optional<int> readSizeTenths(std::string_view text, char decimalSeparator) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    long whole = 0;
    int digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        whole = whole * 10 + (text[i] - '0');
        // Tested at each digit, so neither whole nor the result in tenths can overflow, however
        // long the text.
        if (whole > 100000) return std::nullopt;
    }
    int tenth = 0;
    if (i < text.size() && text[i] == decimalSeparator) {
        ++i;
        if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            tenth = text[i] - '0';
            ++i;
            ++digits;
        }
    }
    while (i < text.size() && text[i] == ' ') ++i;
    // A second decimal digit stops the reading early: 10.55 is refused, while 12. gives 120 and .5
    // gives 5.
    if (digits == 0 || i != text.size()) return std::nullopt;
    return static_cast<int>(whole * 10 + tenth);
}

bool sizeAccepted(int tenths, const std::vector<int>& fixedSizes) {
    if (tenths < kMinSizeTenths || tenths > kMaxSizeTenths) return false;
    if (fixedSizes.empty()) return true;
    // fixedSizes holds whole points: 120 can match 12, while 105 matches nothing.
    return tenths % 10 == 0 && std::find(fixedSizes.begin(), fixedSizes.end(), tenths / 10) != fixedSizes.end();
}

}  // namespace kz
