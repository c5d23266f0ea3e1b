#pragma once
// Builds compound compact index files (several named tags in one file) for
// tests and benchmarks: nothing on this machine writes them. Each tag is a
// B-tree of compact leaves (record number, duplicate and trailing counts
// in whole bytes, key bytes packed from the page's end) under plain
// interior nodes holding the last key of each child; the tag directory is
// a compact tree of its own whose record numbers are the tags' header
// offsets. Keys are character keys compared bytewise.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kz::test {

struct CdxTagSpec {
    std::string name;        // upper case, at most 10 characters
    std::string expression;  // the key expression text
    int keyLength = 0;
    std::vector<std::pair<std::string, std::uint32_t>> keys;  // key (padded or cut to keyLength), record
};

class CdxBuilder {
public:
    // Whether a leaf entry takes the bytes it shares with the key before it
    // in the leaf from that key (a duplicate count), as FoxPro writes them.
    bool packLeadingBytes = false;

    std::string bytes(const std::vector<CdxTagSpec>& tags) {
        file_.assign(1024, '\0');
        std::vector<std::pair<std::string, std::uint32_t>> directory;
        for (const CdxTagSpec& tag : tags) {
            const std::uint32_t header = static_cast<std::uint32_t>(file_.size());
            file_.append(1024, '\0');
            std::vector<std::pair<std::string, std::uint32_t>> keys;
            for (auto [key, recno] : tag.keys) {
                key.resize(static_cast<std::size_t>(tag.keyLength), ' ');
                keys.emplace_back(std::move(key), recno);
            }
            std::sort(keys.begin(), keys.end());
            writeHeader(header, tree(keys, tag.keyLength), tag.keyLength, 0x60, tag.expression);
            std::string name = tag.name;
            name.resize(10, ' ');
            directory.emplace_back(name, header);
        }
        std::sort(directory.begin(), directory.end());
        writeHeader(0, tree(directory, 10), 10, 0xE0, "");
        return file_;
    }

private:
    static void le16(std::string& s, std::size_t at, unsigned v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    }
    static void le32(std::string& s, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    static void be32(std::string& s, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    }

    void writeHeader(std::size_t at, std::uint32_t root, int keyLength, unsigned options, const std::string& expr) {
        le32(file_, at, root);
        le32(file_, at + 4, 0xFFFFFFFFu);
        le32(file_, at + 8, static_cast<std::uint32_t>(file_.size()));
        le16(file_, at + 12, static_cast<unsigned>(keyLength));
        file_[at + 14] = static_cast<char>(options);
        file_[at + 15] = 1;
        le16(file_, at + 504, static_cast<unsigned>(expr.size() + 1));
        le16(file_, at + 510, static_cast<unsigned>(expr.size() + 1));
        file_.replace(at + 512, std::min<std::size_t>(expr.size(), 511), expr.substr(0, 511));
    }

    struct Node {
        std::uint32_t offset;
        std::string lastKey;
        std::uint32_t lastRecno;
    };

    std::uint32_t newPage() {
        const auto at = static_cast<std::uint32_t>(file_.size());
        file_.append(512, '\0');
        return at;
    }

    // Writes the keys' tree; answers its root's offset.
    std::uint32_t tree(const std::vector<std::pair<std::string, std::uint32_t>>& keys, int keyLength) {
        std::vector<Node> level = leaves(keys, keyLength);
        const std::size_t perNode = std::max<std::size_t>(2, 500 / static_cast<std::size_t>(keyLength + 8));
        while (level.size() > 1) {
            std::vector<Node> up;
            for (std::size_t from = 0; from < level.size(); from += perNode) {
                const std::size_t count = std::min(perNode, level.size() - from);
                const std::uint32_t page = newPage();
                le16(file_, page + 2, static_cast<unsigned>(count));
                for (std::size_t i = 0; i < count; ++i) {
                    const Node& child = level[from + i];
                    const std::size_t e = page + 12 + i * static_cast<std::size_t>(keyLength + 8);
                    file_.replace(e, static_cast<std::size_t>(keyLength), child.lastKey);
                    be32(file_, e + static_cast<std::size_t>(keyLength), child.lastRecno);
                    be32(file_, e + static_cast<std::size_t>(keyLength) + 4, child.offset);
                }
                up.push_back({page, level[from + count - 1].lastKey, level[from + count - 1].lastRecno});
            }
            link(up, 0);
            level = std::move(up);
        }
        file_[level[0].offset] = static_cast<char>(file_[level[0].offset] | 1);  // the root
        return level[0].offset;
    }

    // Siblings point at each other; attr is the node kind (2 leaf, 0 interior).
    void link(const std::vector<Node>& nodes, unsigned attr) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            le16(file_, nodes[i].offset, attr);
            le32(file_, nodes[i].offset + 4, i == 0 ? 0xFFFFFFFFu : nodes[i - 1].offset);
            le32(file_, nodes[i].offset + 8, i + 1 == nodes.size() ? 0xFFFFFFFFu : nodes[i + 1].offset);
        }
    }

    // Compact leaves: 6 bytes an entry (32-bit record, 8-bit duplicate and
    // 8-bit trailing counts), trailing blanks not stored (nor, packed, the
    // leading bytes shared with the key before).
    std::vector<Node> leaves(const std::vector<std::pair<std::string, std::uint32_t>>& keys, int keyLength) {
        std::vector<Node> nodes;
        std::size_t i = 0;
        do {
            const std::uint32_t page = newPage();
            std::size_t entry = 24, keyArea = 512;
            int count = 0;
            while (i < keys.size()) {
                const std::string& key = keys[i].first;
                std::size_t stored = key.find_last_not_of(' ');
                stored = stored == std::string::npos ? 0 : stored + 1;
                std::size_t dup = 0;
                if (packLeadingBytes && count > 0) {
                    const std::string& before = keys[i - 1].first;
                    while (dup < stored && key[dup] == before[dup]) ++dup;
                }
                const std::size_t fresh = stored - dup;
                if (entry + 6 + 4 + fresh > keyArea) break;
                keyArea -= fresh;
                file_.replace(page + keyArea, fresh, key.substr(dup, fresh));
                le32(file_, page + entry, keys[i].second);
                file_[page + entry + 4] = static_cast<char>(dup);
                file_[page + entry + 5] = static_cast<char>(static_cast<std::size_t>(keyLength) - stored);
                entry += 6;
                ++count;
                ++i;
            }
            le16(file_, page + 2, static_cast<unsigned>(count));
            le16(file_, page + 12, static_cast<unsigned>(keyArea - entry));
            le32(file_, page + 14, 0xFFFFFFFFu);
            file_[page + 18] = static_cast<char>(0xFF);
            file_[page + 19] = static_cast<char>(0xFF);
            file_[page + 20] = 32;
            file_[page + 21] = 8;
            file_[page + 22] = 8;
            file_[page + 23] = 6;
            const auto& last = count ? keys[i - 1] : std::pair<std::string, std::uint32_t>(std::string(), 0);
            std::string lastKey = last.first;
            lastKey.resize(static_cast<std::size_t>(keyLength), ' ');
            nodes.push_back({page, lastKey, last.second});
        } while (i < keys.size());
        link(nodes, 2);
        return nodes;
    }

    std::string file_;
};

}  // namespace kz::test
