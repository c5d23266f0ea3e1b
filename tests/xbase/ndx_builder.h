/*
 * Builds a B-tree index in memory and returns it as the bytes of a file for a test to write out.
 * The keys are sorted and laid out in leaf pages, then parent pages are stacked level by level
 * until a single page, the root, is left. Page 0 is reserved at the start but filled in last,
 * because the root page and the page total are not known earlier. With 60 character keys of length
 * 10, 25 fit on a page: the leaves are pages 1 to 3, the root is page 4 and the file has 2560
 * bytes.
 */
#pragma once
// Writes dBASE NDX files of given keys, bulk-loaded: full leaves in key
// order, each interior entry holding the last key of its child and the last
// child of a page no key. Character keys are blank-padded texts, numeric and
// date keys doubles (dates as julian day numbers).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kz::test {

// The numeric argument of buildNdx decides whether text or number is used; the other one is not
// read.
struct NdxKey {
    std::string text;   // character keys
    double number = 0;  // numeric keys
    std::uint32_t recno = 0;
};

inline std::string buildNdx(std::vector<NdxKey> keys, int keyLength, bool numeric,
                            const std::string& expression = "KEY") {
    constexpr std::size_t kPage = 512;
    if (numeric) keyLength = 8;
    // Key space is rounded up to four bytes: length 10 takes 12, an entry 20, and (512 - 4) / 20
    // gives 25 entries after the page's four-byte count.
    const std::size_t keyRoom = (static_cast<std::size_t>(keyLength) + 3) / 4 * 4;
    const std::size_t entry = 8 + keyRoom;
    const std::size_t perPage = (kPage - 4) / entry;
    auto le16 = [](std::string& s, std::size_t at, unsigned v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    auto le32 = [](std::string& s, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto keyBytes = [&](const NdxKey& k) {
        std::string b(keyRoom, '\0');
        if (numeric) {
            std::memcpy(b.data(), &k.number, 8);
        } else {
            // Text longer than keyLength is cut here, as shorter text is padded.
            std::string t = k.text;
            t.resize(static_cast<std::size_t>(keyLength), ' ');
            std::memcpy(b.data(), t.data(), t.size());
        }
        return b;
    };
    // Compares the padded form that gets stored, so texts that differ only in trailing blanks are
    // equal; equal keys keep the caller's order.
    std::stable_sort(keys.begin(), keys.end(), [&](const NdxKey& a, const NdxKey& b) {
        if (numeric) return a.number < b.number;
        std::string x = a.text, y = b.text;
        x.resize(static_cast<std::size_t>(keyLength), ' ');
        y.resize(static_cast<std::size_t>(keyLength), ' ');
        return x < y;
    });
    std::string file(kPage, '\0');
    struct Node {
        std::uint32_t page;
        std::string last;
    };
    std::vector<Node> level;
    // The second condition gives an empty key list one leaf with count 0, so there is still a root
    // to point at.
    for (std::size_t v = 0; v < keys.size() || (v == 0 && keys.empty()); v += perPage) {
        const std::size_t count = std::min(perPage, keys.size() - v);
        const std::size_t at = file.size();
        file.resize(at + kPage, '\0');
        le32(file, at, static_cast<std::uint32_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t e = at + 4 + i * entry;
            le32(file, e + 4, keys[v + i].recno);
            const std::string b = keyBytes(keys[v + i]);
            std::memcpy(file.data() + e + 8, b.data(), b.size());
        }
        level.push_back(
            {static_cast<std::uint32_t>(at / kPage), count ? keyBytes(keys[v + count - 1]) : std::string()});
        if (keys.empty()) break;
    }
    while (level.size() > 1) {
        std::vector<Node> parents;
        for (std::size_t c = 0; c < level.size(); c += perPage) {
            const std::size_t count = std::min(perPage, level.size() - c);
            const std::size_t at = file.size();
            file.resize(at + kPage, '\0');
            // The count covers keys, not children: the last child's page number sits in one more
            // entry after the counted ones.
            le32(file, at, static_cast<std::uint32_t>(count - 1));
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t e = at + 4 + i * entry;
                le32(file, e, level[c + i].page);
                if (i + 1 < count) std::memcpy(file.data() + e + 8, level[c + i].last.data(), level[c + i].last.size());
            }
            // The highest key of the subtree goes up with the page, although the page itself does
            // not store it.
            parents.push_back({static_cast<std::uint32_t>(at / kPage), level[c + count - 1].last});
        }
        level = std::move(parents);
    }
    le32(file, 0, level[0].page);
    le32(file, 4, static_cast<std::uint32_t>(file.size() / kPage));
    le16(file, 12, static_cast<unsigned>(keyLength));
    le16(file, 14, static_cast<unsigned>(perPage));
    le16(file, 16, numeric ? 1 : 0);
    le16(file, 18, static_cast<unsigned>(entry));
    std::memcpy(file.data() + 24, expression.data(), std::min<std::size_t>(expression.size(), 100));
    return file;
}

}  // namespace kz::test
