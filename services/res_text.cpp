/*
 * Hands out string-table texts in two static buffers, asking an installed hook first; a returned
 * pointer shows whatever was last loaded into its slot.
 */
#include "services/res_text.h"

#include <cstring>

#include "platform/strings/string_table.h"

namespace kz {

namespace {
char g_slots[2][256];
ResTextOverride g_override = nullptr;
}  // namespace

const char* loadResText(unsigned id, int slot) {
    char* buf = g_slots[slot == 1 ? 1 : 0];
    buf[0] = '\0';
    if (g_override && g_override(id, buf, 256)) {
        // Ends the text even when the hook filled all 256 bytes.
        buf[255] = '\0';
        return buf;
    }
    if (auto text = stringTableText(id)) {
        std::size_t n = text->size() < 255 ? text->size() : 255;
        std::memcpy(buf, text->data(), n);
        buf[n] = '\0';
    }
    return buf;
}

void setResTextOverride(ResTextOverride hook) { g_override = hook; }

}  // namespace kz
