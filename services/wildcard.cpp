// Wildcard matching in time bounded by pattern length x text length: the
// matcher walks the pattern once, carrying the set of text positions that
// the pattern so far can have reached, instead of trying every split of the
// text at every star (which is exponential on patterns like *a*a*a*b).
#include <cstring>
#include <string_view>
#include <vector>

#include "services/collation.h"
#include "platform/codepage/codepage.h"

namespace kz {

namespace {

using uchar = unsigned char;

struct Matcher {
    const char* pattern;
    const char* text;
    std::size_t plen;
    std::size_t tlen;
    ComparisonSettings settings;

    bool isMulti(uchar c) const {
        return c == '*' || (settings.multiWildcard != 0 && c == static_cast<uchar>(settings.multiWildcard));
    }
    bool isSingle(uchar c) const {
        return c == '?' || (settings.singleWildcard != 0 && c == static_cast<uchar>(settings.singleWildcard));
    }

    // Matches the literal at pattern position q against the text at t; on a
    // match gives the pattern and text positions after it (a collation
    // expansion may take two characters of either side).
    bool literal(std::size_t q, std::size_t t, std::size_t& nextP, std::size_t& nextT) const {
        if (t >= tlen) return false;
        const uchar pc = static_cast<uchar>(pattern[q]);
        const uchar tc = static_cast<uchar>(text[t]);
        if (settings.plainMatching) {
            const bool same = pc == tc || (settings.caseInsensitive && codepage::toLower(pc) == codepage::toLower(tc));
            if (!same) return false;
            nextP = q + 1;
            nextT = t + 1;
            return true;
        }
        const char* pa = pattern + q;
        const char* pb = text + t;
        if (charCompare(pa, pb) != 0) return false;
        nextP = static_cast<std::size_t>(pa - pattern) + 1;
        nextT = static_cast<std::size_t>(pb - text) + 1;
        // A comparison routine that moved a cursor past a terminator is not
        // trusted with the buffers.
        return nextP <= plen && nextT <= tlen;
    }

    // One pattern element that takes exactly one text character: '?', a
    // literal, or an escaped literal. Gives how many pattern characters it
    // used, or 0 when it does not match.
    std::size_t one(std::size_t p, std::size_t t) const {
        const uchar pc = static_cast<uchar>(pattern[p]);
        if (isSingle(pc)) return 1;
        std::size_t q = p;
        if (settings.escapeChar != 0 && pc == static_cast<uchar>(settings.escapeChar) && p + 1 < plen) q = p + 1;
        std::size_t np = 0;
        std::size_t nt = 0;
        return literal(q, t, np, nt) ? q - p + 1 : 0;
    }

    // With one-to-one character matches the greedy walk with a single
    // backtrack point (the last star) is exact and needs no memory.
    bool runGreedy() const {
        std::size_t p = 0;
        std::size_t t = 0;
        std::size_t starP = std::string_view::npos;
        std::size_t starT = 0;
        while (t < tlen) {
            if (p < plen && isMulti(static_cast<uchar>(pattern[p]))) {
                while (p < plen && isMulti(static_cast<uchar>(pattern[p]))) ++p;
                starP = p;
                starT = t;
                continue;
            }
            if (p < plen) {
                if (const std::size_t used = one(p, t)) {
                    p += used;
                    ++t;
                    continue;
                }
            }
            if (starP == std::string_view::npos) return false;
            p = starP;
            t = ++starT;
        }
        while (p < plen && isMulti(static_cast<uchar>(pattern[p]))) ++p;
        return p == plen;
    }

    bool run() const {
        // reach[p] holds the text positions at which pattern position p can be
        // reached. A step moves the pattern forward by one to three characters
        // (escape, literal, expansion), so rows are kept for every position but
        // are released as soon as they have been processed.
        std::vector<std::vector<uchar>> reach(plen + 1);
        auto row = [&](std::size_t p) -> std::vector<uchar>& {
            if (reach[p].empty()) reach[p].assign(tlen + 1, 0);
            return reach[p];
        };
        row(0)[0] = 1;
        for (std::size_t p = 0; p < plen; ++p) {
            if (reach[p].empty()) continue;
            std::vector<uchar>& cur = reach[p];
            const uchar pc = static_cast<uchar>(pattern[p]);
            if (isMulti(pc)) {
                // Any run of the text: every position from the first reached one on.
                std::size_t t = 0;
                while (t <= tlen && !cur[t]) ++t;
                if (t <= tlen) {
                    std::vector<uchar>& next = row(p + 1);
                    for (; t <= tlen; ++t) next[t] = 1;
                }
            } else if (isSingle(pc)) {
                std::vector<uchar>& next = row(p + 1);
                for (std::size_t t = 0; t < tlen; ++t) {
                    if (cur[t]) next[t + 1] = 1;
                }
            } else {
                // The escape makes the next pattern character literal; an escape at
                // the very end stands for itself.
                std::size_t q = p;
                if (settings.escapeChar != 0 && pc == static_cast<uchar>(settings.escapeChar) && p + 1 < plen) {
                    q = p + 1;
                }
                for (std::size_t t = 0; t < tlen; ++t) {
                    if (!cur[t]) continue;
                    std::size_t np = 0;
                    std::size_t nt = 0;
                    if (literal(q, t, np, nt)) row(np)[nt] = 1;
                }
            }
            std::vector<uchar>().swap(reach[p]);
        }
        return !reach[plen].empty() && reach[plen][tlen] != 0;
    }
};

}  // namespace

bool wildcardMatch(const char* pattern, const char* text) {
    if (pattern == nullptr || text == nullptr) return false;
    Matcher m{pattern, text, std::strlen(pattern), std::strlen(text), comparisonSettings()};
    return m.settings.plainMatching || charCompareIsOneToOne() ? m.runGreedy() : m.run();
}

}  // namespace kz
