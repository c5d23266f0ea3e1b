/*
 * Collects the keys of an open index through the engine, lists the same keys with Perl as a second
 * opinion, and assembles complete index files in memory for tests. The walkers share one way of
 * seeking the first key in index order, and the backward walk relies on the forward one to leave
 * the handle past the end. The builders take keys already in stored form and in index order, write
 * them into zero-filled strings at fixed page offsets, and neither sort nor convert them. The
 * integer writers overwrite bytes in place, so a builder sizes its string before writing.
 */
#include "tests/xbase_index/index_test_support.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "xbase/index/key_forms.h"

// POSIX leaves this declaration to the program. It is handed to the spawned Perl so that the child
// runs with the caller's environment.
extern char** environ;

namespace kz::test {

namespace {

// Builds a search value at one extreme of the key range: for text, an empty string or keyLength
// bytes of 0xFF; otherwise, a number key from the blank or the largest number. NTX keys count as
// text whatever their type letter says, because their numbers are stored as digits.
std::string firstKeyProbe(const IndexHandle& h, bool last) {
    const char letter = h.typeLetter();
    const bool text = letter == 'C' || h.kind == NtxIndex || (h.kind == Sig8410Index && h.typeCode() == 1);
    if (text) return last ? std::string(static_cast<std::size_t>(h.keyLength), '\xFF') : std::string();
    return numberKey(last ? kLargestNumber : kBlankNumber);
}

}  // namespace

std::vector<WalkedKey> walkIndex(IndexEngine& engine, IndexHandle* handle, int* endResult) {
    std::vector<WalkedKey> keys;
    std::uint32_t recno = 0;
    // Only descending CDX and NSX handles are entered from the high end; other kinds get the low
    // probe even when they are marked descending.
    const bool descending = handle->descending && (handle->kind == CdxIndex || handle->kind == NsxIndex);
    const std::string probe = firstKeyProbe(*handle, descending);
    int rc = engine.SeekIndex(handle, probe, recno, probe.empty() ? 0 : handle->keyLength);
    // The probe is an extreme that need not exist as a key, so "not equal" is as good a start as
    // "found". Other codes end the walk with no keys and are passed on to the caller.
    if (rc != kNavFound && rc != kNavNotEqual) {
        if (endResult) *endResult = rc;
        return keys;
    }
    std::string key;
    rc = engine.GetCurrentIndexKey(handle, key, recno);
    while (rc == kNavFound) {
        keys.push_back({key, recno});
        rc = engine.NextIndexKey(handle, key, recno);
        // Stops a page chain that loops from running forever. The next step has already been taken
        // here, so a walk that was cut short reports kNavFound instead of an end code.
        if (keys.size() > 5000000) break;
    }
    if (endResult) *endResult = rc;
    return keys;
}

std::vector<WalkedKey> visitIndex(IndexEngine& engine, IndexHandle* handle, int* endResult) {
    class Keeper final : public IndexKeyVisitor {
    public:
        bool visitKey(std::string_view key, std::uint32_t recno) override {
            keys.push_back({std::string(key), recno});
            // Returns false on key 5,000,001, the same count at which walkIndex stops, so the two
            // lists stay comparable even when cut short.
            return keys.size() <= 5000000;
        }
        std::vector<WalkedKey> keys;
    } keeper;
    std::uint32_t recno = 0;
    const bool descending = handle->descending && (handle->kind == CdxIndex || handle->kind == NsxIndex);
    const std::string probe = firstKeyProbe(*handle, descending);
    int rc = engine.SeekIndex(handle, probe, recno, probe.empty() ? 0 : handle->keyLength);
    if (rc == kNavFound || rc == kNavNotEqual) rc = engine.WalkIndexKeys(handle, keeper);
    if (endResult) *endResult = rc;
    // The list is a member of a local object, which a plain return would copy; the explicit move
    // avoids duplicating it.
    return std::move(keeper.keys);
}

// Passing both end iterators makes lists of different length unequal, so a walk that stopped early
// does not match as a prefix.
bool sameKeys(const std::vector<WalkedKey>& a, const std::vector<WalkedKey>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const WalkedKey& x, const WalkedKey& y) { return x.key == y.key && x.recno == y.recno; });
}

std::vector<WalkedKey> walkIndexBackward(IndexEngine& engine, IndexHandle* handle, int* endResult) {
    std::vector<WalkedKey> keys;
    // Run off the end, then step back.
    int rc = kNavFound;
    // Called for the position it leaves in the handle; the returned keys are dropped. The first
    // PrevIndexKey below then yields the last key, and rc is replaced by its result.
    walkIndex(engine, handle, &rc);
    std::string key;
    std::uint32_t recno = 0;
    rc = engine.PrevIndexKey(handle, key, recno);
    while (rc == kNavFound) {
        keys.push_back({key, recno});
        rc = engine.PrevIndexKey(handle, key, recno);
        if (keys.size() > 5000000) break;
    }
    if (endResult) *endResult = rc;
    return keys;
}

std::vector<std::pair<std::string, std::uint32_t>> perlIndexKeys(const std::string& path, const std::string& tag,
                                                                 const std::string& type, bool* ok) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    // Cleared first so that each early return below reports failure; it turns true only after the
    // whole output has been parsed.
    if (ok) *ok = false;
    // The file, tag and type go in as arguments, never into the program text.
    const char* script =
        "use XBase::Index; my ($f,$t,$y)=@ARGV; my %o=(type=>$y); $o{tag}=$t if length $t;"
        "my $i=XBase::Index->new($f,%o) or die XBase::Index->errstr; $i->prepare_select;"
        "while(my ($k,$v)=$i->fetch){ print \"$v\\t$k\\n\" }";
    int fds[2];
    if (pipe(fds) != 0) return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // These strings own the bytes argv points to, so they must stay alive and unchanged until the
    // spawn call. An empty tag is still passed as an argument, which keeps the type in third place
    // for the script.
    std::vector<std::string> args = {"perl", "-e", script, path, tag, type};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "perl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before reading; while it stayed open, read would never
    // see end of file and the loop would hang.
    close(fds[1]);
    std::string text;
    if (rc == 0) {
        char buf[65536];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained. In the other order, a child with more output than
    // the pipe holds would block on writing while the parent blocks here.
    if (rc == 0) waitpid(pid, &status, 0);
    // A script that dies exits non-zero, and whatever it had printed by then is discarded rather
    // than returned as a partial list.
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        const std::string line = text.substr(at, nl - at);
        // The record number is printed first, so cutting at the first tab leaves tabs inside the
        // key intact: "7", tab, "SMITH" becomes the pair SMITH and 7. Lines without a tab are
        // skipped.
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            out.emplace_back(line.substr(tab + 1), static_cast<std::uint32_t>(std::stoul(line.substr(0, tab))));
        at = nl + 1;
    }
    if (ok) *ok = true;
    return out;
}

// For example, "a/b.cdx" with tag "T1" gives "a_b_cdx_T1". The explicit ASCII ranges keep the
// result independent of the locale. Names differing only in punctuation come out the same.
std::string fixtureCaseName(const std::string& file, const std::string& tag) {
    std::string name = tag.empty() ? file : file + "_" + tag;
    for (auto& ch : name)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) ch = '_';
    return name;
}

// Keeps the low 16 bits of v, so 0x1234 is written as 34 12. The string must already reach past at
// + 1, since nothing here grows it.
void putLe16(std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void putLe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void putBe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

}  // namespace kz::test

namespace kz::test {

// Lays out a 512-byte header, then the leaves, then the root if there is more than one leaf. Seven
// keys at three a leaf give (7 + 2) / 3 = 3 leaves at 512, 1024 and 1536, with the root at 2048.
// perLeaf must be positive, and each stored key must hold at least keyLength bytes.
std::string buildPlainIdx(const std::vector<BuiltKey>& keys, int keyLength, int perLeaf) {
    const int entry = keyLength + 4;
    const std::size_t leaves =
        keys.empty() ? 1 : (keys.size() + static_cast<std::size_t>(perLeaf) - 1) / static_cast<std::size_t>(perLeaf);
    const bool twoLevels = leaves > 1;
    // Both a full leaf and the root must fit after the 12-byte page head. With 10-byte keys an
    // entry is 14 bytes, so at most 35 keys fit a leaf and 35 leaves fit under the root.
    if (12 + static_cast<std::size_t>(perLeaf) * static_cast<std::size_t>(entry) > 512 ||
        12 + leaves * static_cast<std::size_t>(entry) > 512)
        throw std::invalid_argument("keys do not fit two levels of IDX pages");
    std::string file(512 * (1 + leaves + (twoLevels ? 1 : 0)), '\0');
    putLe16(file, 12, static_cast<unsigned>(keyLength));
    file[14] = 0;
    std::memcpy(file.data() + 16, "KEYEXPR", 7);
    for (std::size_t l = 0; l < leaves; ++l) {
        const std::size_t at = 512 * (1 + l);
        // A leaf under a root is marked 2 and the root 1; a lone leaf is both and gets 3.
        putLe16(file, at, twoLevels ? 2 : 3);
        const std::size_t from = l * static_cast<std::size_t>(perLeaf);
        const std::size_t to = std::min(keys.size(), from + static_cast<std::size_t>(perLeaf));
        putLe16(file, at + 2, static_cast<unsigned>(to - from));
        // Sibling links are absolute file offsets, with all bits set where there is no neighbour.
        putLe32(file, at + 4, l == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(at - 512));
        putLe32(file, at + 8, l + 1 == leaves ? 0xFFFFFFFFu : static_cast<std::uint32_t>(at + 512));
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t e = at + 12 + (i - from) * static_cast<std::size_t>(entry);
            std::memcpy(file.data() + e, keys[i].stored.data(), static_cast<std::size_t>(keyLength));
            putBe32(file, e + static_cast<std::size_t>(keyLength), keys[i].recno);
        }
    }
    if (!twoLevels) {
        putLe32(file, 0, 512);
        return file;
    }
    const std::size_t root = 512 * (1 + leaves);
    putLe32(file, 0, static_cast<std::uint32_t>(root));
    putLe16(file, root, 1);
    putLe16(file, root + 2, static_cast<unsigned>(leaves));
    putLe32(file, root + 4, 0xFFFFFFFFu);
    putLe32(file, root + 8, 0xFFFFFFFFu);
    for (std::size_t l = 0; l < leaves; ++l) {
        // Each root entry carries the last key of its leaf. The min handles a final leaf that is
        // not full: for seven keys at three a leaf the indexes are 2, 5 and 6. Leaf offsets are
        // big-endian like record numbers, unlike the links in the page head.
        const std::size_t last = std::min(keys.size(), (l + 1) * static_cast<std::size_t>(perLeaf)) - 1;
        const std::size_t e = root + 12 + l * static_cast<std::size_t>(entry);
        std::memcpy(file.data() + e, keys[last].stored.data(), static_cast<std::size_t>(keyLength));
        putBe32(file, e + static_cast<std::size_t>(keyLength), static_cast<std::uint32_t>(512 * (1 + l)));
    }
    return file;
}

// Overwrites the first 1024 bytes only, so page offsets in the tag header still point at the right
// pages. The offset must leave 1024 readable bytes in the input.
std::string compactIdxFromCdxTag(const std::string& cdx, std::uint32_t tagHeaderOffset) {
    std::string file = cdx;
    std::memcpy(file.data(), cdx.data() + tagHeaderOffset, 1024);
    return file;
}

// Entries are a 4-byte child page, a 4-byte record number and the key. Pages are numbered from 0
// after the 1024-byte header, and the root comes last: three leaves are pages 0 to 2 and the root
// is page 3, at 4096.
std::string buildSig8410(const std::vector<BuiltKey>& keys, int keyLength, int typeCode, int perLeaf) {
    const int entry = keyLength + 8;
    const std::size_t leaves =
        keys.empty() ? 1 : (keys.size() + static_cast<std::size_t>(perLeaf) - 1) / static_cast<std::size_t>(perLeaf);
    const bool twoLevels = leaves > 1;
    if (2 + static_cast<std::size_t>(perLeaf) * static_cast<std::size_t>(entry) > 1024 ||
        2 + leaves * static_cast<std::size_t>(entry) > 1024 || perLeaf > 255)
        throw std::invalid_argument("keys do not fit two levels of pages");
    std::string file(1024 * (1 + leaves + (twoLevels ? 1 : 0)), '\0');
    putLe16(file, 0, 8410);
    putLe16(file, 52, static_cast<unsigned>(keyLength));
    putLe16(file, 56, static_cast<unsigned>(entry));
    const char* expr = "KEYEXPR";
    // The length of the expression with its terminating zero, rounded up to even: 7 characters
    // give 8.
    putLe16(file, 60, (7 + 2) & ~1u);
    file[64] = static_cast<char>(typeCode);
    std::memcpy(file.data() + 112, expr, 7);
    // Page n lies at (n + 1) x 1024.
    for (std::size_t l = 0; l < leaves; ++l) {
        const std::size_t at = 1024 * (1 + l);
        const std::size_t from = l * static_cast<std::size_t>(perLeaf);
        const std::size_t to = std::min(keys.size(), from + static_cast<std::size_t>(perLeaf));
        file[at] = 1;
        file[at + 1] = static_cast<char>(to - from);
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t e = at + 2 + (i - from) * static_cast<std::size_t>(entry);
            putLe32(file, e, 0);
            // Record numbers are stored counting from 0, so record 1 is written as 0.
            putLe32(file, e + 4, keys[i].recno - 1);
            std::memcpy(file.data() + e + 8, keys[i].stored.data(), static_cast<std::size_t>(keyLength));
        }
    }
    if (!twoLevels) {
        putLe32(file, 2, 0);
        return file;
    }
    const std::size_t rootPage = leaves;
    const std::size_t root = 1024 * (1 + rootPage);
    putLe32(file, 2, static_cast<std::uint32_t>(rootPage));
    file[root] = 0;
    // The root holds one child more than it has keys. The last entry is left out of the count and
    // gets only its child page: three leaves give a count of 2, with keys[2] and keys[5] as
    // separators.
    file[root + 1] = static_cast<char>(leaves - 1);
    for (std::size_t l = 0; l < leaves; ++l) {
        const std::size_t e = root + 2 + l * static_cast<std::size_t>(entry);
        putLe32(file, e, static_cast<std::uint32_t>(l));
        if (l + 1 < leaves) {
            const std::size_t last = (l + 1) * static_cast<std::size_t>(perLeaf) - 1;
            std::memcpy(file.data() + e + 8, keys[last].stored.data(), static_cast<std::size_t>(keyLength));
        }
    }
    return file;
}

}  // namespace kz::test

namespace kz::test {

SmallTable readSmallTable(const std::string& path) {
    SmallTable t;
    t.bytes = readFile(path);
    const auto* b = reinterpret_cast<const unsigned char*>(t.bytes.data());
    // The top byte is widened before the shift, because 128 or more shifted by 24 would not fit a
    // signed int.
    t.records = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<std::size_t>(b[7]) << 24);
    t.headerLength = b[8] | (b[9] << 8);
    t.recordLength = b[10] | (b[11] << 8);
    // The first byte of each dBASE record is the deletion mark, so field data starts at 1. Fields
    // of widths 10 and 5 get offsets 1 and 11.
    std::size_t offset = 1;
    for (std::size_t at = 32; at + 32 <= t.headerLength && b[at] != 0x0D; at += 32) {
        std::string name(reinterpret_cast<const char*>(b + at), strnlen(reinterpret_cast<const char*>(b + at), 11));
        t.fields.push_back({name, {offset, b[at + 16]}});
        offset += b[at + 16];
    }
    return t;
}

// With a header of 97 bytes, records of 16 and a field at offset 1, record 3 is read from 97 + 2 *
// 16 + 1 = 130. Padding is kept, the first field of that name wins, and an unknown name gives an
// empty string.
std::string SmallTable::field(std::size_t recno, const std::string& name) const {
    for (const auto& f : fields)
        if (f.first == name)
            return bytes.substr(headerLength + (recno - 1) * recordLength + f.second.first, f.second.second);
    return {};
}

}  // namespace kz::test

namespace kz::test {

namespace {

// One NSX leaf: 2-byte record numbers, every key written whole (no shared
// prefix), 0xFF escaped.
void nsxLeaf(std::string& file, std::size_t at, const std::vector<BuiltKey>& keys) {
    file[at] = 2;
    file[at + 1] = 2;
    putLe16(file, at + 2, static_cast<unsigned>(keys.size()));
    std::size_t e = at + 6;
    for (const auto& k : keys) {
        std::string data;
        for (unsigned char c : k.stored) {
            if (c == 0xFF)
                data += "\xFF\x01";
            else
                data += static_cast<char>(c);
        }
        putLe16(file, e, k.recno);
        // The length covers the whole entry, counted after escaping: stored bytes 41 FF 42 become
        // 41 FF 01 42 and give 8. It is a single byte, so escaped data may take at most 251 bytes.
        file[e + 2] = static_cast<char>(2 + 2 + data.size());
        file[e + 3] = 0;
        std::memcpy(file.data() + e + 4, data.data(), data.size());
        e += 4 + data.size();
    }
}

}  // namespace

// Uses five fixed blocks of 1024 bytes: file header, tag header, root, left leaf and right leaf.
// The descending argument only sets a flag; the caller supplies the keys in the matching order.
std::string buildNsx(const std::vector<BuiltKey>& left, const BuiltKey& separator, const std::vector<BuiltKey>& right,
                     int keyLength, int typeCode, bool descending) {
    std::string file(5 * 1024, '\0');
    file[0] = 0x69;
    file[2] = 1;
    std::memcpy(file.data() + 14, "T", 1);
    putLe32(file, 14 + 12, 1024);
    // Tag header.
    putLe32(file, 1024 + 2, 2048);
    putLe16(file, 1024 + 6, static_cast<unsigned>(typeCode));
    putLe16(file, 1024 + 8, static_cast<unsigned>(keyLength));
    putLe16(file, 1024 + 12, descending ? 1 : 0);
    std::memcpy(file.data() + 1024 + 14, "KEYEXPR", 7);
    // Root: first child, then one entry (right child, record, key).
    file[2048] = 1;
    file[2049] = 4;
    putLe16(file, 2048 + 2, 1);
    putLe32(file, 2048 + 4, 3072);
    putLe32(file, 2048 + 8, 4096);
    putLe32(file, 2048 + 12, separator.recno);
    // Unlike the leaf keys, the separator is copied at full key length without escaping, and its
    // record number takes 4 bytes.
    std::memcpy(file.data() + 2048 + 16, separator.stored.data(), static_cast<std::size_t>(keyLength));
    nsxLeaf(file, 3072, left);
    nsxLeaf(file, 4096, right);
    return file;
}

}  // namespace kz::test

namespace kz::test {

// Builds the tree bottom-up, one level per pass of the loop, appending pages after the 1024-byte
// header block. Keys lifted out of one level become the entries of the next, until a level fits
// one page, which is the root. No keys still gives one empty page. The descending argument sets
// only the header flag.
std::string buildNtx(const std::vector<BuiltKey>& keys, int keyLength, int perPage, bool descending) {
    const int entry = 8 + keyLength, page = 1024;
    if (2 + 2 * (perPage + 1) + (perPage + 1) * entry > page) throw std::invalid_argument("page too small");
    std::string file(static_cast<std::size_t>(page), '\0');
    std::vector<BuiltKey> entries = keys;
    std::vector<std::uint32_t> children(entries.size() + 1, 0);
    for (;;) {
        const std::size_t k = entries.size();
        // One key is lifted between neighbouring pages, so p pages absorb up to p * perPage + p -
        // 1 keys. Ten keys at four a page need 15 / 5 = 3 pages: 8 keys stay, split 3, 3 and 2,
        // and 2 are lifted into the root.
        const std::size_t pages = std::max<std::size_t>(
            1, (k + 1 + static_cast<std::size_t>(perPage)) / static_cast<std::size_t>(perPage + 1));
        const std::size_t inPages = k - (pages - 1);
        std::vector<BuiltKey> lifted;
        std::vector<std::uint32_t> parents;
        std::size_t at = 0;
        for (std::size_t p = 0; p < pages; ++p) {
            const std::size_t count = inPages / pages + (p < inPages % pages ? 1 : 0);
            const std::size_t offset = file.size();
            file.resize(offset + static_cast<std::size_t>(page), '\0');
            putLe16(file, offset, static_cast<unsigned>(count));
            const std::size_t table = offset + 2, body = table + 2 * static_cast<std::size_t>(perPage + 1);
            // All perPage + 1 slots of the offset table are filled, including those beyond the
            // keys in use.
            for (std::size_t i = 0; i <= static_cast<std::size_t>(perPage); ++i)
                putLe16(file, table + 2 * i,
                        static_cast<unsigned>(body - offset + i * static_cast<std::size_t>(entry)));
            // Runs one past the last key, because that extra entry carries the rightmost child. On
            // the leaf level the children are all 0.
            for (std::size_t i = 0; i <= count; ++i) {
                const std::size_t e = body + i * static_cast<std::size_t>(entry);
                putLe32(file, e, children[at + i]);
                if (i < count) {
                    putLe32(file, e + 4, entries[at + i].recno);
                    std::memcpy(file.data() + e + 8, entries[at + i].stored.data(),
                                static_cast<std::size_t>(keyLength));
                }
            }
            parents.push_back(static_cast<std::uint32_t>(offset));
            at += count;
            // Skipping the lifted key also moves on to the next page's first child, so at indexes
            // both entries and children correctly.
            if (p + 1 < pages) lifted.push_back(entries[at++]);
        }
        if (pages == 1) {
            putLe32(file, 4, parents[0]);
            break;
        }
        entries = std::move(lifted);
        children = std::move(parents);
    }
    file[0] = 6;
    putLe16(file, 12, static_cast<unsigned>(entry));
    putLe16(file, 14, static_cast<unsigned>(keyLength));
    putLe16(file, 18, static_cast<unsigned>(perPage));
    putLe16(file, 20, static_cast<unsigned>(perPage / 2));
    std::memcpy(file.data() + 22, "KEYEXPR", 7);
    putLe16(file, 280, descending ? 1 : 0);
    return file;
}

}  // namespace kz::test
