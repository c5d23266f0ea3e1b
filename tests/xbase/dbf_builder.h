/*
 * Puts together a table file's image in memory: the header, one descriptor per field, the 0x0D
 * mark, the records and a closing 0x1A. Set the version and fields first, since record() lays its
 * values out by them, then add its results to the records and call bytes(). Records are written
 * exactly as given, whatever their length, so a test can add a raw or shortened one. The overrides
 * change what the header claims without changing the records.
 */
#pragma once
// Builds small table files byte by byte, so that a test can show exactly
// the bytes that matter (a damaged header, a stored date, null flags).
#include <cstdint>
#include <string>
#include <vector>

namespace kz::test {

struct DbfField {
    std::string name;
    char type;
    int length;
    int decimals = 0;
    std::uint8_t flags = 0;  // Visual FoxPro field flags (0x02 nullable)
};

struct DbfBuilder {
    std::uint8_t version = 0x03;
    std::vector<DbfField> fields;
    std::vector<std::string> records;  // whole records, deletion flag first
    // A negative override means the value is worked out from the fields and records; 0 is already
    // a real override.
    int headerLengthOverride = -1;
    int recordLengthOverride = -1;
    int recordCountOverride = -1;
    std::uint8_t encrypted = 0;

    bool level7() const { return version == 0x04 || version == 0x8C; }
    int recordLength() const {
        // Starts at 1 for the deletion flag in front of the fields.
        int n = 1;
        for (const auto& f : fields) n += f.length;
        return n;
    }
    // A record from field values given in order (each padded or cut to its length).
    std::string record(const std::vector<std::string>& values, bool deleted = false) const {
        std::string r(1, deleted ? '*' : ' ');
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::string v = i < values.size() ? values[i] : std::string();
            v.resize(static_cast<std::size_t>(fields[i].length), ' ');
            r += v;
        }
        return r;
    }
    std::string bytes() const {
        const int desc = level7() ? 48 : 32;
        const int start = level7() ? 68 : 32;
        // Two fields in a version 0x03 table give 32 + 2 * 32 + 1 = 97, the last byte being the
        // 0x0D mark.
        int headerLength =
            headerLengthOverride >= 0 ? headerLengthOverride : start + desc * static_cast<int>(fields.size()) + 1;
        int recLen = recordLengthOverride >= 0 ? recordLengthOverride : recordLength();
        int count = recordCountOverride >= 0 ? recordCountOverride : static_cast<int>(records.size());
        std::string h(static_cast<std::size_t>(start), '\0');
        h[0] = static_cast<char>(version);
        h[1] = 124;
        h[2] = 1;
        h[3] = 1;
        for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
        h[8] = static_cast<char>(headerLength & 0xFF);
        h[9] = static_cast<char>(headerLength >> 8);
        h[10] = static_cast<char>(recLen & 0xFF);
        h[11] = static_cast<char>(recLen >> 8);
        h[15] = static_cast<char>(encrypted);
        for (const auto& f : fields) {
            std::string d(static_cast<std::size_t>(desc), '\0');
            if (level7()) {
                d.replace(0, std::min<std::size_t>(f.name.size(), 32), f.name.substr(0, 32));
                d[32] = f.type;
                d[33] = static_cast<char>(f.length);
                d[34] = static_cast<char>(f.decimals);
            } else {
                d.replace(0, std::min<std::size_t>(f.name.size(), 11), f.name.substr(0, 11));
                d[11] = f.type;
                d[16] = static_cast<char>(f.length & 0xFF);
                // A character length over 255 is split over two bytes: 300 is 0x012C, so 0x2C goes
                // to byte 16 and 0x01 here, in place of the decimals.
                d[17] = static_cast<char>(f.type == 'C' && f.length > 255 ? f.length >> 8 : f.decimals);
                d[18] = static_cast<char>(f.flags);
            }
            h += d;
        }
        h += '\x0D';
        // The header is padded or cut to the length it declares, so the first record starts
        // exactly where a reader will look for it.
        if (static_cast<int>(h.size()) < headerLength)
            h.resize(static_cast<std::size_t>(headerLength), '\0');
        else
            h.resize(static_cast<std::size_t>(std::max(headerLength, 0)));
        for (const auto& r : records) h += r;
        h += '\x1A';
        return h;
    }
};

}  // namespace kz::test
