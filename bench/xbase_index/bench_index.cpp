// Seeks and full in-order walks over indexes of 1,000,000 keys, NDX, NTX,
// FoxPro IDX, the 8410 kind and NSX, through our engine and through the Xbase DBMS library. The table is
// written by the library; the two index files are bulk-loaded here, because
// the library cannot write them at this size (its NTX writer overruns a
// buffer when a leaf splits, and its NDX build of a million keys loses keys
// and puts some out of order). The library's own walk and seek are measured
// on the NDX file; its NTX reader does not take the bulk-loaded file (which
// the Perl XBase module reads in full and in order).
//
// The files are made once under $TMPDIR/kz-bench-xbase-index-<keys>/ and
// reused. KZ_BENCH_INDEX_KEYS sets another key count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <xbase64/xbase64.h>

#include "bench/run/ratio_reporter.h"
#include "platform/xbase64/xbase64_shim.h"
#include "xbase/index/index_engine.h"
#include "xbase/index/key_forms.h"

namespace fs = std::filesystem;

namespace {

long keyCount() {
    const char* env = std::getenv("KZ_BENCH_INDEX_KEYS");
    const long n = env ? std::atol(env) : 1000000;
    return n > 0 ? n : 1000000;
}

// Record i (0-based) holds the value (i * 7919) mod n: every value once,
// in an order unlike the index order.
long valueOf(long i, long n) { return static_cast<long>((static_cast<long long>(i) * 7919) % n); }

// The record number (1-based) that holds each value.
std::vector<std::uint32_t> recordOfValue(long n) {
    std::vector<std::uint32_t> recnoOf(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) recnoOf[static_cast<std::size_t>(valueOf(i, n))] = static_cast<std::uint32_t>(i + 1);
    return recnoOf;
}

// Little-endian numbers into a file being built.
void putLe16(std::string& file, std::size_t at, unsigned v) {
    file[at] = static_cast<char>(v & 0xFF);
    file[at + 1] = static_cast<char>(v >> 8);
}

void putLe32(std::string& file, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string nameOf(long value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "K%09ld", value);
    return buf;
}

fs::path folder() { return fs::temp_directory_path() / ("kz-bench-xbase-index-" + std::to_string(keyCount())); }

struct NdxWalker : xbNdx {
    explicit NdxWalker(xbDbf* d) : xbNdx(d) {}
    using xbNdx::FindKey;
    using xbNdx::GetFirstKey;
    using xbNdx::GetNextKey;
};

void makeTable(const fs::path& dir, long n) {
    xbXBase x;
    xbDbf d(&x);
    xbSchema schema[] = {{"NUM", XB_NUMERIC_FLD, 10, 0}, {"NAME", XB_CHAR_FLD, 10, 0}, {"", 0, 0, 0}};
    const std::string dbf = (dir / "t.dbf").string();
    if (d.CreateDatabase(dbf.c_str(), schema, XB_OVERLAY) != XB_NO_ERROR) throw std::runtime_error("create table");
    char buf[32];
    for (long i = 0; i < n; ++i) {
        d.BlankRecord();
        std::snprintf(buf, sizeof buf, "%ld", valueOf(i, n));
        d.PutField("NUM", buf);
        d.PutField("NAME", nameOf(valueOf(i, n)).c_str());
        if (d.AppendRecord() != XB_NO_ERROR) throw std::runtime_error("append");
    }
    d.CloseDatabase();
}

// A dBASE NDX B+ tree of the NUM keys (doubles), bulk-loaded: leaves of 31
// keys; each interior entry holds the last key of its child, and the last
// child of a page has no key.
void makeNdx(const fs::path& dir, long n) {
    constexpr int kEntry = 16, kPer = 31, kPage = 512;
    std::string file(kPage, '\0');
    auto put16 = [&](std::size_t at, unsigned v) { putLe16(file, at, v); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { putLe32(file, at, v); };
    const std::vector<std::uint32_t> recnoOf = recordOfValue(n);
    struct Node {
        std::uint32_t page;
        double last;
    };
    std::vector<Node> level;
    for (long v = 0; v < n; v += kPer) {
        const long count = std::min<long>(kPer, n - v);
        const std::size_t at = file.size();
        file.resize(at + kPage, '\0');
        put32(at, static_cast<std::uint32_t>(count));
        for (long i = 0; i < count; ++i) {
            const std::size_t e = at + 4 + static_cast<std::size_t>(i) * kEntry;
            put32(e + 4, recnoOf[static_cast<std::size_t>(v + i)]);
            const double key = static_cast<double>(v + i);
            std::memcpy(file.data() + e + 8, &key, 8);
        }
        level.push_back({static_cast<std::uint32_t>(at / kPage), static_cast<double>(v + count - 1)});
    }
    while (level.size() > 1) {
        std::vector<Node> parents;
        for (std::size_t c = 0; c < level.size(); c += kPer) {
            const std::size_t count = std::min<std::size_t>(kPer, level.size() - c);
            const std::size_t at = file.size();
            file.resize(at + kPage, '\0');
            put32(at, static_cast<std::uint32_t>(count - 1));
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t e = at + 4 + i * kEntry;
                put32(e, level[c + i].page);
                if (i + 1 < count) std::memcpy(file.data() + e + 8, &level[c + i].last, 8);
            }
            parents.push_back({static_cast<std::uint32_t>(at / kPage), level[c + count - 1].last});
        }
        level = std::move(parents);
    }
    put32(0, level[0].page);
    put32(4, static_cast<std::uint32_t>(file.size() / kPage));
    put16(12, 8);
    put16(14, kPer);
    put16(16, 1);
    put16(18, kEntry);
    std::memcpy(file.data() + 24, "NUM", 3);
    std::ofstream((dir / "t.ndx"), std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
}

struct KeyEntry {
    std::string key;
    std::uint32_t recno;
};

// The NAME keys in key order, each with its record.
std::vector<KeyEntry> nameKeys(long n) {
    std::vector<KeyEntry> entries(static_cast<std::size_t>(n));
    // Key value v lives in the record i with valueOf(i) == v.
    for (long i = 0; i < n; ++i)
        entries[static_cast<std::size_t>(valueOf(i, n))] = {nameOf(valueOf(i, n)), static_cast<std::uint32_t>(i + 1)};
    return entries;
}

// Bulk-loads a B-tree whose interior keys are lifted out of the level
// below: each level's entries spread evenly over as few pages as hold
// perPage(leaves) each, one entry lifted into the parent level between two
// pages. writePage(leaves, entries, children, count) appends a page of
// count entries (children: its count + 1 child pages, zero in a leaf) and
// answers its offset. Answers the root's offset.
template <class PerPage, class WritePage>
std::uint32_t bulkLoadLifted(std::vector<KeyEntry> entries, PerPage perPage, WritePage writePage) {
    std::vector<std::uint32_t> children(entries.size() + 1, 0);
    for (bool leaves = true;; leaves = false) {
        const std::size_t per = perPage(leaves), k = entries.size();
        const std::size_t pages = std::max<std::size_t>(1, (k + 1 + per) / (per + 1));
        const std::size_t inPages = k - (pages - 1);
        std::vector<KeyEntry> lifted;
        std::vector<std::uint32_t> parents;
        std::size_t at = 0;
        for (std::size_t p = 0; p < pages; ++p) {
            const std::size_t count = inPages / pages + (p < inPages % pages ? 1 : 0);
            parents.push_back(writePage(leaves, entries.data() + at, children.data() + at, count));
            at += count;
            if (p + 1 < pages) lifted.push_back(entries[at++]);
        }
        if (pages == 1) return parents[0];
        entries = std::move(lifted);
        children = std::move(parents);
    }
}

// A Clipper-layout B-tree of the NAME keys, bulk-loaded: full pages of
// `perPage` keys, with one key lifted into the parent between two pages.
void makeNtx(const fs::path& dir, long n) {
    constexpr int kKey = 10, kEntry = 8 + kKey, kPer = 40, kPage = 1024;
    std::string file(kPage, '\0');
    auto put16 = [&](std::size_t at, unsigned v) { putLe16(file, at, v); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { putLe32(file, at, v); };
    const std::uint32_t root = bulkLoadLifted(
        nameKeys(n), [](bool) { return std::size_t{kPer}; },
        [&](bool, const KeyEntry* entries, const std::uint32_t* children, std::size_t count) {
            const std::size_t offset = file.size();
            file.resize(offset + kPage, '\0');
            put16(offset, static_cast<unsigned>(count));
            const std::size_t table = offset + 2, body = table + 2 * (kPer + 1);
            for (std::size_t i = 0; i <= static_cast<std::size_t>(kPer); ++i)
                put16(table + 2 * i, static_cast<unsigned>(body - offset + i * kEntry));
            for (std::size_t i = 0; i <= count; ++i) {
                const std::size_t e = body + i * kEntry;
                put32(e, children[i]);
                if (i < count) {
                    put32(e + 4, entries[i].recno);
                    std::memcpy(file.data() + e + 8, entries[i].key.data(), kKey);
                }
            }
            return static_cast<std::uint32_t>(offset);
        });
    put32(4, root);
    file[0] = 6;
    put16(12, kEntry);
    put16(14, kKey);
    put16(18, kPer);
    put16(20, kPer / 2);
    std::memcpy(file.data() + 22, "NAME", 4);
    std::ofstream((dir / "t.ntx"), std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
}

// A FoxPro IDX (not compact) of the NAME keys, bulk-loaded: every entry is
// a key and a big-endian number, the record in a leaf and the child's
// offset in an interior page, whose key is the last key under that child;
// leaves are chained by their sibling offsets.
void makeIdx(const fs::path& dir, long n) {
    constexpr int kKey = 10, kEntry = kKey + 4, kPage = 512, kPer = (kPage - 12) / kEntry;
    std::string file(2 * kPage, '\0');  // the header and its expression block
    auto put16 = [&](std::size_t at, unsigned v) { putLe16(file, at, v); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { putLe32(file, at, v); };
    auto putBe32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    };
    const std::vector<std::uint32_t> recnoOf = recordOfValue(n);
    struct Node {
        std::uint32_t offset;
        std::string last;
    };
    std::vector<Node> level;
    for (long v = 0; v < n; v += kPer) {
        const long count = std::min<long>(kPer, n - v);
        const std::size_t at = file.size();
        file.resize(at + kPage, '\0');
        put16(at, 0x02);
        put16(at + 2, static_cast<unsigned>(count));
        put32(at + 4, level.empty() ? 0xFFFFFFFFu : level.back().offset);
        put32(at + 8, v + count < n ? static_cast<std::uint32_t>(at + kPage) : 0xFFFFFFFFu);
        for (long i = 0; i < count; ++i) {
            const std::size_t e = at + 12 + static_cast<std::size_t>(i) * kEntry;
            std::memcpy(file.data() + e, nameOf(v + i).data(), kKey);
            putBe32(e + kKey, recnoOf[static_cast<std::size_t>(v + i)]);
        }
        level.push_back({static_cast<std::uint32_t>(at), nameOf(v + count - 1)});
    }
    while (level.size() > 1) {
        std::vector<Node> parents;
        for (std::size_t c = 0; c < level.size(); c += kPer) {
            const std::size_t count = std::min<std::size_t>(kPer, level.size() - c);
            const std::size_t at = file.size();
            file.resize(at + kPage, '\0');
            put16(at, 0);
            put16(at + 2, static_cast<unsigned>(count));
            put32(at + 4, 0xFFFFFFFFu);
            put32(at + 8, 0xFFFFFFFFu);
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t e = at + 12 + i * kEntry;
                std::memcpy(file.data() + e, level[c + i].last.data(), kKey);
                putBe32(e + kKey, level[c + i].offset);
            }
            parents.push_back({static_cast<std::uint32_t>(at), level[c + count - 1].last});
        }
        level = std::move(parents);
    }
    put16(level[0].offset, file[level[0].offset] | 0x01);  // the root
    put32(0, level[0].offset);
    put32(4, 0xFFFFFFFFu);
    put32(8, static_cast<std::uint32_t>(file.size()));
    put16(12, kKey);
    file[14] = 0;
    std::memcpy(file.data() + 16, "NAME", 4);
    std::ofstream((dir / "t.idx"), std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
}

// A single-key file of the 8410 kind over the NAME keys, bulk-loaded: page
// p lies at (p + 1) x 1024; entries are a child page, the record number
// less one and the key; an interior page has one more child than keys and
// each of its keys is the last key under the child beside it.
void makeSig8410(const fs::path& dir, long n) {
    constexpr int kKey = 10, kEntry = 8 + kKey, kPage = 1024, kPer = (kPage - 2) / kEntry - 1;
    std::string file(kPage, '\0');
    auto put16 = [&](std::size_t at, unsigned v) { putLe16(file, at, v); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { putLe32(file, at, v); };
    const std::vector<std::uint32_t> recnoOf = recordOfValue(n);
    struct Node {
        std::uint32_t page;
        std::string last;
    };
    auto newPage = [&] {
        const std::size_t at = file.size();
        file.resize(at + kPage, '\0');
        return at;
    };
    std::vector<Node> level;
    for (long v = 0; v < n; v += kPer) {
        const long count = std::min<long>(kPer, n - v);
        const std::size_t at = newPage();
        file[at] = 1;
        file[at + 1] = static_cast<char>(count);
        for (long i = 0; i < count; ++i) {
            const std::size_t e = at + 2 + static_cast<std::size_t>(i) * kEntry;
            put32(e + 4, recnoOf[static_cast<std::size_t>(v + i)] - 1);
            std::memcpy(file.data() + e + 8, nameOf(v + i).data(), kKey);
        }
        level.push_back({static_cast<std::uint32_t>(at / kPage - 1), nameOf(v + count - 1)});
    }
    while (level.size() > 1) {
        std::vector<Node> parents;
        for (std::size_t c = 0; c < level.size(); c += kPer + 1) {
            const std::size_t count = std::min<std::size_t>(kPer + 1, level.size() - c);
            const std::size_t at = newPage();
            file[at + 1] = static_cast<char>(count - 1);
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t e = at + 2 + i * kEntry;
                put32(e, level[c + i].page);
                if (i + 1 < count) std::memcpy(file.data() + e + 8, level[c + i].last.data(), kKey);
            }
            parents.push_back({static_cast<std::uint32_t>(at / kPage - 1), level[c + count - 1].last});
        }
        level = std::move(parents);
    }
    put16(0, 8410);
    put32(2, level[0].page);
    put16(52, kKey);
    put16(56, kEntry);
    put16(60, 6);
    file[64] = 1;
    std::memcpy(file.data() + 112, "NAME", 4);
    std::ofstream((dir / "t.key"), std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
}

// An NSX file of one tag over the NAME keys: a B-tree bulk-loaded like the
// NTX one, its leaves holding 4-byte record numbers and keys that share
// their leading bytes with the key before (the first key of a leaf shares
// nothing).
void makeNsx(const fs::path& dir, long n) {
    constexpr int kKey = 10, kPage = 1024, kLeaf = 60, kNode = (kPage - 8) / (8 + kKey);
    std::string file(2 * kPage, '\0');  // the main header and the tag header
    auto put16 = [&](std::size_t at, unsigned v) { putLe16(file, at, v); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { putLe32(file, at, v); };
    const std::uint32_t root = bulkLoadLifted(
        nameKeys(n), [](bool leaves) { return static_cast<std::size_t>(leaves ? kLeaf : kNode); },
        [&](bool leaves, const KeyEntry* entries, const std::uint32_t* children, std::size_t count) {
            const std::size_t offset = file.size();
            file.resize(offset + kPage, '\0');
            file[offset] = leaves ? 0x02 : 0x01;
            file[offset + 1] = 4;
            put16(offset + 2, static_cast<unsigned>(count));
            if (leaves) {
                std::size_t e = offset + 6;
                for (std::size_t i = 0; i < count; ++i) {
                    const std::string& key = entries[i].key;
                    std::size_t d = 0;
                    if (i > 0)
                        while (d < key.size() && key[d] == entries[i - 1].key[d]) ++d;
                    put32(e, entries[i].recno);
                    file[e + 4] = static_cast<char>(4 + 2 + (kKey - d));
                    file[e + 5] = static_cast<char>(d);
                    std::memcpy(file.data() + e + 6, key.data() + d, kKey - d);
                    e += 6 + (kKey - d);
                }
            } else {
                put32(offset + 4, children[0]);
                for (std::size_t i = 0; i < count; ++i) {
                    const std::size_t e = offset + 8 + i * (8 + kKey);
                    put32(e, children[i + 1]);
                    put32(e + 4, entries[i].recno);
                    std::memcpy(file.data() + e + 8, entries[i].key.data(), kKey);
                }
            }
            return static_cast<std::uint32_t>(offset);
        });
    file[2] = 1;
    std::memcpy(file.data() + 14, "NAME", 4);
    put32(14 + 12, kPage);
    put32(kPage + 2, root);
    put16(kPage + 6, 1024);
    put16(kPage + 8, kKey);
    std::memcpy(file.data() + kPage + 14, "NAME", 4);
    std::ofstream((dir / "t.nsx"), std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
}

const fs::path& files() {
    static const fs::path dir = [] {
        const fs::path d = folder();
        fs::create_directories(d);
        if (!fs::exists(d / "t.dbf")) makeTable(d, keyCount());
        if (!fs::exists(d / "t.ndx")) makeNdx(d, keyCount());
        if (!fs::exists(d / "t.ntx")) makeNtx(d, keyCount());
        if (!fs::exists(d / "t.idx")) makeIdx(d, keyCount());
        if (!fs::exists(d / "t.key")) makeSig8410(d, keyCount());
        if (!fs::exists(d / "t.nsx")) makeNsx(d, keyCount());
        return d;
    }();
    return dir;
}

struct Opened {
    kz::IndexEngine engine;
    kz::IndexHandle* handle = nullptr;
    explicit Opened(const char* name) {
        if (engine.OpenIndexFile((files() / name).string(), handle, "") != 0) throw std::runtime_error("open");
        engine.ShareIndexCachePages({handle});
    }
};

std::vector<long> probes() {
    std::mt19937 rng(42);
    std::uniform_int_distribution<long> pick(0, keyCount() - 1);
    std::vector<long> out(4096);
    for (auto& p : out) p = pick(rng);
    return out;
}

// A walk from the first key to the end, text keys.
template <typename Open>
void textWalk(benchmark::State& state, Open& o) {
    for (auto _ : state) {
        std::uint32_t recno = 0;
        std::string key;
        long count = 0;
        o.engine.SeekIndex(o.handle, "", recno, 0);
        int rc = o.engine.GetCurrentIndexKey(o.handle, key, recno);
        while (rc == kz::kNavFound) {
            ++count;
            rc = o.engine.NextIndexKey(o.handle, key, recno);
        }
        if (count != keyCount()) state.SkipWithError("short walk");
    }
    state.SetItemsProcessed(state.iterations() * keyCount());
}

template <typename Open>
void textSeek(benchmark::State& state, Open& o) {
    const auto keys = probes();
    std::size_t i = 0;
    for (auto _ : state) {
        std::uint32_t recno = 0;
        if (o.engine.SeekIndexKey(o.handle, nameOf(keys[i++ & 4095]), recno) != 0) state.SkipWithError("not found");
        benchmark::DoNotOptimize(recno);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EngineWalkNdx(benchmark::State& state) {
    Opened o("t.ndx");
    for (auto _ : state) {
        std::uint32_t recno = 0;
        std::string key;
        long count = 0;
        o.engine.SeekIndexKey(o.handle, kz::numberKey(kz::kBlankNumber), recno);
        int rc = o.engine.GetCurrentIndexKey(o.handle, key, recno);
        while (rc == kz::kNavFound) {
            ++count;
            rc = o.engine.NextIndexKey(o.handle, key, recno);
        }
        if (count != keyCount()) state.SkipWithError("short walk");
        benchmark::DoNotOptimize(recno);
    }
    state.SetItemsProcessed(state.iterations() * keyCount());
}

void BM_EngineSeekNdx(benchmark::State& state) {
    Opened o("t.ndx");
    const auto keys = probes();
    std::size_t i = 0;
    for (auto _ : state) {
        std::uint32_t recno = 0;
        if (o.engine.SeekIndexKey(o.handle, kz::numberKey(static_cast<double>(keys[i++ & 4095])), recno) != 0)
            state.SkipWithError("not found");
        benchmark::DoNotOptimize(recno);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EngineWalkNtx(benchmark::State& state) {
    Opened o("t.ntx");
    textWalk(state, o);
}

void BM_EngineSeekNtx(benchmark::State& state) {
    Opened o("t.ntx");
    textSeek(state, o);
}

struct OpenedIdx : Opened {
    OpenedIdx() : Opened("t.idx") { kz::IndexEngine::SetKeyTypeLetter(handle, 'C'); }
};

void BM_EngineWalkSig8410(benchmark::State& state) {
    Opened o("t.key");
    textWalk(state, o);
}

void BM_EngineSeekSig8410(benchmark::State& state) {
    Opened o("t.key");
    textSeek(state, o);
}

struct OpenedNsx {
    kz::IndexEngine engine;
    kz::IndexHandle* handle = nullptr;
    OpenedNsx() {
        if (engine.OpenIndexFile((files() / "t.nsx").string(), handle, "NAME") != 0) throw std::runtime_error("open");
        engine.ShareIndexCachePages({handle});
    }
};

void BM_EngineWalkNsx(benchmark::State& state) {
    OpenedNsx o;
    textWalk(state, o);
}

void BM_EngineSeekNsx(benchmark::State& state) {
    OpenedNsx o;
    textSeek(state, o);
}

void BM_EngineWalkIdx(benchmark::State& state) {
    OpenedIdx o;
    textWalk(state, o);
}

void BM_EngineSeekIdx(benchmark::State& state) {
    OpenedIdx o;
    textSeek(state, o);
}

template <typename Walker>
struct LibraryOpened {
    xbXBase x;
    xbDbf d{&x};
    Walker index{&d};
    explicit LibraryOpened(const char* name) {
        if (d.OpenDatabase((files() / "t.dbf").string().c_str()) != XB_NO_ERROR ||
            index.OpenIndex((files() / name).string().c_str()) != XB_NO_ERROR)
            throw std::runtime_error("library open");
    }
    ~LibraryOpened() { d.CloseDatabase(); }
};

template <typename Walker>
void libraryWalk(benchmark::State& state, const char* name) {
    LibraryOpened<Walker> o(name);
    for (auto _ : state) {
        long count = 0;
        // Keys only: the records are not read.
        int rc = o.index.GetFirstKey(0);
        while (rc == XB_NO_ERROR) {
            ++count;
            rc = o.index.GetNextKey(0);
        }
        if (count != keyCount()) state.SkipWithError("short walk");
    }
    state.SetItemsProcessed(state.iterations() * keyCount());
}

void BM_LibraryWalkNdx(benchmark::State& state) { libraryWalk<NdxWalker>(state, "t.ndx"); }

void BM_LibrarySeekNdx(benchmark::State& state) {
    LibraryOpened<NdxWalker> o("t.ndx");
    const auto keys = probes();
    std::size_t i = 0;
    for (auto _ : state) {
        const int rc = o.index.FindKey(static_cast<xbDouble>(keys[i++ & 4095]));
        if (rc != XB_FOUND) state.SkipWithError("not found");
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_EngineWalkNdx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryWalkNdx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineWalkNtx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSeekNdx);
BENCHMARK(BM_LibrarySeekNdx);
BENCHMARK(BM_EngineSeekNtx);
BENCHMARK(BM_EngineWalkIdx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSeekIdx);
BENCHMARK(BM_EngineWalkSig8410)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSeekSig8410);
BENCHMARK(BM_EngineWalkNsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSeekNsx);

}  // namespace

// The ratios against the Xbase DBMS library's walk and seek of the same NDX
// file, and of the NTX walk against the NDX walk over the same keys.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kz::bench::RatioReporter reporter({{"BM_EngineWalkNdx", "BM_LibraryWalkNdx"},
                                       {"BM_EngineSeekNdx", "BM_LibrarySeekNdx"},
                                       {"BM_EngineWalkNtx", "BM_EngineWalkNdx"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
