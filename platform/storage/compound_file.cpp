// Compound-file reader and writer (version 3 written; 3 and 4 read).
#include "platform/storage/compound_file.h"

#include "platform/files/file_ops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

namespace kz::storage {

namespace {

// The reader, isCompoundFile() and the writer compare or write these same eight bytes at offset 0.
constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Free FAT and DIFAT slots use this value; kNoStream below has the same bits but stands in
// directory links, so the two are kept apart by name.
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
// Sector numbers stay below this value. The reader caps its sector count here, so the markers
// above fail a plain "s >= sectorCount_" test; the writer refuses a file that would reach it.
constexpr std::uint32_t kMaxRegular = 0xFFFFFFFA;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
// A stream of 4095 bytes goes to the mini stream as 64 pieces of 64 bytes; one of 4096 bytes takes
// 8 sectors of its own. Reader and writer must agree on this limit.
constexpr std::size_t kMiniCutoff = 4096;
constexpr std::size_t kMiniSector = 64;
constexpr std::size_t kSector = 512;

// Windows-1252 to UTF-16 for the bytes 0x80 to 0x9F; the rest are Latin-1.
constexpr std::uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// One byte gives one code unit, so a name's length is the same in both forms. The unsigned loop
// variable matters: a signed char above 0x7F would be negative and miss the table.
std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    for (unsigned char c : s) out.push_back(c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c);
    return out;
}

// The way back from toUtf16(). A unit that the code page lacks becomes '?', so such a name does
// not survive reading and writing again.
std::string fromUtf16(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == c) mapped = static_cast<char>(0x80 + i);
        out.push_back(mapped);
    }
    return out;
}

// Folds ASCII and Latin-1 letters by the fixed distance of 32: 0xE9 becomes 0xC9. 0xF7 is the
// division sign, not a letter, and 0xFF stays because its capital lies outside Latin-1.
char16_t upper16(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    return c;
}

// Uses the same folding as nameLess(), so two names that match here are also the ones the writer
// rejects as duplicates.
bool equalNames(std::string_view a, std::string_view b) {
    auto ua = toUtf16(a), ub = toUtf16(b);
    if (ua.size() != ub.size()) return false;
    for (std::size_t i = 0; i < ua.size(); ++i)
        if (upper16(ua[i]) != upper16(ub[i])) return false;
    return true;
}

// Directory order: shorter names first, then by upper-cased code units.
bool nameLess(const std::u16string& a, const std::u16string& b) {
    // Length decides before any letter does: "Zoo" sorts before "Alpha".
    if (a.size() != b.size()) return a.size() < b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = upper16(a[i]), y = upper16(b[i]);
        if (x != y) return x < y;
    }
    // Equal names are not less in either direction. std::sort needs this, and the writer's
    // duplicate test relies on it.
    return false;
}

// Puts the value together byte by byte, so neither the host's byte order nor the pointer's
// alignment matters. The top byte is widened to unsigned first, since shifting it as an int could
// reach the sign bit.
std::uint32_t rd32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t rd16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void wr32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void wr16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

// ---- Element --------------------------------------------------------------

Element* Element::find(std::string_view childName) {
    // Looks at direct children only and returns the first match, ignoring case. The pointer leads
    // to the held element itself, not to a copy.
    for (auto& c : children)
        if (equalNames(c.name, childName)) return &c;
    return nullptr;
}
const Element* Element::find(std::string_view childName) const {
    for (auto& c : children)
        if (equalNames(c.name, childName)) return &c;
    return nullptr;
}
// Gives back an empty stream whether or not the name existed. An existing storage of that name
// turns into a stream and loses its children; the old spelling of the name and the clsid stay.
Element& Element::stream(std::string_view childName) {
    if (auto* e = find(childName)) {
        e->isStorage = false;
        e->children.clear();
        e->data.clear();
        return *e;
    }
    children.push_back(Element{std::string(childName), false, {}, {}, {}});
    return children.back();
}
// Unlike stream(), this keeps the children of an existing element, so asking twice for the same
// storage goes on filling it.
Element& Element::storage(std::string_view childName) {
    if (auto* e = find(childName)) {
        e->isStorage = true;
        e->data.clear();
        return *e;
    }
    children.push_back(Element{std::string(childName), true, {}, {}, {}});
    return children.back();
}
bool Element::remove(std::string_view childName) {
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (equalNames(it->name, childName)) {
            // Takes the element's whole subtree with it. The erase invalidates the iterator, so
            // the loop must not go on after it.
            children.erase(it);
            return true;
        }
    }
    return false;
}

// ---- reading --------------------------------------------------------------

namespace {

// Reads one file image in a fixed order: header, FAT, directory, mini FAT, mini stream, then the
// tree, each step using what the earlier ones loaded. It borrows the caller's bytes, which must
// outlive read(), while the Element it returns holds copies. read() appends to the FAT tables
// without clearing them, so each parse takes a new Reader.
class Reader {
public:
    Reader(const std::uint8_t* d, std::size_t n) : data_(d), size_(n) {}

    std::optional<Element> read(std::string* error) {
        // The fixed header fields end at byte 512 (76 + 109 * 4), so this size test covers the
        // header reads below.
        if (size_ < 512 || std::memcmp(data_, kSignature, 8) != 0) return fail(error, "not a compound file");
        const std::uint16_t major = rd16(data_ + 26);
        const std::uint16_t shift = rd16(data_ + 30);
        if (rd16(data_ + 28) != 0xFFFE) return fail(error, "bad byte order mark");
        if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)))
            return fail(error, "unsupported version or sector size");
        if (rd16(data_ + 32) != 6) return fail(error, "unsupported mini sector size");
        // Shift 9 gives 512-byte sectors, shift 12 gives 4096.
        sector_ = std::size_t{1} << shift;
        // The header fills a whole sector, so a version 4 file needs 4096 bytes, more than the
        // first size test asked for.
        if (size_ < sector_) return fail(error, "file shorter than its header");
        if (size_ % sector_ != 0) {
            // A file cut inside its last sector: that sector reads as if the
            // missing bytes were zeros, never past the end of the data.
            padded_.assign(data_, data_ + size_);
            // With 512-byte sectors, 1300 bytes grow to (2 + 1) * 512 = 1536.
            padded_.resize((size_ / sector_ + 1) * sector_, 0);
            data_ = padded_.data();
            size_ = padded_.size();
        }
        // The header's sector is not counted: 1536 bytes at 512 per sector give 2 sectors,
        // numbered 0 and 1.
        sectorCount_ =
            static_cast<std::uint32_t>(std::min<std::size_t>((size_ - sector_ + sector_ - 1) / sector_, kMaxRegular));
        cutoff_ = rd32(data_ + 56);
        if (cutoff_ != kMiniCutoff) return fail(error, "unsupported mini stream cutoff");

        // The FAT sectors, from the header's DIFAT and the DIFAT chain.
        const std::uint32_t fatSectors = rd32(data_ + 44);
        // Tested before the lists are built, so a damaged count cannot ask for more FAT than the
        // file has sectors.
        if (fatSectors > sectorCount_) return fail(error, "FAT larger than the file");
        std::vector<std::uint32_t> fatList;
        for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i) fatList.push_back(rd32(data_ + 76 + 4 * i));
        std::uint32_t difat = rd32(data_ + 68);
        std::uint32_t difatCount = rd32(data_ + 72);
        // The last word of a DIFAT sector is the number of the next one, which leaves 127 entries
        // in a 512-byte sector and 1023 in a 4096-byte one.
        const std::size_t perDifat = sector_ / 4 - 1;
        std::vector<bool> seenDifat(sectorCount_, false);
        while (fatList.size() < fatSectors) {
            // Stops when the header's count is used up, when the number is out of range or when a
            // sector comes round again, so a damaged chain cannot run on. The range test must come
            // before seenDifat is indexed.
            if (difatCount-- == 0 || difat >= sectorCount_ || seenDifat[difat])
                return fail(error, "broken DIFAT chain");
            seenDifat[difat] = true;
            const auto* p = sectorPtr(difat);
            for (std::size_t i = 0; i < perDifat && fatList.size() < fatSectors; ++i)
                fatList.push_back(rd32(p + 4 * i));
            difat = rd32(p + 4 * perDifat);
        }
        fat_.reserve(fatList.size() * (sector_ / 4));
        // The list's order is the FAT's order, which makes fat_[n] the entry of sector n. With
        // 512-byte sectors, sector 130 is entry 2 of the second FAT sector.
        for (auto s : fatList) {
            if (s >= sectorCount_) return fail(error, "FAT sector out of range");
            const auto* p = sectorPtr(s);
            for (std::size_t i = 0; i < sector_ / 4; ++i) fat_.push_back(rd32(p + 4 * i));
        }

        Bytes dir;
        // No length is asked for here: the chain is followed to its end marker, and its length
        // then gives the number of 128-byte entries.
        if (!readChain(rd32(data_ + 48), fat_, 0, false, &dir, error)) return std::nullopt;
        const std::size_t entries = dir.size() / 128;
        if (entries == 0) return fail(error, "empty directory");
        // entry() reads from dir_, so this must come before the root is looked at.
        dir_ = std::move(dir);
        entryCount_ = entries;
        const auto* root = entry(0);
        if (root[66] != 5) return fail(error, "first directory entry is not the root");

        // Mini FAT and mini stream.
        Bytes miniFatBytes;
        const std::uint32_t miniFatStart = rd32(data_ + 60);
        // Either marker means that there is no mini FAT. miniFat_ then stays empty, and readMini()
        // refuses a small stream that is not empty.
        if (miniFatStart != kEnd && miniFatStart != kFree) {
            if (!readChain(miniFatStart, fat_, 0, false, &miniFatBytes, error)) return std::nullopt;
        }
        for (std::size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4) miniFat_.push_back(rd32(miniFatBytes.data() + i));
        // In the root entry, start and size describe the mini stream, which lies in ordinary
        // sectors and is therefore read through fat_.
        const std::uint32_t rootStart = rd32(root + 116);
        const std::uint64_t rootSize = rd32(root + 120);
        if (rootSize > 0) {
            if (!readChain(rootStart, fat_, rootSize, true, &miniStream_, error)) return std::nullopt;
        }

        Element result;
        result.name = "Root Entry";
        result.isStorage = true;
        std::memcpy(result.clsid.data(), root + 80, 16);
        visited_.assign(entries, false);
        // The root counts as visited from the start, so a link back to entry 0 is reported as
        // damage.
        visited_[0] = true;
        if (!readChildren(rd32(root + 76), result, 0, error)) return std::nullopt;
        return result;
    }

private:
    std::optional<Element> fail(std::string* error, const char* text) {
        setError(error, text);
        return std::nullopt;
    }

    // The added one skips the header: sector 0 starts at byte 512 in version 3 and at 4096 in
    // version 4. There is no range check here, so callers compare the number with sectorCount_
    // first.
    const std::uint8_t* sectorPtr(std::uint32_t s) const { return data_ + sector_ * (static_cast<std::size_t>(s) + 1); }
    const std::uint8_t* entry(std::size_t i) const { return dir_.data() + 128 * i; }

    // Copies a chain's sectors. exact: the stream's size is known and the
    // chain must hold it; otherwise the whole chain is read.
    bool readChain(std::uint32_t start, const std::vector<std::uint32_t>& fat, std::uint64_t size, bool exact,
                   Bytes* out, std::string* error) {
        out->clear();
        // Marks the sectors of this one chain, so a loop ends with an error instead of growing the
        // output.
        std::vector<bool> seen(sectorCount_, false);
        std::uint32_t s = start;
        const std::uint64_t limit = static_cast<std::uint64_t>(sectorCount_) * sector_;
        if (exact && size > limit) {
            setError(error, "stream larger than the file");
            return false;
        }
        // With exact set, copying stops once enough bytes are there, and later links are not
        // looked at. A stream of 5000 bytes takes ten 512-byte sectors, 5120 bytes, and is cut to
        // 5000 below.
        while (s != kEnd && (!exact || out->size() < size)) {
            if (s >= sectorCount_ || s >= fat.size() || seen[s]) {
                setError(error,
                         s < sectorCount_ && s < fat.size() ? "loop in a sector chain" : "sector number out of range");
                return false;
            }
            seen[s] = true;
            const std::size_t off = sector_ * (static_cast<std::size_t>(s) + 1);
            const std::size_t avail = off < size_ ? std::min(sector_, size_ - off) : 0;
            const std::size_t old = out->size();
            out->resize(old + sector_, 0);
            if (avail) std::memcpy(out->data() + old, data_ + off, avail);
            s = fat[s];
        }
        if (exact) {
            // Reached when the end marker came too early.
            if (out->size() < size) {
                setError(error, "stream shorter than its size");
                return false;
            }
            out->resize(static_cast<std::size_t>(size));
        }
        return true;
    }

    // Like an exact readChain(), but the numbers count 64-byte pieces of miniStream_ and the links
    // come from miniFat_, so both must be loaded. A stream of 100 bytes copies two pieces, 128
    // bytes, and is cut back. An end marker met too early fails the range test.
    bool readMini(std::uint32_t start, std::uint64_t size, Bytes* out, std::string* error) {
        out->clear();
        std::vector<bool> seen(miniFat_.size(), false);
        std::uint32_t s = start;
        while (out->size() < size) {
            if (s >= miniFat_.size() || seen[s]) {
                setError(error, "broken mini stream chain");
                return false;
            }
            seen[s] = true;
            const std::size_t off = static_cast<std::size_t>(s) * kMiniSector;
            // The whole 64-byte piece must be there, even if the stream needs only part of it. The
            // writer pads its mini stream to full pieces.
            if (off + kMiniSector > miniStream_.size()) {
                setError(error, "mini sector beyond the mini stream");
                return false;
            }
            out->insert(out->end(), miniStream_.begin() + off, miniStream_.begin() + off + kMiniSector);
            s = miniFat_[s];
        }
        out->resize(static_cast<std::size_t>(size));
        return true;
    }

    // Walks the sibling tree under a storage, in order. Right siblings are
    // followed in a loop, so that a tree another writer kept as a list does
    // not nest the walk once per stream; left siblings and sub-storages nest.
    bool readChildren(std::uint32_t node, Element& parent, int depth, std::string* error) {
        // Left subtree, the node, then the right sibling: the children come out in the order the
        // tree sorts them. The step to the right reads entry(node) only after the body has checked
        // node.
        for (; node != kNoStream; node = rd32(entry(node) + 72)) {
            // depth counts left links and nested storages together, which bounds the recursion.
            // visited_ is shared by the whole directory, so an entry linked from two places is
            // refused, and the range test before it keeps the index valid.
            if (depth > 256 || node >= entryCount_ || visited_[node]) {
                setError(error, "damaged directory tree");
                return false;
            }
            visited_[node] = true;
            const auto* e = entry(node);
            if (!readChildren(rd32(e + 68), parent, depth + 1, error)) return false;
            const std::uint8_t type = e[66];
            // An entry of another type adds no element, but its left and right siblings are still
            // followed.
            if (type == 1 || type == 2) {
                Element el;
                // The stored length is in bytes and includes the closing zero. It is capped at the
                // 64 bytes of the name field, so a damaged length cannot read into the fields
                // behind it.
                const std::uint16_t nameLen = std::min<std::uint16_t>(rd16(e + 64), 64);
                std::u16string name;
                for (int i = 0; i + 1 < nameLen; i += 2) {
                    char16_t c = static_cast<char16_t>(rd16(e + i));
                    if (c == 0) break;
                    name.push_back(c);
                }
                el.name = fromUtf16(name);
                std::memcpy(el.clsid.data(), e + 80, 16);
                if (type == 1) {
                    el.isStorage = true;
                    if (!readChildren(rd32(e + 76), el, depth + 1, error)) return false;
                } else {
                    const std::uint64_t size = rd32(e + 120);  // version 3 keeps only the low word
                    const std::uint32_t start = rd32(e + 116);
                    // An empty stream has no chain, so its start field is not looked at.
                    if (size > 0) {
                        const bool ok = size < cutoff_ ? readMini(start, size, &el.data, error)
                                                       : readChain(start, fat_, size, true, &el.data, error);
                        if (!ok) return false;
                    }
                }
                parent.children.push_back(std::move(el));
            }
        }
        return true;
    }

    // Points at the caller's bytes, or into padded_ once a short file has been filled up.
    const std::uint8_t* data_;
    std::size_t size_;
    Bytes padded_;  // the data made whole sectors long, when it was cut short
    std::size_t sector_ = kSector;
    std::uint32_t sectorCount_ = 0;
    std::uint32_t cutoff_ = kMiniCutoff;
    // Entry n holds the number that follows n in its chain, or a marker.
    std::vector<std::uint32_t> fat_, miniFat_;
    Bytes dir_, miniStream_;
    std::size_t entryCount_ = 0;
    std::vector<bool> visited_;
};

}  // namespace

std::optional<Element> parseCompoundFile(const std::uint8_t* data, std::size_t size, std::string* error) {
    return Reader(data, size).read(error);
}

std::optional<Element> readCompoundFile(const std::filesystem::path& path, std::string* error) {
    // Only a regular file of a sane size is read whole: a folder, a device
    // or a pipe is refused before any read.
    std::string why;
    auto bytes = files::readRegularFile(path, kCompoundFileLimit, &why);
    if (!bytes) {
        setError(error, why);
        return std::nullopt;
    }
    return parseCompoundFile(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), error);
}

// Checks only the signature and the byte order mark, so parseCompoundFile() may still refuse a
// file that passes here. A file shorter than 512 bytes gives false.
bool isCompoundFile(const std::filesystem::path& path) {
    const int fd = files::openRegularFile(path);
    if (fd < 0) return false;
    std::uint8_t head[512];
    std::size_t got = 0;
    while (got < sizeof head) {
        // A read may bring fewer bytes than asked for, so the loop gathers them. The end of the
        // file or an error other than EINTR leaves got short, and the answer is then false.
        const ssize_t n = ::read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got == sizeof head && std::memcmp(head, kSignature, 8) == 0 && rd16(head + 28) == 0xFFFE;
}

// ---- writing --------------------------------------------------------------

namespace {

// A directory entry before it is laid out. Its index in the flat list becomes its number in the
// file, which is what left, right and child hold. el points into the caller's tree, which must
// stay unchanged while the file is built.
struct FlatEntry {
    const Element* el = nullptr;
    std::u16string name;
    std::uint8_t type = 0;
    std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    std::uint32_t start = kEnd;
    std::uint32_t size = 0;
};

}  // namespace

// Plans first and writes after: the tree is flattened, small streams are packed, sectors are
// numbered, the FAT is sized, and only then is the output allocated and filled.
std::optional<Bytes> buildCompoundFile(const Element& root, std::string* error) {
    std::vector<FlatEntry> flat;
    flat.push_back(FlatEntry{&root, u"Root Entry", 5});

    // Flatten, giving each storage's children a balanced tree (all black).
    std::function<bool(std::size_t)> addChildren = [&](std::size_t parentIndex) -> bool {
        // Keeps the element's address, not a reference into flat, because the push_back below can
        // move the flat entries.
        const Element* parent = flat[parentIndex].el;
        std::vector<std::size_t> idx;
        for (const auto& c : parent->children) {
            auto name = toUtf16(c.name);
            // 31 units and the closing zero fill the 64-byte name field exactly.
            if (name.empty() || name.size() > 31) {
                setError(error, "element name empty or longer than 31 characters: " + c.name);
                return false;
            }
            if (!c.isStorage && c.data.size() > 0xFFFFFFFFull) {
                setError(error, "stream too large: " + c.name);
                return false;
            }
            // The size before the push is the new entry's number.
            idx.push_back(flat.size());
            flat.push_back(FlatEntry{&c, std::move(name), static_cast<std::uint8_t>(c.isStorage ? 1 : 2)});
        }
        // Sorts the numbers and leaves flat in place, since an entry's position is its identity.
        std::sort(idx.begin(), idx.end(),
                  [&](std::size_t a, std::size_t b) { return nameLess(flat[a].name, flat[b].name); });
        for (std::size_t i = 1; i < idx.size(); ++i) {
            // After sorting, equal names are neighbours, and "not less" then means equal: "Data"
            // and "DATA" in one storage are refused.
            if (!nameLess(flat[idx[i - 1]].name, flat[idx[i]].name)) {
                setError(error, "two elements share the name " + flat[idx[i]].el->name);
                return false;
            }
        }
        std::function<std::uint32_t(std::size_t, std::size_t)> build = [&](std::size_t lo,
                                                                           std::size_t hi) -> std::uint32_t {
            if (lo >= hi) return kNoStream;
            // The middle child becomes the subtree's root: of 7 children, number 3 is on top with
            // three on either side. build() adds nothing to flat, so the reference stays valid
            // through the nested calls.
            const std::size_t mid = (lo + hi) / 2;
            auto& e = flat[idx[mid]];
            e.left = build(lo, mid);
            e.right = build(mid + 1, hi);
            return static_cast<std::uint32_t>(idx[mid]);
        };
        flat[parentIndex].child = build(0, idx.size());
        for (auto i : idx)
            if (flat[i].type == 1 && !addChildren(i)) return false;
        return true;
    };
    if (!addChildren(0)) return std::nullopt;

    // Mini stream and mini FAT for the small streams.
    Bytes mini;
    std::vector<std::uint32_t> miniFat;
    for (auto& e : flat) {
        if (e.type != 2) continue;
        const auto& d = e.el->data;
        e.size = static_cast<std::uint32_t>(d.size());
        // An empty stream keeps kEnd as its start; a big one gets its sectors further down.
        if (d.empty() || d.size() >= kMiniCutoff) continue;
        // mini is a multiple of 64 bytes long here because of the resize below. A first stream of
        // 100 bytes takes pieces 0 and 1 with miniFat entries 1 and kEnd, and the next stream
        // starts at 2.
        const auto first = static_cast<std::uint32_t>(mini.size() / kMiniSector);
        const std::size_t count = (d.size() + kMiniSector - 1) / kMiniSector;
        for (std::size_t i = 0; i < count; ++i)
            miniFat.push_back(i + 1 < count ? first + static_cast<std::uint32_t>(i) + 1 : kEnd);
        mini.insert(mini.end(), d.begin(), d.end());
        mini.resize(static_cast<std::size_t>(first + count) * kMiniSector, 0);
        e.start = first;
    }

    // Sector plan: directory, mini FAT, mini stream, big streams, then FAT and DIFAT.
    auto sectorsFor = [](std::size_t bytes) { return static_cast<std::uint32_t>((bytes + kSector - 1) / kSector); };
    // The plan itself: its length is the next unused sector number, so the order of the addChain
    // calls fixes the order of the parts in the file.
    std::vector<std::uint32_t> fat;
    std::vector<std::pair<std::uint32_t, const Bytes*>> contents;  // first sector, data
    auto addChain = [&](std::uint32_t count) -> std::uint32_t {
        if (count == 0) return kEnd;
        const auto first = static_cast<std::uint32_t>(fat.size());
        for (std::uint32_t i = 0; i < count; ++i) fat.push_back(i + 1 < count ? first + i + 1 : kEnd);
        return first;
    };
    // Rounded up to four entries, one full sector: 5 entries make 8, which is 1024 bytes.
    const std::size_t dirBytes = ((flat.size() + 3) / 4) * 4 * 128;
    const std::uint32_t dirStart = addChain(sectorsFor(dirBytes));
    Bytes miniFatBytes(miniFat.size() * 4);
    for (std::size_t i = 0; i < miniFat.size(); ++i) wr32(miniFatBytes.data() + 4 * i, miniFat[i]);
    const std::uint32_t miniFatStart = addChain(sectorsFor(miniFatBytes.size()));
    const std::uint32_t miniStart = addChain(sectorsFor(mini.size()));
    for (auto& e : flat) {
        if (e.type == 2 && e.el->data.size() >= kMiniCutoff) {
            e.start = addChain(sectorsFor(e.el->data.size()));
            contents.emplace_back(e.start, &e.el->data);
        }
    }
    flat[0].start = mini.empty() ? kEnd : miniStart;
    flat[0].size = static_cast<std::uint32_t>(mini.size());

    const std::uint64_t used = fat.size();
    std::uint64_t fatCount = 0, difatCount = 0;
    // The FAT also has to cover its own sectors and the DIFAT's, so the counts are raised until
    // they hold. With 128 sectors used, one FAT sector makes 129 in total, which needs a second;
    // 130 still fits in two.
    for (;;) {
        const std::uint64_t total = used + fatCount + difatCount;
        const std::uint64_t needFat = (total + 127) / 128;
        // The header lists 109 FAT sectors and each DIFAT sector 127 more: 110 need one DIFAT
        // sector, 237 need two.
        const std::uint64_t needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatCount && needDifat == difatCount) break;
        fatCount = needFat;
        difatCount = needDifat;
    }
    if (used + fatCount + difatCount >= kMaxRegular) {
        setError(error, "file too large for the compound-file format");
        return std::nullopt;
    }
    const auto fatFirst = static_cast<std::uint32_t>(fat.size());
    for (std::uint64_t i = 0; i < fatCount; ++i) fat.push_back(kFatSect);
    const auto difatFirst = static_cast<std::uint32_t>(fat.size());
    for (std::uint64_t i = 0; i < difatCount; ++i) fat.push_back(kDifSect);
    // Taken before the resize: the free entries that fill up the last FAT sector stand for no
    // sector in the file.
    const std::size_t totalSectors = fat.size();
    fat.resize(fatCount * 128, kFree);

    Bytes out((totalSectors + 1) * kSector, 0);
    auto sec = [&](std::uint32_t s) { return out.data() + kSector * (static_cast<std::size_t>(s) + 1); };
    // Header.
    std::memcpy(out.data(), kSignature, 8);
    wr16(out.data() + 24, 0x003E);
    wr16(out.data() + 26, 3);
    wr16(out.data() + 28, 0xFFFE);
    wr16(out.data() + 30, 9);
    wr16(out.data() + 32, 6);
    wr32(out.data() + 44, static_cast<std::uint32_t>(fatCount));
    wr32(out.data() + 48, dirStart);
    wr32(out.data() + 56, kMiniCutoff);
    wr32(out.data() + 60, miniFat.empty() ? kEnd : miniFatStart);
    wr32(out.data() + 64, sectorsFor(miniFatBytes.size()));
    wr32(out.data() + 68, difatCount ? difatFirst : kEnd);
    wr32(out.data() + 72, static_cast<std::uint32_t>(difatCount));
    // FAT sectors are consecutive, so entry i is simply fatFirst + i.
    for (int i = 0; i < 109; ++i)
        wr32(out.data() + 76 + 4 * i, static_cast<std::uint64_t>(i) < fatCount ? fatFirst + i : kFree);
    // DIFAT sectors.
    for (std::uint64_t d = 0; d < difatCount; ++d) {
        auto* p = sec(static_cast<std::uint32_t>(difatFirst + d));
        for (std::size_t i = 0; i < 127; ++i) {
            // The first DIFAT sector begins with FAT sector 109, the second with 236.
            const std::uint64_t n = 109 + d * 127 + i;
            wr32(p + 4 * i, n < fatCount ? static_cast<std::uint32_t>(fatFirst + n) : kFree);
        }
        wr32(p + 4 * 127, d + 1 < difatCount ? static_cast<std::uint32_t>(difatFirst + d + 1) : kEnd);
    }
    // FAT.
    for (std::uint64_t f = 0; f < fatCount; ++f) {
        auto* p = sec(static_cast<std::uint32_t>(fatFirst + f));
        for (std::size_t i = 0; i < 128; ++i) wr32(p + 4 * i, fat[f * 128 + i]);
    }
    // Directory.
    Bytes dirData(dirBytes, 0);
    // Spare entries keep type 0, but their links must be set: a zero would name entry 0, the root.
    for (std::size_t i = flat.size(); i < dirBytes / 128; ++i) {
        auto* e = dirData.data() + 128 * i;
        wr32(e + 68, kNoStream);
        wr32(e + 72, kNoStream);
        wr32(e + 76, kNoStream);
    }
    for (std::size_t i = 0; i < flat.size(); ++i) {
        const auto& f = flat[i];
        auto* e = dirData.data() + 128 * i;
        for (std::size_t c = 0; c < f.name.size(); ++c) wr16(e + 2 * c, f.name[c]);
        // Bytes, with the closing zero counted: "Root Entry" has 10 units and gives 22.
        wr16(e + 64, static_cast<std::uint16_t>((f.name.size() + 1) * 2));
        e[66] = f.type;
        e[67] = 1;  // black
        wr32(e + 68, f.left);
        wr32(e + 72, f.right);
        wr32(e + 76, f.type == 2 ? kNoStream : f.child);
        std::memcpy(e + 80, f.el->clsid.data(), 16);
        const bool empty = f.type == 1 || (f.type == 2 && f.size == 0) || (f.type == 5 && f.size == 0);
        // A storage has no data and gets start 0; an empty stream, or a root without a mini
        // stream, gets the end marker.
        wr32(e + 116, empty ? (f.type == 1 ? 0 : kEnd) : f.start);
        wr32(e + 120, f.size);
    }
    // addChain() hands out consecutive sectors, so each part is copied in one piece. The rest of
    // its last sector stays zero from the allocation.
    std::memcpy(sec(dirStart), dirData.data(), dirData.size());
    if (!miniFatBytes.empty()) std::memcpy(sec(miniFatStart), miniFatBytes.data(), miniFatBytes.size());
    if (!mini.empty()) std::memcpy(sec(miniStart), mini.data(), mini.size());
    for (auto& [first, data] : contents) std::memcpy(sec(first), data->data(), data->size());
    return out;
}

bool writeCompoundFile(const std::filesystem::path& path, const Element& root, std::string* error) {
    // The whole image is built in memory first, so a tree that cannot be stored leaves the path
    // untouched.
    auto bytes = buildCompoundFile(root, error);
    if (!bytes) return false;
    return files::writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                  error);
}

// ---- locks --------------------------------------------------------------

namespace {
// Files this program holds locked, by device and inode: the in-use test
// asks about other programs only.
std::vector<std::pair<dev_t, ino_t>>& heldFiles() {
    // Holds one entry per lock, so a file locked twice through shared locks appears twice.
    static std::vector<std::pair<dev_t, ino_t>> held;
    return held;
}
// Device and inode name the file itself, whatever path it was opened by.
std::optional<std::pair<dev_t, ino_t>> fileId(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}
}  // namespace

FileLock::~FileLock() { release(); }
// The other object gives up the descriptor, so its destructor does not unlock the file. The held
// list needs no change, since it names files and not lock objects.
FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
FileLock& FileLock::operator=(FileLock&& other) noexcept {
    // Without this test, assigning an object to itself would drop its lock.
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

// Lets go of any earlier lock first, so after a failure the object holds nothing. It does not
// wait: a conflicting lock gives false at once. The file must already exist.
bool FileLock::acquire(const std::filesystem::path& path, bool exclusive) {
    release();
    // O_NONBLOCK: a pipe in place of the file never blocks the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    if (auto id = fileId(fd)) heldFiles().push_back(*id);
    return true;
}

void FileLock::release() {
    if (fd_ >= 0) {
        // The identity comes from the open descriptor, so the list is updated before the close.
        // One entry is erased per release, which leaves the entry of another lock on the same
        // file.
        if (auto id = fileId(fd_)) {
            auto& held = heldFiles();
            auto it = std::find(held.begin(), held.end(), *id);
            if (it != held.end()) held.erase(it);
        }
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

// A file that cannot be opened counts as not locked.
bool isFileLockedElsewhere(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    if (auto id = fileId(fd)) {
        const auto& held = heldFiles();
        // flock() belongs to the open file, so the probe below would clash with this program's own
        // lock as well. The list is therefore asked first, and a file held here gives false.
        if (std::find(held.begin(), held.end(), *id) != held.end()) {
            ::close(fd);
            return false;
        }
    }
    // An exclusive request clashes with shared and exclusive locks alike. Only EWOULDBLOCK means
    // that someone holds one; other failures count as unlocked. If the probe gets the lock, the
    // close gives it back.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

}  // namespace kz::storage
