#include "model/table_code_page.h"

#include "model/table_slot.h"
#include "platform/codepage/codepage.h"

namespace kz {

namespace {

struct DriverPage {
    std::uint8_t mark;
    std::int16_t page;
};

// The language-driver marks writers put in a table header, with the code
// page each names.
// clang-format off
constexpr DriverPage kDriverPages[] = {
    // DOS pages
    {0x01, 437}, {0x09, 437}, {0x0B, 437}, {0x0D, 437}, {0x0F, 437}, {0x11, 437}, {0x15, 437}, {0x18, 437},
    {0x19, 437}, {0x1B, 437}, {0x02, 850}, {0x0A, 850}, {0x0E, 850}, {0x10, 850}, {0x12, 850}, {0x14, 850},
    {0x16, 850}, {0x1A, 850}, {0x1D, 850}, {0x25, 850}, {0x37, 850}, {0x1F, 852}, {0x22, 852}, {0x23, 852},
    {0x40, 852}, {0x64, 852}, {0x87, 852}, {0x26, 866}, {0x65, 866}, {0x08, 865}, {0x17, 865}, {0x66, 865},
    {0x24, 860}, {0x67, 861}, {0x6A, 737}, {0x86, 737}, {0x6B, 857}, {0x88, 857}, {0x1C, 863}, {0x6C, 863},
    // Windows pages
    {0x03, 1252}, {0x57, 1252}, {0x58, 1252}, {0x59, 1252}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254},
    {0xCB, 1253}, {0xCC, 1257}, {0x7D, 1255}, {0x7E, 1256}, {0x7C, 874}, {0x50, 874}, {0x13, 932},
    {0x7B, 932}, {0x4D, 936}, {0x7A, 936}, {0x4E, 949}, {0x79, 949}, {0x4F, 950}, {0x78, 950},
};
// clang-format on

}  // namespace

int codePageOfLanguageDriver(std::uint8_t mark) {
    for (const DriverPage& d : kDriverPages)
        if (d.mark == mark) return d.page;
    return 0;
}

namespace {

// Windows pages keep the bytes as they stand: the system's own text is a
// Windows page, and no table of the OEM pages fits them.
bool isWindowsPage(int page) { return page == 874 || (page >= 932 && page <= 950) || (page >= 1250 && page <= 1258); }

}  // namespace

const unsigned char* tableToAnsiTable(const ComparisonRules& rules, const TableSlot* slot) {
    return markedPageToAnsiTable(rules, slot ? slot->markedCodePage : 0);
}

const unsigned char* markedPageToAnsiTable(const ComparisonRules& rules, int marked) {
    if (isWindowsPage(marked)) return nullptr;
    if (codepage::isSupportedOemPage(marked)) return codepage::oemToAnsiTable(marked);
    return rules.dbCharsAnsi != 0 ? nullptr : codepage::oemToAnsiTable(rules.oemCodePage);
}

}  // namespace kz
