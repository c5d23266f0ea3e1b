#pragma once
// A text that may lie in a block shared with other texts. The report
// dictionary reads the descriptions of a table's fields into one block;
// each field's description points into it instead of holding a copy, and
// the block lives as long as a description does. A text set from anywhere
// else gets a block of its own.
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace kz {

class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string_view text) { assign(text); }

    SharedText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    SharedText& operator=(const std::string& text) { return *this = std::string_view(text); }
    SharedText& operator=(const char* text) { return *this = std::string_view(text); }

    // A text lying within the block, which is kept while the text is.
    static SharedText within(const std::shared_ptr<const std::string>& block, std::string_view text);

    std::string_view view() const { return {text_.get(), size_}; }
    operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor): read as any text
    std::string str() const { return std::string(view()); }
    const char* data() const { return text_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        text_.reset();
        size_ = 0;
    }

    friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }

private:
    void assign(std::string_view text);

    std::shared_ptr<const char> text_;  // the first character, owning its block
    std::size_t size_ = 0;
};

std::ostream& operator<<(std::ostream& out, const SharedText& text);

}  // namespace kz
