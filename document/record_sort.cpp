#include "document/record_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "model/field_entry.h"
#include "model/model_strings.h"
#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/strings/message_text.h"
#include "services/calendar.h"
#include "services/collation.h"

namespace kz::doc {

namespace {

constexpr std::size_t kOutputBuffer = 1u << 20;
// A run's read buffer holds the longest sort record; a merge pass takes as
// many runs as the pool holds buffers of this size.
constexpr std::size_t kRunReadBuffer = 64u << 10;
constexpr std::size_t kMaxSortRecord = 65535;
constexpr int kCancelCheckEvery = 100;

void showCreateFailure(SortState& s) { s.input->showMessage(messageText(kStrSortFileCreate)); }

void removeSortFile(const SortState& s, const std::string& name) {
    if (!s.keepTempFiles && !name.empty()) files::removeFile(name);
}

// Deletes the run files from first to last.
void deleteRuns(SortState& s, int first, int last) {
    for (int i = std::max(first, 0); i <= last && i < static_cast<int>(s.runNames.size()); ++i)
        removeSortFile(s, s.runNames[static_cast<std::size_t>(i)]);
}

// One run being merged: its records, read through a buffer; the current
// record stays in the buffer until the next one is read.
class RunReader {
public:
    bool open(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        buffer_.resize(kRunReadBuffer);
        return fd_ >= 0;
    }
    ~RunReader() { close(); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // The next record, null at the end of the run; failed() tells a read
    // error or a record cut short.
    const std::uint8_t* next() {
        begin_ = end_;
        if (!fill(4)) return nullptr;
        const std::uint32_t length = sortRecordWord(buffer_.data() + begin_);
        if (length < 8 || length > kMaxSortRecord || !fill(length)) {
            failed_ = true;
            return nullptr;
        }
        end_ = begin_ + length;
        return buffer_.data() + begin_;
    }
    bool failed() const { return failed_; }

private:
    // Makes n bytes from begin_ available; false at the end or on an error
    // (an end inside a record is an error).
    bool fill(std::size_t n) {
        while (filled_ - begin_ < n) {
            if (begin_ > 0) {
                std::memmove(buffer_.data(), buffer_.data() + begin_, filled_ - begin_);
                filled_ -= begin_;
                end_ -= std::min(end_, begin_);
                begin_ = 0;
            }
            const ssize_t got = ::read(fd_, buffer_.data() + filled_, buffer_.size() - filled_);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                if (got < 0 || filled_ > begin_) failed_ = true;
                return false;
            }
            filled_ += static_cast<std::size_t>(got);
        }
        return true;
    }
    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0, end_ = 0, filled_ = 0;
    bool failed_ = false;
};

int stateRank(std::uint8_t descriptor) {
    const int state = descriptor & kSortKeyStateMask;
    if (state & 4) return 3;
    if (state & 1) return 2;
    if (state & 2) return 0;
    return 1;
}

template <class T>
T load(const std::uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

int threeWay(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// One key of a against b in ascending terms.
int compareKey(const SortState& s, int type, std::uint8_t da, const std::uint8_t* a, std::uint8_t db,
               const std::uint8_t* b) {
    const bool blankA = da & kSortKeyBlank, blankB = db & kSortKeyBlank;
    switch (type) {
    case kSortKeyNumber:
    case kSortKeyTime:
        // Blank numbers and times count as 0.
        return threeWay(blankA ? 0.0 : load<double>(a), blankB ? 0.0 : load<double>(b));
    case kSortKeyLogical: return static_cast<int>(a[0]) - static_cast<int>(b[0]);
    case kSortKeyDate:
    case kSortKeyDateTime: {
        // Blank dates sort low: first ascending, last descending.
        if (blankA || blankB) return blankA == blankB ? 0 : (blankA ? -1 : 1);
        const std::int32_t dayA = load<std::int32_t>(a), dayB = load<std::int32_t>(b);
        if (dayA != dayB) return dayA < dayB ? -1 : 1;
        if (type == kSortKeyDate) return 0;
        const double tA = load<double>(a + 4), tB = load<double>(b + 4);
        return threeWay(isBlankNumber(tA) ? 0.0 : tA, isBlankNumber(tB) ? 0.0 : tB);
    }
    default: {
        if (blankA || blankB) return blankA == blankB ? 0 : (blankA ? -1 : 1);
        const char* ta = reinterpret_cast<const char*>(a);
        const char* tb = reinterpret_cast<const char*>(b);
        if (s.useSortOrder) return textCompare(ta, tb, true, s.caseCombined);
        if (s.caseCombined) return strCompareNoCase(ta, tb);
        return std::strcmp(ta, tb);
    }
    }
}

// The first bytes of a record's first key, when that key compares byte for
// byte (a text without collation tables, case kept or folded): most
// compares, in the pool and in the merge, then touch no record. Keys often
// share a long start (a first name, a code's stem), so eight bytes decide
// too few of them; twenty-four hold most names and codes whole.
constexpr int kPrefixWords = 3;

struct KeyPrefix {
    std::uint64_t words[kPrefixWords];
    std::uint32_t plain;   // the key's value is current and plain: the words order it
    std::uint32_t offset;  // a pooled record's place in the pool
};

bool prefixesApply(const SortState& s) {
    return !s.keyTypes.empty() && s.keyTypes[0] == kSortKeyText && !s.useSortOrder;
}

KeyPrefix prefixOf(const SortState& s, const std::uint8_t* record) {
    const std::uint8_t* key = record + s.headerSize;
    KeyPrefix p{{}, *key == kSortKeyCurrent, 0};
    if (!p.plain) return p;
    // Big-endian, so that the numbers order as the bytes do; the text's end
    // counts as zeros.
    constexpr std::size_t kBytes = kPrefixWords * 8;
    std::uint8_t bytes[kBytes] = {};
    const char* text = reinterpret_cast<const char*>(key + 1);
    std::memcpy(bytes, text, strnlen(text, kBytes));
    // Folded into the words, not in place: a store to the bytes would make
    // the compiler fetch the case table again for every byte.
    const bool fold = s.caseCombined;
    for (int w = 0; w < kPrefixWords; ++w) {
        std::uint64_t word = 0;
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t c = bytes[w * 8 + i];
            word = word << 8 | (fold ? codepage::toLower(c) : c);
        }
        p.words[w] = word;
    }
    return p;
}

// Whether x's record (prefix px) belongs before y's: the prefixes decide
// where they differ, the full compare elsewhere.
bool prefixedLess(const SortState& s, bool ascending, const KeyPrefix& px, const std::uint8_t* x, const KeyPrefix& py,
                  const std::uint8_t* y) {
    if (px.plain && py.plain) {
        for (int w = 0; w < kPrefixWords; ++w)
            if (px.words[w] != py.words[w]) return ascending ? px.words[w] < py.words[w] : px.words[w] > py.words[w];
    }
    return SortRecordLess(s, x, y);
}

// Sorts the pooled records' offsets.
void sortOffsets(const SortState& s, const std::uint8_t* area, std::vector<std::uint32_t>& order,
                 std::vector<KeyPrefix>& prefixed) {
    if (!prefixesApply(s)) {
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t x, std::uint32_t y) { return SortRecordLess(s, area + x, area + y); });
        return;
    }
    prefixed.clear();
    prefixed.reserve(order.size());  // one allocation, not a copy at each doubling
    for (std::uint32_t offset : order) {
        prefixed.push_back(prefixOf(s, area + offset));
        prefixed.back().offset = offset;
    }
    const bool ascending = s.ascending[0] != 0;
    std::sort(prefixed.begin(), prefixed.end(), [&](const KeyPrefix& x, const KeyPrefix& y) {
        return prefixedLess(s, ascending, x, area + x.offset, y, area + y.offset);
    });
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = prefixed[i].offset;
}

std::string runExtension(int run) {
    char text[16];
    std::snprintf(text, sizeof text, "#%x", static_cast<unsigned>(run));
    return text;
}

// Writes the pooled records in order as run `run`; false (message shown,
// runs deleted) on failure.
bool writeRun(SortState& s, const std::uint8_t* area, const std::vector<std::uint32_t>& order, int run) {
    std::string name = makeTempFileName(runExtension(run));
    SortOutputFile out;
    bool ok = !name.empty() && out.open(name);
    s.runNames.resize(static_cast<std::size_t>(run) + 1);
    s.runNames[static_cast<std::size_t>(run)] = name;
    for (std::size_t i = 0; ok && i < order.size(); ++i) {
        const std::uint8_t* rec = area + order[i];
        ok = out.write(rec, sortRecordWord(rec));
    }
    ok = out.close() && ok;
    if (!ok) {
        showCreateFailure(s);
        deleteRuns(s, 0, run);
        return false;
    }
    s.lastRun = run;
    return true;
}

// Merges the open runs into out (through write): false on a write error
// or a damaged run (message shown) or a cancel. The runs' heads meet in a
// tree of losers: each record written costs one compare per level, most of
// them decided by the heads' key prefixes.
template <class Write>
bool mergePass(SortState& s, std::vector<std::unique_ptr<RunReader>>& runs, Write write) {
    struct Head {
        const std::uint8_t* record;  // null once the run is done
        KeyPrefix prefix;
    };
    const bool usePrefix = prefixesApply(s);
    const bool ascending = !s.ascending.empty() && s.ascending[0] != 0;
    const std::size_t n = runs.size();
    std::vector<Head> heads(n);
    auto load = [&](std::size_t i) {
        Head& h = heads[i];
        h.record = runs[i]->next();
        if (!h.record) return !runs[i]->failed();
        if (usePrefix) h.prefix = prefixOf(s, h.record);
        return true;
    };
    // A run that is done loses to every other.
    auto before = [&](std::size_t a, std::size_t b) {
        const Head& x = heads[a];
        const Head& y = heads[b];
        if (!x.record || !y.record) return x.record != nullptr;
        if (usePrefix) return prefixedLess(s, ascending, x.prefix, x.record, y.prefix, y.record);
        return SortRecordLess(s, x.record, y.record);
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (!load(i)) {
            showCreateFailure(s);
            return false;
        }
    }
    if (n == 0) return true;
    // losers[node] for the inner nodes 1..n-1 (the runs are the leaves
    // n..2n-1); the winner is kept apart.
    std::vector<std::size_t> losers(n), winners(2 * n);
    for (std::size_t i = 0; i < n; ++i) winners[n + i] = i;
    for (std::size_t node = n - 1; node >= 1; --node) {
        const std::size_t a = winners[2 * node], b = winners[2 * node + 1];
        const bool aFirst = before(a, b);
        winners[node] = aFirst ? a : b;
        losers[node] = aFirst ? b : a;
    }
    std::size_t winner = n == 1 ? 0 : winners[1];
    long written = 0;
    while (heads[winner].record) {
        if (!write(heads[winner].record)) {
            showCreateFailure(s);
            return false;
        }
        if (++written % kCancelCheckEvery == 0 && s.input->cancelRequested()) return false;
        if (!load(winner)) {
            showCreateFailure(s);
            return false;
        }
        // The run's new head plays its way up from its leaf.
        for (std::size_t node = (n + winner) / 2; node >= 1; node /= 2) {
            if (before(losers[node], winner)) std::swap(losers[node], winner);
        }
    }
    return true;
}

}  // namespace

bool SortOutputFile::open(const std::string& path) {
    close();
    failed_ = false;
    fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    buffer_.resize(kOutputBuffer);
    used_ = 0;
    return fd_ >= 0;
}

namespace {
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

bool SortOutputFile::writeThrough(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!writeAll(fd_, buffer_.data(), used_)) failed_ = true;
    used_ = 0;
    if (size >= buffer_.size()) {
        if (!failed_ && !writeAll(fd_, bytes, size)) failed_ = true;
    } else {
        std::memcpy(buffer_.data(), bytes, size);
        used_ = size;
    }
    return !failed_;
}

bool SortOutputFile::close() {
    if (fd_ < 0) return !failed_;
    if (!failed_ && used_ > 0 && !writeAll(fd_, buffer_.data(), used_)) failed_ = true;
    used_ = 0;
    if (::close(fd_) != 0) failed_ = true;
    fd_ = -1;
    return !failed_;
}

int sortKeyType(std::uint32_t flags) {
    if (flags & kz::kFfNumeric) return kSortKeyNumber;
    if (flags & kz::kFfDate) return kSortKeyDate;
    if (flags & kz::kFfDateTime) return kSortKeyDateTime;
    if (flags & kz::kFfTime) return kSortKeyTime;
    if (flags & kz::kFfLogical) return kSortKeyLogical;
    return kSortKeyText;
}

std::size_t sortKeyValueSize(int keyType, const std::uint8_t* value) {
    switch (keyType) {
    case kSortKeyNumber:
    case kSortKeyTime: return 8;
    case kSortKeyDate: return 4;
    case kSortKeyLogical: return 1;
    case kSortKeyDateTime: return 12;
    default: return std::strlen(reinterpret_cast<const char*>(value)) + 1;
    }
}

bool SortRecordLess(const SortState& s, const std::uint8_t* a, const std::uint8_t* b) {
    const std::uint8_t* pa = a + s.headerSize;
    const std::uint8_t* pb = b + s.headerSize;
    const std::size_t keys = s.keyTypes.size();
    for (std::size_t k = 0; k < keys; ++k) {
        const int type = s.keyTypes[k];
        const std::uint8_t da = *pa++, db = *pb++;
        const std::uint8_t* va = pa;
        const std::uint8_t* vb = pb;
        const bool currentA = da & kSortKeyCurrent, currentB = db & kSortKeyCurrent;
        // A value that is current comes before one that is not.
        if (currentA != currentB) return currentA;
        if (currentA) {
            const int r =
                ((da | db) & kSortKeyStateMask) ? stateRank(da) - stateRank(db) : compareKey(s, type, da, va, db, vb);
            if (r != 0) return s.ascending[k] ? r < 0 : r > 0;
        }
        // Only a key that follows needs this one's length.
        if (k + 1 < keys) {
            pa += sortKeyValueSize(type, va);
            pb += sortKeyValueSize(type, vb);
        }
    }
    return sortRecordWord(a + 4) < sortRecordWord(b + 4);
}

std::string makeTempFileName(const std::string& extension) {
    // In the private work folder, named with the process id, so that the
    // files of a run that was killed are swept at the next start.
    auto file = kz::files::createWorkFile("KZD", extension);
    if (!file) return {};
    ::close(file->fd);
    return file->path.string();
}

int SortPhases::makeRuns(SortState& s, int& lastRun) {
    SortInput& in = *s.input;
    // The pool: a quarter smaller per failed allocation.
    std::size_t size = s.poolSize;
    std::unique_ptr<std::uint8_t[]> area;
    std::vector<std::uint32_t> order;
    for (;;) {
        area.reset(new (std::nothrow) std::uint8_t[size - size / 10]);
        if (area) {
            try {
                order.reserve((size / 10) / 4);
                break;
            } catch (const std::bad_alloc&) {
                area.reset();
            }
        }
        size = (size / 4) * 3;
        if (size < kSmallestSortPool) return 1;
    }
    s.poolSize = size;
    const std::size_t areaSize = size - size / 10;
    const std::size_t maxRecords = (size / 10) / 4;
    s.recordMax = 0;
    s.cancelled = false;
    s.lastRun = -1;
    s.runNames.clear();
    std::size_t used = 0;
    // Beside the pool: the key prefixes of its records while they are sorted.
    std::vector<KeyPrefix> prefixed;
    auto sortPool = [&] { sortOffsets(s, area.get(), order, prefixed); };
    auto build = [&]() -> std::size_t {
        if (order.size() >= maxRecords) return 0;
        return in.buildRecord(s, area.get() + used, std::min(areaSize - used, kMaxSortRecord));
    };
    for (;;) {
        const EngineError r = in.read(s);
        if (r == EngineError::Stopped) {
            s.cancelled = true;
        } else if (r != EngineError::Ok && r != EngineError::NoMoreRecords) {
            deleteRuns(s, 0, s.lastRun);
            in.showReadError(r);
            return 1;
        }
        if (r != EngineError::Ok) {
            if (s.cancelled) {
                deleteRuns(s, 0, s.lastRun);
                return 1;
            }
            sortPool();
            if (s.lastRun >= 0) {
                if (!writeRun(s, area.get(), order, s.lastRun + 1)) return 1;
            } else {
                // Everything fitted: the result straight away.
                SortOutputFile out;
                bool ok = out.open(s.resultName);
                for (std::size_t i = 0; ok && i < order.size(); ++i) ok = in.writeResult(s, out, area.get() + order[i]);
                ok = out.close() && ok;
                if (!ok) {
                    showCreateFailure(s);
                    return 1;
                }
            }
            lastRun = s.lastRun;
            return 0;
        }
        std::size_t length = build();
        if (length == 0) {
            // A pool too small for a single record fails; it never loops.
            if (order.empty()) {
                showCreateFailure(s);
                deleteRuns(s, 0, s.lastRun);
                return 1;
            }
            if (s.kind == SortKind::Records) in.refreshProgress();
            sortPool();
            if (!writeRun(s, area.get(), order, s.lastRun + 1)) return 1;
            order.clear();
            used = 0;
            length = build();
            if (length == 0) {
                showCreateFailure(s);
                deleteRuns(s, 0, s.lastRun);
                return 1;
            }
        }
        std::uint8_t* rec = area.get() + used;
        putSortRecordWord(rec, static_cast<std::uint32_t>(length));
        putSortRecordWord(rec + 4, s.sequence++);
        s.recordMax = std::max(s.recordMax, length);
        order.push_back(static_cast<std::uint32_t>(used));
        used += length;
        ++s.itemCount;
    }
}

int SortPhases::mergeRuns(SortState& s, int lastRun) {
    SortInput& in = *s.input;
    // Twenty runs a pass as far as a small pool holds their records; a
    // pool that holds more runs' read buffers merges that many, so that
    // the default pool merges a million records of a report in one pass
    // and each record is written and read back once. At least two runs a
    // pass, or the passes would never end.
    std::size_t width = kMergeWidth;
    if (s.recordMax > 0) width = std::min<std::size_t>(kMergeWidth, s.poolSize / s.recordMax);
    const std::size_t buffers = std::min<std::size_t>(s.poolSize / kRunReadBuffer, kWidestMerge);
    width = std::max<std::size_t>({width, buffers, 2});
    s.mergeWidth = static_cast<int>(width);
    in.releaseFiles();
    auto fail = [&](int first, int last) {
        deleteRuns(s, first, last);
        in.mergeStatus(-1);
        in.reopenFiles();
        return 1;
    };
    int last = lastRun;
    for (int first = 0;; first += s.mergeWidth) {
        in.mergeStatus(last - first + 1);
        const int passLast = std::min(first + s.mergeWidth - 1, last);
        std::vector<std::unique_ptr<RunReader>> runs;
        for (int i = first; i <= passLast; ++i) {
            const std::string& name = s.runNames[static_cast<std::size_t>(i)];
            runs.push_back(std::make_unique<RunReader>());
            if (!runs.back()->open(name)) {
                in.showMessage(messageText(kStrCannotFindFile, {std::string_view(name)}));
                runs.clear();
                return fail(first, last);
            }
        }
        const bool final = passLast == last;
        SortOutputFile out;
        std::string outName = final ? s.resultName : makeTempFileName(runExtension(last + 1));
        if (!final) {
            s.runNames.resize(static_cast<std::size_t>(last) + 2);
            s.runNames[static_cast<std::size_t>(last) + 1] = outName;
        }
        if (outName.empty() || !out.open(outName)) {
            showCreateFailure(s);
            runs.clear();
            return fail(first, final ? last : last + 1);
        }
        if (!final) ++last;
        bool ok =
            final ? mergePass(s, runs, [&](const std::uint8_t* rec) { return in.writeResult(s, out, rec); })
                  : mergePass(s, runs, [&](const std::uint8_t* rec) { return out.write(rec, sortRecordWord(rec)); });
        if (!out.close() && ok) {
            showCreateFailure(s);
            ok = false;
        }
        runs.clear();
        if (!ok) return fail(first, last);
        deleteRuns(s, first, passLast);
        if (final) break;
    }
    in.mergeStatus(-1);
    in.reopenFiles();
    return 0;
}

SortPhases& externalSortPhases() {
    static SortPhases phases;
    return phases;
}

int SortRecords(SortState& state, const std::vector<const kz::FieldEntry*>& keys,
                const std::vector<std::uint8_t>& ascending, const std::string& extension, SortInput& input,
                int tableCount, SortKind kind, std::size_t poolSize, SortPhases& phases) {
    state.input = &input;
    state.kind = kind;
    state.tableCount = tableCount;
    state.headerSize = 8 + 4 * tableCount;
    state.poolSize = poolSize;
    state.itemCount = 0;
    if (input.open(state) != 0) return 1;
    state.keyFields.assign(keys.begin(), keys.end());
    state.keyTypes.clear();
    state.ascending.clear();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        state.keyTypes.push_back(keys[i] ? sortKeyType(keys[i]->fieldFlags) : kSortKeyText);
        state.ascending.push_back(i < ascending.size() ? ascending[i] : 1);
    }
    state.sequence = 0;
    state.runNames.clear();
    if (!extension.empty()) state.resultName = makeTempFileName(extension);
    if (state.resultName.empty()) {
        showCreateFailure(state);
        input.close(state);
        return 1;
    }
    int lastRun = -1;
    const int made = phases.makeRuns(state, lastRun);
    input.close(state);
    if (made == 0 && (lastRun == -1 || phases.mergeRuns(state, lastRun) == 0)) return 0;
    // No half-written result is left behind.
    removeSortFile(state, state.resultName);
    return 1;
}

}  // namespace kz::doc
