/*
 * Orders 8-bit texts by raw bytes, by an emulated Windows word sort or by installed sort-order
 * tables. Callers use textCompare, charCompare and their siblings, which forward to one
 * process-wide set of function pointers; installing tables or setting the key compare swaps
 * pointers in that set. The table compare walks both texts in step and looks up characters from
 * 128 on, while the Windows one builds a key per text and compares the keys level by level. Hooks,
 * tables and settings are shared without a lock, so change them only while no other thread
 * compares.
 */
#include "services/collation.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/codepage/codepage.h"

namespace kz {

namespace {

using uchar = unsigned char;

// The set is created with the defaults on first use, so a comparison works before anything has
// been installed.
ComparisonHooks& hooks() {
    static ComparisonHooks h = defaultComparisonHooks();
    return h;
}

std::optional<SortOrderTables>& installedTables() {
    static std::optional<SortOrderTables> t;
    return t;
}

uchar lowerIf(uchar c, bool noCase) { return noCase ? codepage::toLower(c) : c; }

// Bytes are compared unsigned, so characters above 127 follow ASCII. The result is the difference
// of the first unequal bytes; the terminator counts as 0, which puts "ab" before "abc" with -99.
int byteCompare(const char* a, const char* b) {
    const auto* pa = reinterpret_cast<const uchar*>(a);
    const auto* pb = reinterpret_cast<const uchar*>(b);
    while (*pa != 0 && *pa == *pb) {
        ++pa;
        ++pb;
    }
    return static_cast<int>(*pa) - static_cast<int>(*pb);
}

int byteCompareNoCase(const char* a, const char* b) {
    const auto* pa = reinterpret_cast<const uchar*>(a);
    const auto* pb = reinterpret_cast<const uchar*>(b);
    for (;; ++pa, ++pb) {
        const int ca = codepage::toLower(*pa);
        const int cb = codepage::toLower(*pb);
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// --- Sort-order table look-ups --------------------------------------------

// Entry numbers start at 1; 0 means "no entry".
struct Lookup {
    // After lookupChar at most one of the three is non-zero. It is an index plus one, which is why
    // users of an entry subtract 1.
    int secondary = 0;
    int expansion = 0;
    int primary = 0;
};

template <typename Entry>
int findEntry(const std::vector<Entry>& table, std::size_t noCaseCount, uchar c, bool noCase) {
    // The entries that apply when case is ignored stand first in each table, so a noCase search
    // stops after noCaseCount of them. The min keeps a count larger than the table from running
    // past its end.
    const std::size_t n = noCase ? std::min(noCaseCount, table.size()) : table.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (table[i].ch == c) return static_cast<int>(i) + 1;
    }
    return 0;
}

// The first table holding the character gives its entry; the others none.
Lookup lookupChar(const SortOrderTables& t, uchar c, bool noCase) {
    Lookup l;
    // Characters below 128 have no entries by rule: they stand for themselves in every table.
    if (c < 128) return l;
    if ((l.secondary = findEntry(t.secondary, t.secondaryNoCase, c, noCase)) != 0) return l;
    if ((l.expansion = findEntry(t.expansions, t.expansionsNoCase, c, noCase)) != 0) return l;
    l.primary = findEntry(t.primary, t.primaryNoCase, c, noCase);
    return l;
}

// Two characters that expand to the same letter pair tie here, and srtCompare then keeps their
// entry difference as a secondary one. Otherwise the letters themselves are not compared: case and
// then table position decide. Entries count from 1, so with three lower-case rules entry 4 is the
// first upper-case one.
int compareExpansions(const SortOrderTables& t, int ea, int eb) {
    const auto& xa = t.expansions[static_cast<std::size_t>(ea - 1)];
    const auto& xb = t.expansions[static_cast<std::size_t>(eb - 1)];
    if (xa.first == xb.first && xa.second == xb.second) return 0;
    // Upper-case rules follow the lower-case ones; they sort first.
    const bool aUpper = static_cast<std::size_t>(ea) > t.expansionsNoCase;
    const bool bUpper = static_cast<std::size_t>(eb) > t.expansionsNoCase;
    if (aUpper && !bUpper) return -1;
    if (bUpper && !aUpper) return 1;
    return ea - eb;
}

// One text's expansion against the other text at `other`: the other's
// character must match the first expansion letter and its next character the
// second (the cursor then rests on that next character). `sign` is -1 when
// the expansion is on the a side.
int compareExpansionText(const SortOrderTables& t, int entry, const uchar*& other, const Lookup& otherLookup,
                         bool noCase, int sign) {
    const auto& x = t.expansions[static_cast<std::size_t>(entry - 1)];
    const int x1 = x.first;
    const int x2 = x.second;
    // A character with a primary entry is a letter of its own and never ties with an expansion. If
    // it maps to the same first letter, returning the bare sign sorts the expansion first on
    // whichever side it stands.
    if (otherLookup.primary != 0) {
        const int mapped = t.primary[static_cast<std::size_t>(otherLookup.primary - 1)].mapped;
        return mapped != x1 ? sign * (mapped - x1) : sign;
    }
    int value = lowerIf(*other, noCase);
    if (otherLookup.secondary != 0) value = t.secondary[static_cast<std::size_t>(otherLookup.secondary - 1)].mapped;
    // Multiplying by sign turns "other minus expansion" into "a minus b". With an expansion to
    // 'a', 'e' on the a side against 'b', this is -1 * (98 - 97) = -1, so a sorts first.
    if (value != x1) return sign * (value - x1);
    int c2 = lowerIf(other[1], noCase);
    // At the other text's end the expansion has no partner: never equal, and
    // the cursor stays on the last character.
    if (c2 == 0) return x2 != 0 ? sign * (0 - x2) : sign;
    // The cursor takes one step here and srtCompare's common step takes the next, so one expanding
    // character consumes two letters of the other text.
    ++other;
    if (c2 >= 128) {
        const Lookup l2 = lookupChar(t, static_cast<uchar>(c2), noCase);
        if (l2.primary != 0) {
            c2 = t.primary[static_cast<std::size_t>(l2.primary - 1)].mapped;
            return c2 != x2 ? sign * (c2 - x2) : sign;
        }
        // An accented second letter counts as its base letter, so it can still complete the
        // expansion.
        if (l2.secondary != 0) c2 = t.secondary[static_cast<std::size_t>(l2.secondary - 1)].mapped;
    }
    return c2 == x2 ? 0 : sign * (c2 - x2);
}

// The value a character sorts by: the letter its table entry maps to, or its own byte without one.
// Expansions must be handled before this, as they have no single value.
int primaryValue(const SortOrderTables& t, uchar c, const Lookup& l) {
    if (l.secondary != 0) return t.secondary[static_cast<std::size_t>(l.secondary - 1)].mapped;
    if (l.primary != 0) return t.primary[static_cast<std::size_t>(l.primary - 1)].mapped;
    return c;
}

int installedTextCompare(const char* a, const char* b, bool secondary, bool noCase) {
    return srtCompare(a, b, secondary, noCase);
}
// charCompareIsOneToOne recognises the table compare by this function's address, so the hook has
// to be this very function and not another wrapper.
int installedCharCompare(const char*& a, const char*& b) { return srtCompareChar(a, b); }
int installedNameCompare(const char* a, const char* b) { return srtCompareNoCase(a, b); }

// The secondary flag is dropped: in the Windows order accents count whatever the caller asks for.
int windowsTextCompareLen(const char* a, const char* b, std::size_t n, bool, bool noCase) {
    return compareTextPrefix(a, b, n, noCase, true);
}

// --- Windows word-sort emulation -----------------------------------------

// Base letter and accent rank of the Latin letters above 127 (by Unicode).
struct Fold {
    char32_t ch;
    char base;    // 0: not a letter we fold
    char second;  // expansion letter, or 0
    // Compared only where the base letters are equal. The order is grave 1, acute 2, circumflex 3,
    // tilde 4, diaeresis 5, with other marks, joined letters and strokes after them.
    std::uint8_t accent;
};

// The upper and lower forms of a letter carry the same base and accent; their difference goes into
// the key's separate case level.
constexpr Fold kFolds[] = {
    {U'\u00C0', 'a', 0, 1},   {U'\u00C1', 'a', 0, 2},   {U'\u00C2', 'a', 0, 3},   {U'\u00C3', 'a', 0, 4},
    {U'\u00C4', 'a', 0, 5},   {U'\u00C5', 'a', 0, 6},   {U'\u00C6', 'a', 'e', 7}, {U'\u00C7', 'c', 0, 1},
    {U'\u00C8', 'e', 0, 1},   {U'\u00C9', 'e', 0, 2},   {U'\u00CA', 'e', 0, 3},   {U'\u00CB', 'e', 0, 5},
    {U'\u00CC', 'i', 0, 1},   {U'\u00CD', 'i', 0, 2},   {U'\u00CE', 'i', 0, 3},   {U'\u00CF', 'i', 0, 5},
    {U'\u00D0', 'd', 0, 8},   {U'\u00D1', 'n', 0, 4},   {U'\u00D2', 'o', 0, 1},   {U'\u00D3', 'o', 0, 2},
    {U'\u00D4', 'o', 0, 3},   {U'\u00D5', 'o', 0, 4},   {U'\u00D6', 'o', 0, 5},   {U'\u00D8', 'o', 0, 9},
    {U'\u00D9', 'u', 0, 1},   {U'\u00DA', 'u', 0, 2},   {U'\u00DB', 'u', 0, 3},   {U'\u00DC', 'u', 0, 5},
    {U'\u00DD', 'y', 0, 2},   {U'\u00DF', 's', 's', 7}, {U'\u00E0', 'a', 0, 1},   {U'\u00E1', 'a', 0, 2},
    {U'\u00E2', 'a', 0, 3},   {U'\u00E3', 'a', 0, 4},   {U'\u00E4', 'a', 0, 5},   {U'\u00E5', 'a', 0, 6},
    {U'\u00E6', 'a', 'e', 7}, {U'\u00E7', 'c', 0, 1},   {U'\u00E8', 'e', 0, 1},   {U'\u00E9', 'e', 0, 2},
    {U'\u00EA', 'e', 0, 3},   {U'\u00EB', 'e', 0, 5},   {U'\u00EC', 'i', 0, 1},   {U'\u00ED', 'i', 0, 2},
    {U'\u00EE', 'i', 0, 3},   {U'\u00EF', 'i', 0, 5},   {U'\u00F0', 'd', 0, 8},   {U'\u00F1', 'n', 0, 4},
    {U'\u00F2', 'o', 0, 1},   {U'\u00F3', 'o', 0, 2},   {U'\u00F4', 'o', 0, 3},   {U'\u00F5', 'o', 0, 4},
    {U'\u00F6', 'o', 0, 5},   {U'\u00F8', 'o', 0, 9},   {U'\u00F9', 'u', 0, 1},   {U'\u00FA', 'u', 0, 2},
    {U'\u00FB', 'u', 0, 3},   {U'\u00FC', 'u', 0, 5},   {U'\u00FD', 'y', 0, 2},   {U'\u00FF', 'y', 0, 5},
    {U'\u0152', 'o', 'e', 7}, {U'\u0153', 'o', 'e', 7}, {U'\u0160', 's', 0, 10},  {U'\u0161', 's', 0, 10},
    {U'\u0178', 'y', 0, 5},   {U'\u017D', 'z', 0, 10},  {U'\u017E', 'z', 0, 10},  {U'\u0192', 'f', 0, 11},
};

const Fold* findFold(char32_t u) {
    for (const Fold& f : kFolds) {
        if (f.ch == u) return &f;
    }
    return nullptr;
}

// One text's key, split into levels that are compared one after another. The first three strings
// grow together, so equal positions describe the same weight: "Café" has the letters c, a, f, e,
// the accents 0, 0, 0, 2 and the cases 1, 0, 0, 0.
struct SortKey {
    std::u16string primary;   // alphabetic weights
    std::u16string accents;   // one per primary weight
    std::u16string cases;     // one per primary weight: 0 lower, 1 upper
    std::u16string specials;  // (position, byte) pairs of the ignored characters
};

// The bases keep the groups apart and in order: symbols reach at most 0x01FF, digits 0x0309 and
// folded letters 0x0465. A new weight must stay inside its group's range.
constexpr char16_t kSymbolBase = 0x0100;
constexpr char16_t kDigitBase = 0x0300;
constexpr char16_t kLetterBase = 0x0400;
constexpr char16_t kOtherLetterBase = 0x1000;

char16_t letterWeight(char base, int extra = 0) {
    // Steps of four leave three free places after each letter: 'b' is 0x0404, 'z' is 0x0464, and
    // thorn takes 0x0465 as 'z' plus 1.
    return static_cast<char16_t>(kLetterBase + (base - 'a') * 4 + extra);
}

// Fills k (its buffers are reused from call to call).
void fillSortKey(SortKey& k, const uchar* s) {
    k.primary.clear();
    k.accents.clear();
    k.cases.clear();
    k.specials.clear();
    for (std::size_t pos = 0; s[pos] != 0; ++pos) {
        const uchar c = s[pos];
        const char16_t caseWeight = codepage::isUpper(c) ? 1 : 0;
        // The only place that appends weights. Pushing to all three strings at once is what keeps
        // them equally long.
        auto add = [&](char16_t w, char16_t accent) {
            k.primary.push_back(w);
            k.accents.push_back(accent);
            k.cases.push_back(caseWeight);
        };
        // Hyphen, apostrophe and soft hyphen get no weight, only a record of where they stood.
        // "co-op" and "coop" therefore tie on letters, accents and case, and the last level puts
        // "coop" first because its list is empty.
        if (c == '-' || c == '\'' || c == 0xAD) {
            k.specials.push_back(static_cast<char16_t>(pos));
            k.specials.push_back(c);
            continue;
        }
        if (c >= '0' && c <= '9') {
            add(static_cast<char16_t>(kDigitBase + (c - '0')), 0);
            continue;
        }
        if (c < 128) {
            if (c >= 'A' && c <= 'Z') {
                add(letterWeight(static_cast<char>(c - 'A' + 'a')), 0);
            } else if (c >= 'a' && c <= 'z') {
                add(letterWeight(static_cast<char>(c)), 0);
            } else {
                add(static_cast<char16_t>(kSymbolBase + c), 0);
            }
            continue;
        }
        // The folds are keyed by Unicode, so a byte is translated through the code page before it
        // is looked up.
        const char32_t u = codepage::toUnicode(c);
        if (u == U'\u00DE' || u == U'\u00FE') {  // thorn sorts after z
            add(letterWeight('z', 1), 0);
        } else if (const Fold* f = findFold(u)) {
            add(letterWeight(f->base), f->accent);
            // A joined letter adds two weights with the same accent: 'æ' matches "ae" on the
            // letter level and follows it on the accent level, 7 against 0.
            if (f->second != 0) add(letterWeight(f->second), f->accent);
        } else if (codepage::isAlpha(c)) {
            // Letters without a fold sort after all the Latin ones. The mask keeps their weights
            // between 0x1000 and 0x1FFF.
            add(static_cast<char16_t>(kOtherLetterBase + (u & 0x0FFF)), 0);
        } else {
            add(static_cast<char16_t>(kSymbolBase + c), 0);
        }
    }
}

// Units compare as unsigned 16-bit values and a key that is a prefix of the other comes first. The
// result is reduced to -1, 0 or 1.
int compareLevel(const std::u16string& a, const std::u16string& b) {
    const int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

// --- Hooks ---------------------------------------------------------------

ComparisonHooks defaultComparisonHooks() {
    // Positional, so the order must follow the members of ComparisonHooks.
    return {defaultTextCompare, defaultCharCompare, defaultTextCompareNoCase, defaultTextCompareLen};
}

ComparisonHooks currentComparisonHooks() { return hooks(); }

// A null member leaves the current function in place, so a caller can replace a single comparison.
// The installed tables are not touched.
void installComparisonHooks(const ComparisonHooks& h) {
    ComparisonHooks& cur = hooks();
    if (h.textCompare) cur.textCompare = h.textCompare;
    if (h.charCompare) cur.charCompare = h.charCompare;
    if (h.textCompareNoCase) cur.textCompareNoCase = h.textCompareNoCase;
    if (h.textCompareLen) cur.textCompareLen = h.textCompareLen;
}

// Drops the tables along with the hooks, so a pointer obtained earlier from sortOrderTables must
// not be used afterwards.
void restoreDefaultComparisonHooks() {
    hooks() = defaultComparisonHooks();
    installedTables().reset();
}

// Handed out by reference, so callers change the settings in place. They are read at each
// comparison and take effect at once.
ComparisonSettings& comparisonSettings() {
    static ComparisonSettings s;
    return s;
}

int textCompare(const char* a, const char* b, bool secondary, bool noCase) {
    return hooks().textCompare(a, b, secondary, noCase);
}
int charCompare(const char*& a, const char*& b) { return hooks().charCompare(a, b); }
int textCompareNoCase(const char* a, const char* b) { return hooks().textCompareNoCase(a, b); }
int textCompareLen(const char* a, const char* b, std::size_t n, bool secondary, bool noCase) {
    return hooks().textCompareLen(a, b, n, secondary, noCase);
}

// --- Defaults ------------------------------------------------------------

int strCompareNoCase(const char* a, const char* b) {
    const auto* pa = reinterpret_cast<const uchar*>(a);
    const auto* pb = reinterpret_cast<const uchar*>(b);
    for (int i = 0;; ++i) {
        // Equal bytes need no lowering: most of a compare is the texts' common start.
        if (pa[i] == pb[i]) {
            if (pa[i] == 0) return 0;
            continue;
        }
        const uchar ca = codepage::toLower(pa[i]);
        const uchar cb = codepage::toLower(pb[i]);
        // The size of the result is the 1-based position of the first difference, not a byte
        // distance: "abc" against "abd" gives -3.
        if (ca != cb) return ca < cb ? -(i + 1) : i + 1;
        if (ca == 0) return 0;
    }
}

int defaultTextCompare(const char* a, const char* b, bool, bool noCase) {
    return noCase ? strCompareNoCase(a, b) : byteCompare(a, b);
}

// Tests equality only: 1 means different and says nothing about order. The cursors do not move,
// since one character is always matched with one.
int defaultCharCompare(const char*& a, const char*& b) {
    const bool noCase = comparisonSettings().caseInsensitive;
    return lowerIf(static_cast<uchar>(*a), noCase) == lowerIf(static_cast<uchar>(*b), noCase) ? 0 : 1;
}

int defaultTextCompareNoCase(const char* a, const char* b) { return strCompareNoCase(a, b); }

int compareTextPrefix(const char* a, const char* b, std::size_t n, bool noCase, bool windows) {
    constexpr std::size_t kMax = 251;  // buffers of 252 characters
    // Keeps the copies and their terminators inside the buffers. As a consequence, texts that
    // agree in their first 251 characters compare equal even for a larger n.
    if (n > kMax) n = kMax;
    char bufA[kMax + 1];
    char bufB[kMax + 1];
    // strnlen stops at n, so a key that fills its field without a terminator can be passed.
    std::size_t la = strnlen(a, n);
    std::size_t lb = strnlen(b, n);
    std::memcpy(bufA, a, la);
    std::memcpy(bufB, b, lb);
    bufA[la] = '\0';
    bufB[lb] = '\0';
    if (windows) return windowsCompare(bufA, bufB, noCase);
    return noCase ? byteCompareNoCase(bufA, bufB) : byteCompare(bufA, bufB);
}

int defaultTextCompareLen(const char* a, const char* b, std::size_t n, bool, bool noCase) {
    return compareTextPrefix(a, b, n, noCase, false);
}

int windowsCompare(const char* a, const char* b, bool noCase) {
    // Index builds compare keys by the million: the key buffers stay with
    // the thread instead of being allocated for every comparison.
    thread_local SortKey ka;
    thread_local SortKey kb;
    fillSortKey(ka, reinterpret_cast<const uchar*>(a));
    fillSortKey(kb, reinterpret_cast<const uchar*>(b));
    // A later level counts only when the earlier ones tie over the whole text. "cote" and "côte"
    // differ by accent, "cote" and "Cote" by case with the lower case first; noCase skips the case
    // level but not the accents.
    if (int r = compareLevel(ka.primary, kb.primary)) return r;
    if (int r = compareLevel(ka.accents, kb.accents)) return r;
    if (!noCase) {
        if (int r = compareLevel(ka.cases, kb.cases)) return r;
    }
    return compareLevel(ka.specials, kb.specials);
}

// --- Sort-order tables ---------------------------------------------------

void installSortOrderTables(const SortOrderTables& tables) {
    // Keeps a copy of the caller's tables. The length-limited hook is left as it is: setKeyCompare
    // selects that one separately.
    installedTables() = tables;
    ComparisonHooks& h = hooks();
    h.textCompare = installedTextCompare;
    h.charCompare = installedCharCompare;
    h.textCompareNoCase = installedNameCompare;
}

// Changes the length-limited compare alone. SortOrder leads through collateCompareLen to the
// current textCompare hook, so keys follow the tables only while that hook uses them.
void setKeyCompare(KeyCompare mode) {
    switch (mode) {
    case KeyCompare::Bytes: hooks().textCompareLen = defaultTextCompareLen; break;
    case KeyCompare::Windows: hooks().textCompareLen = windowsTextCompareLen; break;
    case KeyCompare::SortOrder: hooks().textCompareLen = collateCompareLen; break;
    }
}

// Null while no tables are installed. The pointer leads into the shared copy, so a later
// installation changes what it shows.
const SortOrderTables* sortOrderTables() {
    const auto& t = installedTables();
    return t ? &*t : nullptr;
}

// Tells whether a match always pairs one character with one. Table expansions break that, since
// one character may match two, and a foreign hook is answered with false because nothing is known
// about it.
bool charCompareIsOneToOne() {
    const CharCompareFn f = hooks().charCompare;
    if (f == defaultCharCompare) return true;
    if (f == installedCharCompare) {
        const SortOrderTables* t = sortOrderTables();
        return t == nullptr || t->expansions.empty();
    }
    return false;
}

int srtCompare(const char* a, const char* b, bool secondary, bool noCase) {
    static const SortOrderTables kEmpty;
    const SortOrderTables* t = sortOrderTables();
    // Without installed tables the empty set stands in: no look-up finds an entry, and characters
    // compare by their own, possibly lowered, values.
    return srtCompare(t ? *t : kEmpty, a, b, secondary, noCase);
}

int srtCompareChar(const char*& a, const char*& b) {
    static const SortOrderTables kEmpty;
    const SortOrderTables* t = sortOrderTables();
    return srtCompareChar(t ? *t : kEmpty, a, b, comparisonSettings().caseInsensitive);
}

int srtCompareNoCase(const char* a, const char* b) {
    // Secondary differences always count for names, while case follows the setting kept for names,
    // not the general one.
    return srtCompare(a, b, true, comparisonSettings().nameCaseInsensitive);
}

int collateCompareLen(const char* a, const char* b, std::size_t n, bool secondary, bool noCase) {
    // Compare copies cut at n characters: the caller's keys stay untouched.
    // Keys are short; they are copied on the stack, and only a text that
    // actually runs past n needs a copy at all.
    const std::size_t la = strnlen(a, n);
    const std::size_t lb = strnlen(b, n);
    // A key may be a buffer of exactly n bytes: nothing past n is read.
    if (la < n && lb < n) return textCompare(a, b, secondary, noCase);
    // The copies exist to give textCompare a terminator at the cut, as it takes no length. Cut
    // keys of up to 255 characters fit on the stack; longer ones go through strings.
    constexpr std::size_t kStack = 256;
    if (la < kStack && lb < kStack) {
        char ca[kStack];
        char cb[kStack];
        std::memcpy(ca, a, la);
        ca[la] = '\0';
        std::memcpy(cb, b, lb);
        cb[lb] = '\0';
        return textCompare(ca, cb, secondary, noCase);
    }
    const std::string ca(a, la);
    const std::string cb(b, lb);
    return textCompare(ca.c_str(), cb.c_str(), secondary, noCase);
}

int srtCompare(const SortOrderTables& t, const char* a, const char* b, bool secondary, bool noCase) {
    const auto* pa = reinterpret_cast<const uchar*>(a);
    const auto* pb = reinterpret_cast<const uchar*>(b);
    // Reported only if the texts turn out otherwise equal and secondary is set. If 'é' has a
    // secondary entry mapping to 'e', "éa" against "eb" notes 1 here, but 'a' against 'b' then
    // decides with -1.
    int s = 0;  // the first secondary difference
    for (;;) {
        // Skips the common run without look-ups. Testing *pb for the end is enough, as a byte that
        // matches a non-zero one is not a terminator.
        while (*pb != 0 && (*pa == *pb || (noCase && codepage::toLower(*pa) == codepage::toLower(*pb)))) {
            ++pa;
            ++pb;
        }
        const uchar ca = lowerIf(*pa, noCase);
        const uchar cb = lowerIf(*pb, noCase);
        // A text that is a prefix of the other sorts first, whatever secondary difference was
        // noted on the way.
        if (cb == 0) {
            if (ca != 0) return ca;
            return secondary ? s : 0;
        }
        if (ca == 0) return -static_cast<int>(cb);
        if (ca < 128 && cb < 128) return static_cast<int>(ca) - static_cast<int>(cb);
        const Lookup la = lookupChar(t, ca, noCase);
        const Lookup lb = lookupChar(t, cb, noCase);
        if (la.expansion != 0 && lb.expansion != 0) {
            // A tie means both expand to the same letters, so the entry numbers remain as a
            // secondary difference.
            if (int r = compareExpansions(t, la.expansion, lb.expansion)) return r;
            if (s == 0) s = la.expansion - lb.expansion;
        } else if (la.expansion != 0) {
            // pb is passed by reference and moves to the second letter on a match. 'æ' against
            // "ae" thus continues after the 'e', and the noted 1 places 'æ' after the spelled-out
            // form. The mirrored branch moves pa and notes -1.
            if (int r = compareExpansionText(t, la.expansion, pb, lb, noCase, -1)) return r;
            if (s == 0) s = 1;
        } else if (lb.expansion != 0) {
            if (int r = compareExpansionText(t, lb.expansion, pa, la, noCase, 1)) return r;
            if (s == 0) s = -1;
        } else {
            const int va = primaryValue(t, ca, la);
            const int vb = primaryValue(t, cb, lb);
            if (va != vb) return va - vb;
            // Characters sharing a value still differ at once if a primary entry is involved: such
            // a letter follows the plain letter it maps to, and two of them keep their table
            // order.
            if (la.primary != 0 && lb.primary == 0) return 1;
            if (lb.primary != 0 && la.primary == 0) return -1;
            if (la.primary != 0 && lb.primary != 0 && la.primary != lb.primary) return la.primary - lb.primary;
            // Only the first secondary difference is kept. A character with a secondary entry
            // follows the plain letter, and two such characters go by table order.
            if (s == 0) {
                if (la.secondary != 0 && lb.secondary == 0)
                    s = 1;
                else if (lb.secondary != 0 && la.secondary == 0)
                    s = -1;
                else if (la.secondary != 0 && lb.secondary != 0)
                    s = la.secondary - lb.secondary;
            }
        }
        ++pa;
        ++pb;
    }
}

// Compares one position. Without an expansion neither cursor moves; with one, the other text's
// cursor ends on the second letter once the first has matched, even if that second letter then
// differs. Stepping past the compared characters is left to the caller.
int srtCompareChar(const SortOrderTables& t, const char*& a, const char*& b, bool noCase) {
    const auto* pa = reinterpret_cast<const uchar*>(a);
    const auto* pb = reinterpret_cast<const uchar*>(b);
    const uchar ca = lowerIf(*pa, noCase);
    const uchar cb = lowerIf(*pb, noCase);
    if (ca == cb) return 0;
    if (ca < 128 && cb < 128) return static_cast<int>(ca) - static_cast<int>(cb);
    const Lookup la = lookupChar(t, ca, noCase);
    const Lookup lb = lookupChar(t, cb, noCase);
    int r = 0;
    if (la.expansion != 0 && lb.expansion != 0) {
        r = compareExpansions(t, la.expansion, lb.expansion);
    } else if (la.expansion != 0) {
        r = compareExpansionText(t, la.expansion, pb, lb, noCase, -1);
    } else if (lb.expansion != 0) {
        r = compareExpansionText(t, lb.expansion, pa, la, noCase, 1);
    } else {
        // Only secondary entries are mapped here, so an accented letter of that kind equals its
        // base letter. One with a primary entry keeps its own byte, unlike in primaryValue, and so
        // stays different from a plain ASCII letter.
        const int va = la.secondary ? t.secondary[static_cast<std::size_t>(la.secondary - 1)].mapped : ca;
        const int vb = lb.secondary ? t.secondary[static_cast<std::size_t>(lb.secondary - 1)].mapped : cb;
        r = va - vb;
    }
    a = reinterpret_cast<const char*>(pa);
    b = reinterpret_cast<const char*>(pb);
    return r;
}

}  // namespace kz
