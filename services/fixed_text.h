#pragma once
// A text of at most N bytes in a fixed buffer: the formatter and the line
// composers build their texts in these, so that a record's values are
// formatted without heap allocation. Every write is bounded: what does not
// fit is dropped, never written past the end. The bytes are kept
// zero-terminated.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace kz {

template <std::size_t N>
class FixedText {
public:
    static constexpr std::size_t kCapacity = N;

    FixedText() { data_[0] = '\0'; }
    explicit FixedText(std::string_view s) { append(s); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool full() const { return size_ == N; }
    const char* data() const { return data_; }
    char* data() { return data_; }
    const char* c_str() const { return data_; }
    std::string_view view() const { return {data_, size_}; }
    char operator[](std::size_t i) const { return data_[i]; }
    char& operator[](std::size_t i) { return data_[i]; }
    char back() const { return size_ ? data_[size_ - 1] : '\0'; }

    void clear() { setSize(0); }
    // Cuts the text to n bytes (a longer n changes nothing).
    void truncate(std::size_t n) {
        if (n < size_) setSize(n);
    }
    // The text takes over bytes written straight into data().
    void setSize(std::size_t n) {
        size_ = std::min(n, N);
        data_[size_] = '\0';
    }

    void append(char c) {
        if (size_ < N) data_[size_++] = c;
        data_[size_] = '\0';
    }
    void append(std::string_view s) {
        const std::size_t n = std::min(s.size(), N - size_);
        if (n) std::memcpy(data_ + size_, s.data(), n);
        size_ += n;
        data_[size_] = '\0';
    }
    void append(std::size_t count, char c) {
        const std::size_t n = std::min(count, N - size_);
        std::memset(data_ + size_, static_cast<unsigned char>(c), n);
        size_ += n;
        data_[size_] = '\0';
    }
    void assign(std::string_view s) {
        clear();
        append(s);
    }
    // Inserts count copies of c at pos (at most the end); bytes pushed past
    // the capacity are dropped.
    void insert(std::size_t pos, std::size_t count, char c) {
        pos = std::min(pos, size_);
        count = std::min(count, N - pos);
        const std::size_t kept = std::min(size_ - pos, N - pos - count);
        std::memmove(data_ + pos + count, data_ + pos, kept);
        std::memset(data_ + pos, static_cast<unsigned char>(c), count);
        size_ = pos + count + kept;
        data_[size_] = '\0';
    }
    void insert(std::size_t pos, std::string_view s) {
        pos = std::min(pos, size_);
        const std::size_t count = std::min(s.size(), N - pos);
        const std::size_t kept = std::min(size_ - pos, N - pos - count);
        std::memmove(data_ + pos + count, data_ + pos, kept);
        std::memcpy(data_ + pos, s.data(), count);
        size_ = pos + count + kept;
        data_[size_] = '\0';
    }
    void erase(std::size_t pos, std::size_t count) {
        if (pos >= size_) return;
        count = std::min(count, size_ - pos);
        std::memmove(data_ + pos, data_ + pos + count, size_ - pos - count);
        size_ -= count;
        data_[size_] = '\0';
    }
    std::size_t find(char c, std::size_t from = 0) const { return view().find(c, from); }

private:
    char data_[N + 1];  // only the bytes up to the terminator are set
    std::size_t size_ = 0;
};

}  // namespace kz
