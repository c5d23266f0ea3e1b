// Reading the shared-string table across its CONTINUE records.
#include "pivot/shared_strings.h"

namespace kz::pivot {

void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;  // a lone half of a pair
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

// Reads on through the records one after another.
class Cursor {
public:
    explicit Cursor(const std::vector<RecordBytes>& records) : records_(records) {}

    // Bytes, across a record's end as they come.
    bool bytes(std::size_t n, std::uint8_t* out) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!settle()) return false;
            const std::uint8_t b = records_[record_].data[at_++];
            if (out) out[i] = b;
        }
        return true;
    }
    bool skip(std::size_t n) {
        while (n > 0) {
            if (!settle()) return false;
            const std::size_t here = std::min(n, records_[record_].size - at_);
            at_ += here;
            n -= here;
        }
        return true;
    }
    bool u16(std::uint16_t& v) {
        std::uint8_t b[2];
        if (!bytes(2, b)) return false;
        v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::uint8_t b[4];
        if (!bytes(4, b)) return false;
        v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        return true;
    }
    // count characters: at a record's end the next record starts with an
    // option byte that says the width of the characters after it.
    bool characters(std::size_t count, bool wide, std::string& out) {
        while (count > 0) {
            if (record_ < records_.size() && at_ == records_[record_].size) {
                if (!next()) return false;
                wide = (records_[record_].data[at_++] & 1) != 0;
                continue;
            }
            if (record_ >= records_.size()) return false;
            const std::size_t width = wide ? 2 : 1;
            const std::size_t room = (records_[record_].size - at_) / width;
            if (room == 0) return false;  // half a wide character
            const std::size_t n = std::min(count, room);
            const std::uint8_t* p = records_[record_].data + at_;
            for (std::size_t i = 0; i < n; ++i) appendUtf8(out, wide ? (p[2 * i] | (p[2 * i + 1] << 8)) : p[i]);
            at_ += n * width;
            count -= n;
        }
        return true;
    }

private:
    // Moves past the ends of the records; false when none is left.
    bool settle() {
        while (record_ < records_.size() && at_ >= records_[record_].size)
            if (!next()) return false;
        return record_ < records_.size();
    }
    bool next() {
        if (record_ + 1 >= records_.size()) return false;
        ++record_;
        at_ = 0;
        return true;
    }
    const std::vector<RecordBytes>& records_;
    std::size_t record_ = 0;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<std::vector<std::string>> readSharedStrings(const std::vector<RecordBytes>& records, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<std::vector<std::string>> {
        if (error) *error = why;
        return std::nullopt;
    };
    Cursor in(records);
    std::uint32_t total = 0, unique = 0;
    if (!in.u32(total) || !in.u32(unique)) return fail("a damaged shared-string table");
    std::vector<std::string> strings;
    // The count is the file's word: strings are taken as they come, never
    // reserved for in advance.
    for (std::uint32_t i = 0; i < unique; ++i) {
        std::uint16_t count = 0;
        std::uint8_t options = 0;
        if (!in.u16(count) || !in.bytes(1, &options)) return fail("a shared string runs past its table");
        std::uint16_t runs = 0;
        std::uint32_t phonetic = 0;
        if ((options & 0x08) && !in.u16(runs)) return fail("a shared string runs past its table");
        if ((options & 0x04) && !in.u32(phonetic)) return fail("a shared string runs past its table");
        std::string text;
        if (!in.characters(count, (options & 1) != 0, text)) return fail("a shared string runs past its table");
        if (!in.skip(4u * runs) || !in.skip(phonetic)) return fail("a shared string runs past its table");
        strings.push_back(std::move(text));
    }
    return strings;
}

}  // namespace kz::pivot
