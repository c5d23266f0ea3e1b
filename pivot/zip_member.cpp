/*
 * Rebuilds a zip archive in memory with one named member's contents passed through a caller's edit
 * function. The end record is found first, then the central directory is walked to load each
 * member with its stored bytes, and the named member is inflated, edited and deflated. A fresh
 * archive is then written from the loaded members: local headers with data, central directory, end
 * record. Members under other names are carried over in compressed form, so they are never
 * inflated. Errors travel as a false or empty result with a reason in the optional error string.
 */
#include "pivot/zip_member.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kz::pivot {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kEncrypted = 0x0001;
constexpr std::uint16_t kDataDescriptor = 0x0008;

// Reads little-endian whatever the host's byte order: 0x50 then 0x4b gives 0x4b50. The casts
// through unsigned char keep a byte above 0x7f from being sign-extended into the upper bits. There
// is no range check here, so callers must first make sure that at + 1 lies inside the text.
std::uint16_t get16(std::string_view s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                      (static_cast<unsigned>(static_cast<unsigned char>(s[at + 1])) << 8));
}
std::uint32_t get32(std::string_view s, std::size_t at) {
    return get16(s, at) | (static_cast<std::uint32_t>(get16(s, at + 2)) << 16);
}
void put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// A member as the central directory describes it.
struct Member {
    std::uint16_t versionMade = 0, versionNeeded = 0, flags = 0, method = 0, time = 0, date = 0;
    std::uint32_t crc = 0, compressed = 0, size = 0, externalAttributes = 0;
    std::uint16_t internalAttributes = 0;
    std::string name, comment;
    std::string data;  // the stored bytes, compressed as method says
};

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// The output buffer is exactly the size the directory declares, so a stream that would expand
// further runs out of room and never reaches Z_STREAM_END; one that ends early fails the total_out
// comparison.
bool inflateRaw(std::string_view in, std::uint32_t size, std::string& out, std::string* error) {
    out.assign(size, '\0');
    z_stream z{};
    // Negative window bits select a raw deflate stream, since zip members carry no zlib header or
    // trailer.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail(error, "the archive cannot be inflated");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    return whole || fail(error, "a member of the archive is damaged");
}

bool deflateRaw(const std::string& in, std::string& out, std::string* error) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return fail(error, "the archive cannot be deflated");
    // deflateBound gives the worst-case size, which lets a single deflate call with Z_FINISH
    // complete; the surplus is cut off afterwards.
    out.assign(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END || fail(error, "the archive cannot be deflated");
}

// Every member with its data, in the central directory's order.
bool readMembers(std::string_view a, std::vector<Member>& members, std::string* error) {
    if (a.size() < kEndSize) return fail(error, "not a zip archive");
    std::size_t end = a.size() - kEndSize;
    // The end record may be followed by a comment of up to 0xffff bytes, so the search runs
    // backwards over that span at most. For 70000 bytes it starts at 69978 and gives up at 4443;
    // for 100 bytes it goes from 78 to 0.
    const std::size_t lowest = a.size() > kEndSize + 0xffff ? a.size() - kEndSize - 0xffff : 0;
    while (get32(a, end) != kEndSignature) {
        if (end == lowest) return fail(error, "not a zip archive");
        --end;
    }
    const std::uint16_t count = get16(a, end + 10);
    const std::uint32_t directorySize = get32(a, end + 12), directory = get32(a, end + 16);
    // Both disk numbers must be zero and the count for this disk must equal the total count, or
    // the archive is spread over several files.
    if (get16(a, end + 4) != 0 || get16(a, end + 6) != 0 || get16(a, end + 8) != count)
        return fail(error, "a split zip archive");
    // An all-ones field marks a value held in zip64 records, which are not read. The sum is taken
    // in 64 bits so that it cannot wrap past the comparison.
    if (count == 0xffff || directory == 0xffffffff || std::uint64_t{directory} + directorySize > end)
        return fail(error, "a zip64 or damaged archive");
    std::size_t at = directory;
    for (std::uint16_t i = 0; i < count; ++i) {
        // Checked before any field is read: the fixed part of the entry must fit below the end
        // record. The variable part is checked separately once its three lengths are known.
        if (at + kCentralSize > end || get32(a, at) != kCentralSignature) return fail(error, "a damaged archive");
        Member m;
        m.versionMade = get16(a, at + 4);
        m.versionNeeded = get16(a, at + 6);
        m.flags = get16(a, at + 8);
        m.method = get16(a, at + 10);
        m.time = get16(a, at + 12);
        m.date = get16(a, at + 14);
        m.crc = get32(a, at + 16);
        m.compressed = get32(a, at + 20);
        m.size = get32(a, at + 24);
        const std::size_t nameLength = get16(a, at + 28), extraLength = get16(a, at + 30),
                          commentLength = get16(a, at + 32);
        m.internalAttributes = get16(a, at + 36);
        m.externalAttributes = get32(a, at + 38);
        const std::uint32_t local = get32(a, at + 42);
        if (at + kCentralSize + nameLength + extraLength + commentLength > end) return fail(error, "a damaged archive");
        m.name = std::string(a.substr(at + kCentralSize, nameLength));
        m.comment = std::string(a.substr(at + kCentralSize + nameLength + extraLength, commentLength));
        at += kCentralSize + nameLength + extraLength + commentLength;
        if (m.flags & kEncrypted) return fail(error, "an encrypted archive");
        if (m.compressed == 0xffffffff || m.size == 0xffffffff) return fail(error, "a zip64 archive");
        if (std::uint64_t{local} + kLocalSize > directory || get32(a, local) != kLocalSignature)
            return fail(error, "a damaged archive");
        // The data starts after the local header's own name and extra field, whose lengths are
        // read there because the extra field may differ from the directory's. The compressed size
        // comes from the directory, as a local header written with a data descriptor may hold
        // zeros.
        const std::uint64_t data = std::uint64_t{local} + kLocalSize + get16(a, local + 26) + get16(a, local + 28);
        if (data + m.compressed > directory) return fail(error, "a damaged archive");
        m.data = std::string(a.substr(static_cast<std::size_t>(data), m.compressed));
        members.push_back(std::move(m));
    }
    return true;
}

// The fields a local header and its central directory entry share, from
// the flags to the name's length.
void putSharedFields(std::string& out, const Member& m) {
    // The data descriptor flag is cleared because the real sizes and checksum now stand in the
    // header and no descriptor follows the data.
    put16(out, m.flags & ~kDataDescriptor);
    put16(out, m.method);
    put16(out, m.time);
    put16(out, m.date);
    put32(out, m.crc);
    put32(out, m.compressed);
    put32(out, m.size);
    put16(out, static_cast<std::uint32_t>(m.name.size()));
}

}  // namespace

std::optional<std::string> rewriteZipMember(std::string_view archive, std::string_view member,
                                            const std::function<bool(std::string&)>& edit, std::string* error) {
    std::vector<Member> members;
    if (!readMembers(archive, members, error)) return std::nullopt;
    bool found = false;
    // The loop does not stop at the first match, so members sharing the name are each edited.
    for (Member& m : members) {
        if (m.name != member) continue;
        found = true;
        std::string text;
        if (m.method == kStored) {
            text = m.data;
        } else if (m.method != kDeflated || !inflateRaw(m.data, m.size, text, error)) {
            if (m.method != kDeflated && error) *error = "a member of the archive is compressed in an unknown way";
            return std::nullopt;
        }
        // A refusal returns the input byte for byte, with its extra fields and archive comment,
        // instead of a rebuilt archive.
        if (!edit(text)) return std::string(archive);
        if (!deflateRaw(text, m.data, error)) return std::nullopt;
        m.method = kDeflated;
        // Deflate needs version 2.0, written as 20. A stored member marked 10 is raised to 20,
        // while one marked 45 keeps its value.
        m.versionNeeded = std::max<std::uint16_t>(m.versionNeeded, 20);
        // The checksum and size describe the uncompressed text, whereas the compressed size below
        // is that of the deflated bytes.
        m.crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
        m.size = static_cast<std::uint32_t>(text.size());
        m.compressed = static_cast<std::uint32_t>(m.data.size());
    }
    if (!found) {
        if (error) *error = "the archive has no " + std::string(member);
        return std::nullopt;
    }
    // Written again with the sizes in each local header: no data
    // descriptors, no extra fields.
    std::string out;
    std::vector<std::uint32_t> offsets;
    for (const Member& m : members) {
        // Taken before the header is written, since the directory entry must point at the header's
        // first byte.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        put32(out, kLocalSignature);
        put16(out, m.versionNeeded);
        putSharedFields(out, m);
        put16(out, 0);
        out += m.name;
        out += m.data;
    }
    const std::size_t directory = out.size();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        put32(out, kCentralSignature);
        put16(out, m.versionMade);
        put16(out, m.versionNeeded);
        putSharedFields(out, m);
        // Three fields follow the name length in a directory entry: extra length, comment length
        // and disk number. The extra length is zero because extra fields were not kept.
        put16(out, 0);
        put16(out, static_cast<std::uint32_t>(m.comment.size()));
        put16(out, 0);
        put16(out, m.internalAttributes);
        put32(out, m.externalAttributes);
        put32(out, offsets[i]);
        out += m.name;
        out += m.comment;
    }
    // Offsets were narrowed to 32 bits while writing. All of them lie below the present size, so
    // this one test shows that none was cut short before the archive is returned.
    if (out.size() > 0xffffffffu) {
        if (error) *error = "the archive is too large";
        return std::nullopt;
    }
    const auto directorySize = static_cast<std::uint32_t>(out.size() - directory);
    put32(out, kEndSignature);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(members.size()));
    put16(out, static_cast<std::uint32_t>(members.size()));
    put32(out, directorySize);
    put32(out, static_cast<std::uint32_t>(directory));
    // The closing zero is the comment length: the archive's own comment is not carried into the
    // rebuilt file.
    put16(out, 0);
    return out;
}

}  // namespace kz::pivot
