/*
 * Builds texts that share ownership of the block they point into, either a caller's block or a
 * fresh copy; an empty text holds none.
 */
#include "model/shared_text.h"

#include <ostream>

namespace kz {

SharedText SharedText::within(const std::shared_ptr<const std::string>& block, std::string_view text) {
    SharedText t;
    if (text.empty() || !block) return t;
    t.text_ = std::shared_ptr<const char>(block, text.data());
    t.size_ = text.size();
    return t;
}

void SharedText::assign(std::string_view text) {
    if (text.empty()) {
        clear();
        return;
    }
    // The copy exists before text_ lets go of the old block, so assigning from itself works.
    auto block = std::make_shared<const std::string>(text);
    text_ = std::shared_ptr<const char>(block, block->data());
    size_ = block->size();
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.view(); }

}  // namespace kz
