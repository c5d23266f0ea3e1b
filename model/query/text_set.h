#pragma once
// A set of texts built once and asked many times: open addressing over one
// flat table, so a look-up hashes the text once and compares in place
// instead of walking the nodes of a bucket list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kz {

class TextSet {
public:
    void insert(std::string text) {
        if (contains(text)) return;
        if ((count_ + 1) * 2 > slots_.size()) grow();
        place(std::move(text));
        ++count_;
    }
    bool contains(std::string_view text) const {
        if (slots_.empty()) return false;
        for (std::size_t i = hash(text) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.used) return false;
            if (s.text == text) return true;
        }
    }
    // Whether the text, each character mapped as the set's texts were
    // when they were put in (space dots to blanks, the case folded), is in
    // the set: no mapped copy is made.
    template <class Map>
    bool containsMapped(std::string_view text, Map map) const {
        if (slots_.empty()) return false;
        std::uint64_t h = kHashStart;
        for (char c : text) h = (h ^ static_cast<unsigned char>(map(c))) * kHashPrime;
        for (std::size_t i = finish(h) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.used) return false;
            if (s.text.size() != text.size()) continue;
            std::size_t k = 0;
            while (k < text.size() && s.text[k] == map(text[k])) ++k;
            if (k == text.size()) return true;
        }
    }
    std::size_t size() const { return count_; }

private:
    struct Slot {
        bool used = false;
        std::string text;
    };
    // FNV-1a.
    static constexpr std::uint64_t kHashStart = 1469598103934665603ull;
    static constexpr std::uint64_t kHashPrime = 1099511628211ull;
    static std::size_t finish(std::uint64_t h) { return static_cast<std::size_t>(h ^ (h >> 29)); }
    static std::size_t hash(std::string_view text) {
        std::uint64_t h = kHashStart;
        for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * kHashPrime;
        return finish(h);
    }
    void place(std::string text) {
        std::size_t i = hash(text) & mask_;
        while (slots_[i].used) i = (i + 1) & mask_;
        slots_[i].used = true;
        slots_[i].text = std::move(text);
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (Slot& s : old)
            if (s.used) place(std::move(s.text));
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

}  // namespace kz
