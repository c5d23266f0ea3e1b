/*
 * Turns numeric and date keys from value form into the bytes an index stores, and back.
 * keyFromValue and valueFromKey rewrite one string in place and mirror each other, choosing the
 * form from the handle's kind, type letter, type code and key length; a kind with no conversion
 * here leaves the key as it is. The twelve-byte decimal keys take a separate path: encodeBcdKey
 * and decodeBcdKey convert them, and compareBcdKeys ranks two of them by value, since their raw
 * bytes do not sort in numeric order. Nothing is kept between calls.
 */
#include "xbase/index/key_forms.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kz {
namespace {

bool isFoxOrNsx(IndexKind kind) {
    return kind == IdxIndex || kind == CompactIdxIndex || kind == CdxIndex || kind == NsxIndex;
}

// Kinds whose numeric keys are stored as sortable bytes: the FoxPro and NSX
// kinds, and level-7 MDX tags of integer keys (the 4-byte form).
bool hasByteNumbers(const IndexHandle& h) { return isFoxOrNsx(h.kind) || (h.kind == MdxIndex && h.integerKeys); }

// Replaces the whole key with four bytes, highest first, so that comparing bytes from the left
// orders keys as the unsigned numbers do.
void putBigEndian32(std::string& key, std::uint32_t v) {
    key.assign(4, '\0');
    for (int i = 0; i < 4; ++i) key[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// Needs at least four bytes, which valueFromKey checks beforehand. The cast to unsigned char keeps
// a byte above 0x7F from spreading its sign into the higher bits.
std::uint32_t getBigEndian32(const std::string& key) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(key[i]);
    return v;
}

void putLittleEndian32(std::string& key, std::uint32_t v) {
    key.assign(4, '\0');
    for (int i = 0; i < 4; ++i) key[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t getLittleEndian32(const std::string& key) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(key[i]);
    return v;
}

}  // namespace

// A numeric key comes in as the 8 bytes of a double (a shorter one reads as 0), except for NTX,
// where it is text. inexact is set only for 4-byte sortable integers, when the value has a
// fraction or lies above the range.
void keyFromValue(std::string& key, const IndexHandle& handle, bool& inexact) {
    inexact = false;
    const char letter = handle.typeLetter();
    switch (handle.kind) {
    case NtxIndex:
        if (letter == 'N' && !key.empty() && key[0] == '-') {
            key[0] = ',';
            // Digits are mirrored below '-' so that a larger magnitude sorts lower: '0' becomes
            // ',' (44) and '9' becomes '#' (35). "-12" turns into ",+*" and "-13" into ",+)",
            // which sorts before it.
            for (std::size_t i = 1; i < key.size() && static_cast<int>(i) < handle.keyLength; ++i)
                if (key[i] >= '0' && key[i] <= '9') key[i] = static_cast<char>(44 - (key[i] - '0'));
        }
        return;
    case Sig8410Index: {
        const int code = handle.typeCode();
        if (code != 2 && code != 3) return;
        const double v = keyNumber(key);
        std::uint32_t stored;
        if (code == 2) {
            if (v == kBlankNumber || std::isnan(v))
                stored = 0;
            else {
                // The clamp comes before the cast because converting a double outside the int32
                // range is undefined.
                double days = std::trunc(v - kJulianDayZero - 109877.0);
                stored = static_cast<std::uint32_t>(
                    static_cast<std::int32_t>(std::clamp(days, -2147483647.0, 2147483647.0)));
            }
        } else {
            // As a signed number 0x80000000 is -2147483648, one below the clamp's lower limit, so
            // no number shares the key of a blank.
            if (v == kBlankNumber || std::isnan(v))
                stored = 0x80000000u;
            else
                stored = static_cast<std::uint32_t>(
                    static_cast<std::int32_t>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0)));
        }
        putLittleEndian32(key, stored);
        return;
    }
    default: break;
    }
    // Keys of a FoxPro index whose caller set no type stay as stored.
    if (!hasByteNumbers(handle) || letter == 'C' || letter == 0) return;
    const double v = keyNumber(key);
    if (handle.keyLength == 4) {
        std::uint32_t stored;
        // Written as a negated comparison because NaN fails every ordered one. Values below the
        // range get the lowest key, and inexact stays false for them.
        if (!(v >= -2147483647.0))
            stored = 0;  // also NaN
        else if (v > 2147483647.0) {
            stored = 0xFFFFFFFFu;
            inexact = true;
        } else {
            const double t = std::trunc(v);
            inexact = t != v;
            // Flipping the top bit makes signed order match byte order: -1 gives 7F FF FF FF, 0
            // gives 80 00 00 00 and 1 gives 80 00 00 01.
            stored = static_cast<std::uint32_t>(static_cast<std::int32_t>(t)) ^ 0x80000000u;
        }
        putBigEndian32(key, stored);
        return;
    }
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    // Negative doubles grow in bit pattern as they fall in value, so all their bits are inverted;
    // the others only gain the top bit, which lifts them above. -2.0 starts with 3F FF, -1.0 with
    // 40 0F and 1.0 with BF F0.
    if (bits >> 63)
        bits = ~bits;
    else
        bits |= 0x8000000000000000ull;
    key.assign(8, '\0');
    for (int i = 0; i < 8; ++i) key[i] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
}

// False comes only from a numeric NTX key whose first byte is below '-' but is not ','. A key too
// short for its binary form is left unchanged and still returns true.
bool valueFromKey(std::string& key, const IndexHandle& handle) {
    const char letter = handle.typeLetter();
    switch (handle.kind) {
    case NtxIndex:
        if (letter == 'N' && !key.empty() && static_cast<unsigned char>(key[0]) < '-') {
            if (key[0] != ',') return false;
            key[0] = '-';
            // 92 is 44 + 48, so this undoes the mirroring: '+' (43) gives '1' (49).
            for (std::size_t i = 1; i < key.size(); ++i)
                if (key[i] >= '#' && key[i] <= ',') key[i] = static_cast<char>(92 - key[i]);
        }
        return true;
    case Sig8410Index: {
        const int code = handle.typeCode();
        if ((code != 2 && code != 3) || key.size() < 4) return true;
        const auto raw = static_cast<std::int32_t>(getLittleEndian32(key));
        double v;
        if (code == 2)
            v = raw == 0 ? kBlankNumber : raw + 109877.0 + kJulianDayZero;
        else
            v = raw;
        key = numberKey(v);
        return true;
    }
    default: break;
    }
    if (!hasByteNumbers(handle) || letter == 'C' || letter == 0) return true;
    if (handle.keyLength == 4 && key.size() >= 4) {
        const auto v = static_cast<std::int32_t>(getBigEndian32(key) ^ 0x80000000u);
        key = numberKey(v);
        return true;
    }
    if (key.size() < 8) return true;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<unsigned char>(key[i]);
    // A set top bit marks a number stored without inversion.
    if (bits >> 63)
        bits &= ~0x8000000000000000ull;
    else
        bits = ~bits;
    key = numberKey(std::bit_cast<double>(bits));
    return true;
}

// The first two bytes are a little-endian word, exponent plus 309 with 0x8000 as the sign; packed
// digits follow, two to a byte. 123.45 has exponent 2, so the word is 311 (37 01) and the digits
// start 12 34 50.
bool encodeBcdKey(double value, std::uint8_t out[12]) {
    std::memset(out, 0, 12);
    // Both special values take the top exponent 0x3FF, which ranks them outside all other keys
    // written here.
    if (value == kLargestNumber || value == kBlankNumber) {
        const unsigned word = value == kLargestNumber ? 0x03FF : 0x83FF;
        out[0] = word & 0xFF;
        out[1] = word >> 8;
        std::memset(out + 2, 0x99, 10);
        return true;
    }
    if (!std::isfinite(value)) return false;
    // Sign, 15 significant digits and the exponent, without the process locale.
    char text[48];
    const bool negative = std::signbit(value);
    auto res = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 14);
    *res.ptr = '\0';
    char digits[17];
    int n = 0;
    const char* p = text;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && n < 15) digits[n++] = *p;
    while (n < 15) digits[n++] = '0';
    digits[15] = '0';
    int exponent = 0;
    // from_chars does not accept a leading plus sign, so it is stepped over.
    if (*p == 'e') std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exponent);
    // Nonzero doubles below 1e-309 have no exponent word; the caller gets false and twelve zero
    // bytes.
    if (exponent < -309) return false;
    exponent += 309;
    if (exponent > 1023) return false;
    bool allZero = true;
    for (int i = 0; i < 8; ++i) {
        out[2 + i] = static_cast<std::uint8_t>(((digits[2 * i] - '0') << 4) | (digits[2 * i + 1] - '0'));
        if (out[2 + i]) allZero = false;
    }
    unsigned word = static_cast<unsigned>(exponent);
    // Zero gets a fixed word without a sign, so 0.0 and -0.0 give the same key.
    if (allZero)
        word = 308;
    else if (negative)
        word |= 0x8000;
    out[0] = word & 0xFF;
    out[1] = static_cast<std::uint8_t>(word >> 8);
    return true;
}

// Reads the first 16 of the 20 digits and counts a nibble above 9 as 9.
double decodeBcdKey(const std::uint8_t key[12]) {
    const unsigned word = key[0] | (key[1] << 8);
    const bool negative = word & 0x8000;
    if ((word & 0x3FF) == 0x3FF) return negative ? kBlankNumber : kLargestNumber;
    const int exponent = static_cast<int>(word & 0x3FF) - 309;
    char text[40];
    int n = 0;
    text[n++] = negative ? '-' : '+';
    for (int i = 0; i < 16; ++i) {
        const int digit = (key[2 + i / 2] >> (i % 2 ? 0 : 4)) & 0x0F;
        text[n++] = static_cast<char>('0' + (digit > 9 ? 9 : digit));
        if (i == 0) text[n++] = '.';
    }
    text[n++] = 'e';
    auto res = std::to_chars(text + n, text + sizeof text, exponent);
    double value = 0;
    const char* start = text + (text[0] == '+');
    auto parsed = std::from_chars(start, res.ptr, value);
    // The word allows exponents up to 713, far beyond a double, and from_chars leaves value
    // untouched when the result does not fit.
    if (parsed.ec == std::errc::result_out_of_range) value = negative ? kBlankNumber : kLargestNumber;
    return value;
}

namespace {

// A decimal key as a value: sign, the exponent of its first significant
// digit and its 20 digits shifted so that the first one is significant.
// Zero (all digits 0, whatever the exponent word says) has no exponent.
struct BcdValue {
    bool negative = false;
    bool zero = true;
    int exponent = 0;
    std::uint8_t digits[20] = {};
};

BcdValue bcdValue(const std::uint8_t* key) {
    BcdValue v;
    const unsigned word = key[0] | (key[1] << 8);
    std::uint8_t raw[20];
    for (int i = 0; i < 20; ++i) raw[i] = static_cast<std::uint8_t>((key[2 + i / 2] >> (i % 2 ? 0 : 4)) & 0x0F);
    // Leading zeros are taken off the exponent so that equal numbers compare equal: word 310 with
    // digits 0 5 and word 309 with digit 5 both give exponent 309 and first digit 5.
    int first = 0;
    while (first < 20 && raw[first] == 0) ++first;
    if (first == 20) return v;
    v.zero = false;
    v.negative = (word & 0x8000) != 0;
    // Keys from other writers need not start with a significant digit.
    v.exponent = static_cast<int>(word & 0x3FF) - first;
    for (int i = first; i < 20; ++i) v.digits[i - first] = raw[i];
    return v;
}

}  // namespace

int compareBcdKeys(const std::uint8_t* a, const std::uint8_t* b) {
    // By value: zero sits between the negative and the positive keys, and a
    // small positive key (0.05 has a smaller exponent than zero's word 308)
    // still ranks above it.
    const BcdValue x = bcdValue(a), y = bcdValue(b);
    const int sx = x.zero ? 0 : (x.negative ? -1 : 1), sy = y.zero ? 0 : (y.negative ? -1 : 1);
    if (sx != sy) return sx - sy;
    if (sx == 0) return 0;
    // Order reverses among negative keys: -100 has the larger exponent but ranks below -10. The
    // exponents still carry their bias, which does not matter in a comparison.
    if (x.exponent != y.exponent) return sx > 0 ? x.exponent - y.exponent : y.exponent - x.exponent;
    for (int i = 0; i < 20; ++i)
        if (x.digits[i] != y.digits[i]) return sx > 0 ? x.digits[i] - y.digits[i] : y.digits[i] - x.digits[i];
    return 0;
}

}  // namespace kz
