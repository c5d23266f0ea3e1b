#pragma once
// A secret (a logon password) kept only in memory and wiped when it goes.
#include <string>
#include <string_view>

namespace kz::sql {

class SecretText {
public:
    SecretText() = default;
    ~SecretText() { clear(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    void set(std::string_view text);
    void clear();
    bool empty() const { return text_.empty(); }
    const std::string& reveal() const { return text_; }

private:
    std::string text_;
};

}  // namespace kz::sql
