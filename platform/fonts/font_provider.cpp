/*
 * Supplies one shared provider that lists no families and measures nothing.
 */
#include "platform/fonts/font_provider.h"

namespace kz::fonts {

FontProvider& noFontProvider() {
    static FontProvider none;
    return none;
}

}  // namespace kz::fonts
