/*
 * Keeps the wait cursor's state for the whole process, looks up colours in a fixed table and
 * checks the names of total fields. The cursor is one flag and one installable handler. The two
 * lookups keep no state, and the name check learns of reserved words and names in use through
 * callbacks.
 */
#include "app/services/doc_services.h"

#include "platform/codepage/codepage.h"

namespace kz {

namespace {
std::function<void(bool)>& waitHandler() {
    static std::function<void(bool)> h;
    return h;
}
bool g_waitOn = false;
}  // namespace

void setWaitCursorHandler(std::function<void(bool)> handler) { waitHandler() = std::move(handler); }

int setWaitCursor(bool on) {
    // Only the change is passed on: the cursor from before the first "on"
    // is the one that comes back.
    if (on != g_waitOn && waitHandler()) waitHandler()(on);
    // The state is kept even without a handler, so one installed while the cursor is on first
    // hears of the change to off.
    g_waitOn = on;
    return 1;
}

bool waitCursorOn() { return g_waitOn; }

const ColorEntry kColorTable[16] = {
    {270, 0x000000}, {271, 0x000080}, {272, 0x008000}, {273, 0x008080}, {274, 0x800000}, {275, 0x800080},
    {276, 0x808000}, {277, 0x808080}, {278, 0xC0C0C0}, {279, 0x0000FF}, {280, 0x00FF00}, {281, 0x00FFFF},
    {282, 0xFF0000}, {283, 0xFF00FF}, {284, 0xFFFF00}, {285, 0xFFFFFF},
};

int colorIndexOf(std::uint32_t rgb) {
    for (int i = 0; i < 16; ++i)
        if (kColorTable[i].rgb == rgb) return i;
    // Index 0 is black's as well, so the answer alone does not tell an absent colour from black.
    return 0;
}

namespace {
bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (codepage::toUpper(static_cast<unsigned char>(a[i])) != codepage::toUpper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

unsigned validateTotalName(std::string_view name, std::string_view editedName,
                           const std::function<bool(std::string_view)>& isReservedWord,
                           const std::function<bool(std::string_view)>& nameInUse) {
    if (name.empty()) return 659;
    // This comes before the other checks so that an entry does not clash with itself: changing
    // "Total" to "TOTAL" answers 0.
    if (!editedName.empty() && sameNoCase(name, editedName)) return 0;
    if (!codepage::isAlpha(static_cast<unsigned char>(name[0]))) return 655;
    for (char c : name)
        if (!codepage::isAlnum(static_cast<unsigned char>(c)) && c != '_') return 655;
    if (isReservedWord && isReservedWord(name)) return 655;
    if (nameInUse && nameInUse(name)) return 656;
    return 0;
}

}  // namespace kz
