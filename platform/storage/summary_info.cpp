/*
 * Turns summary properties into a property-set stream and back. The stream is a 48-byte header,
 * then one section: its size and count, a table of id and offset pairs, and the values in table
 * order. encodeSummary works out the offsets in one pass and writes the values in another, so both
 * must agree on each value's size. decodeSummary follows the table's offsets, checks them against
 * the stream's length and fills only the fields it knows how to read.
 */
#include "platform/storage/summary_info.h"

#include <chrono>
#include <cstring>

namespace kz::storage {

namespace {

// FMTID_SummaryInformation {F29F85E0-4FF9-1068-AB91-08002B27B3D9} in its stored byte order.
constexpr std::uint8_t kFmtId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                     0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr std::uint32_t kLpstr = 30;
constexpr std::uint32_t kFiletime = 64;

void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The top byte is widened to unsigned before the shift, since shifting it as an int could reach
// the sign bit.
std::uint32_t get32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Padded size of a text value: text, NUL, zeros up to a multiple of 4.
std::uint32_t textCount(const std::string& s) { return static_cast<std::uint32_t>((s.size() + 1 + 3) / 4 * 4); }

}  // namespace

std::uint64_t currentFileTime() {
    using namespace std::chrono;
    // 100-ns intervals between 1601-01-01 and 1970-01-01.
    constexpr std::uint64_t kEpochDiff = 116444736000000000ull;
    const auto ns100 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    return kEpochDiff + static_cast<std::uint64_t>(ns100);
}

std::vector<std::uint8_t> encodeSummary(const SummaryProperties& props, std::uint16_t osVersion) {
    struct Prop {
        std::uint32_t id;
        bool isTime;
        const std::string* text;
        std::uint64_t time;
        bool comments;
    };
    const Prop list[10] = {
        {2, false, &props.title, 0, false},          {3, false, &props.subject, 0, false},
        {4, false, &props.author, 0, false},         {5, false, &props.keywords, 0, false},
        {6, false, &props.comments, 0, true},        {8, false, &props.lastAuthor, 0, false},
        {9, false, &props.revision, 0, false},       {12, true, nullptr, props.created, false},
        {13, true, nullptr, props.lastSaved, false}, {18, false, &props.application, 0, false},
    };
    // The padded byte count of a value: "abc" takes 4, "abcd" takes 8 because of its NUL, and an
    // empty text other than the comments takes 4.
    auto countOf = [](const Prop& p) -> std::uint32_t {
        if (p.isTime) return 0;
        if (p.comments && p.text->empty()) return 0;  // an empty comments text has no bytes
        return textCount(*p.text);
    };

    std::vector<std::uint8_t> b;
    put16(b, 0xFFFE);
    put16(b, 0);
    put32(b, osVersion | (2u << 16));
    // The identifier is stored twice, at bytes 8 and 28, and decodeSummary insists on both.
    b.insert(b.end(), kFmtId, kFmtId + 16);
    put32(b, 1);
    b.insert(b.end(), kFmtId, kFmtId + 16);
    put32(b, 48);

    std::uint32_t offsets[10];
    // Offsets count from the section's start, and the first value follows the size, the count and
    // ten pairs: 8 + 10 * 8 = 88.
    std::uint32_t off = 88;
    for (int i = 0; i < 10; ++i) {
        offsets[i] = off;
        // Must match what the value loop below writes. A title "Hello" has count 8 and takes 16
        // bytes, so the subject starts at 88 + 16 = 104.
        off += list[i].isTime ? 16 : 8 + countOf(list[i]);
    }
    put32(b, off);  // section size
    put32(b, 10);
    for (int i = 0; i < 10; ++i) {
        put32(b, list[i].id);
        put32(b, offsets[i]);
    }
    for (const auto& p : list) {
        if (p.isTime) {
            put32(b, kFiletime);
            put32(b, static_cast<std::uint32_t>(p.time));
            put32(b, static_cast<std::uint32_t>(p.time >> 32));
            put32(b, 0);  // padding: each time value takes the 16 bytes its offset allows for
            continue;
        }
        const std::uint32_t n = countOf(p);
        put32(b, kLpstr);
        put32(b, n);
        const std::size_t start = b.size();
        if (n) {
            b.insert(b.end(), p.text->begin(), p.text->end());
            // Growing to the padded count supplies the NUL and the filler zeros at once.
            b.resize(start + n, 0);
        }
    }
    return b;
}

bool decodeSummary(const std::vector<std::uint8_t>& s, SummaryProperties* props, bool* timeValid) {
    if (timeValid) *timeValid = false;
    if (s.size() < 48) return false;
    const auto* d = s.data();
    if (d[0] != 0xFE || d[1] != 0xFF || d[2] != 0 || d[3] != 0) return false;
    if (std::memcmp(d + 8, kFmtId, 16) != 0 || std::memcmp(d + 28, kFmtId, 16) != 0) return false;
    const std::uint32_t section = get32(d + 44);
    // Comparing before subtracting keeps the unsigned difference from wrapping. The 88 bytes
    // guarantee that ten table pairs can be read, which is why the loop stops at ten whatever
    // count the stream claims.
    if (section > s.size() || s.size() - section < 88) return false;
    const std::uint32_t count = get32(d + section + 4);
    const auto* pairs = d + section + 8;
    const std::size_t avail = s.size() - section;
    for (std::uint32_t i = 0; i < count && i < 10; ++i) {
        const std::uint32_t id = get32(pairs + 8 * i);
        const std::uint32_t off = get32(pairs + 8 * i + 4);
        // Unread properties are passed over before their offset is looked at, so a bad offset in
        // one of them does not end the reading.
        if (id != 2 && id != 3 && id != 4 && id != 5 && id != 9 && id != 12) continue;
        // Leaves room for the type and the 4 bytes after it, and keeps the later avail - off - 8
        // from wrapping.
        if (off > avail || avail - off < 8) return true;
        const auto* v = d + section + off;
        const std::uint32_t type = get32(v);
        if (id == 12) {
            if (type != kFiletime || avail - off < 12) return true;
            props->created = get32(v + 4) | (static_cast<std::uint64_t>(get32(v + 8)) << 32);
            if (timeValid) *timeValid = true;
            continue;
        }
        const std::uint32_t n = get32(v + 4);
        if (type != kLpstr || n >= 1024 || avail - off - 8 < n) return true;
        std::string text(reinterpret_cast<const char*>(v + 8), n);
        // The stored count includes NUL and padding, so the text is cut at its first NUL.
        if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
        switch (id) {
        case 2: props->title = text; break;
        case 3: props->subject = text; break;
        case 4: props->author = text; break;
        case 5: props->keywords = text; break;
        case 9: props->revision = text; break;
        default: break;
        }
    }
    return true;
}

}  // namespace kz::storage
