// Decode throughput of full scans: a table of 20 mixed fields (1,000,000
// records; 10,000,000 too with KZ_BENCH_10M=1) through the engine against a
// plain C decoder doing the same conversions over the same file and giving
// the same sums, and against pgdbf; a memo-heavy table against pgdbf; the
// text of 100,000 memos of 4 KB read window by window against pgdbf. The
// ratios are printed at the end, with the peak resident memory of the run
// after each scan (flat: a scan holds one read-ahead block).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/run/ratio_reporter.h"
#include "bench/xbase/peer/independent_decode.h"
#include "bench/run/scratch_folder.h"
#include "model/composite.h"
#include "platform/codepage/codepage.h"
#include "services/calendar.h"
#include "xbase/xbase_tables.h"

namespace {

namespace fs = std::filesystem;

// One column of a generated table. header() stores length and decimals in one byte each and puts
// the type letter at byte 11 of the descriptor, so a length must stay at or below 255 and a name
// at or below 11 characters.
struct Field {
    const char* name;
    char type;
    int length;
    int decimals;
};

// The widths add up to 243, which makes a record 244 bytes with its flag byte. writeMixedTable
// fills the columns by position, so a change of order or width here needs the same change in its
// put() calls.
const Field kMixed[20] = {
    {"ID", 'N', 10, 0},   {"CODE", 'C', 8, 0},    {"NAME", 'C', 30, 0},  {"CITY", 'C', 20, 0}, {"STREET", 'C', 30, 0},
    {"ZIP", 'C', 6, 0},   {"PRICE", 'N', 12, 2},  {"COST", 'N', 12, 2},  {"QTY", 'N', 6, 0},   {"RATE", 'F', 10, 4},
    {"SOLD", 'D', 8, 0},  {"SHIPPED", 'D', 8, 0}, {"DUE", 'D', 8, 0},    {"PAID", 'L', 1, 0},  {"ACTIVE", 'L', 1, 0},
    {"NOTE", 'C', 40, 0}, {"REGION", 'C', 4, 0},  {"WEIGHT", 'N', 9, 3}, {"TAX", 'N', 8, 2},   {"AGENT", 'C', 12, 0},
};

// Builds the 32-byte file header, one 32-byte descriptor per field and the 0x0D that ends them,
// and hands the record length back through recLen. For the 20 mixed fields the header is 32 + 640
// + 1 = 673 bytes.
std::string header(std::uint8_t version, const Field* fields, int n, std::uint32_t records, int& recLen) {
    // Starts at 1 for the deletion flag byte that stands before the first field of a record.
    recLen = 1;
    for (int i = 0; i < n; ++i) recLen += fields[i].length;
    int headerLength = 32 + 32 * n + 1;
    std::string h(32, '\0');
    h[0] = static_cast<char>(version);
    h[1] = 125;
    h[2] = 1;
    h[3] = 1;
    // Copied in the machine's own byte order, which matches the format's low-byte-first count on a
    // little-endian machine; plainScan reads it back the same way.
    std::memcpy(&h[4], &records, 4);
    // Both lengths are split low byte first: 673 is 0x2A1, stored as A1 02.
    h[8] = static_cast<char>(headerLength & 0xFF);
    h[9] = static_cast<char>(headerLength >> 8);
    h[10] = static_cast<char>(recLen & 0xFF);
    h[11] = static_cast<char>(recLen >> 8);
    for (int i = 0; i < n; ++i) {
        std::string d(32, '\0');
        std::memcpy(&d[0], fields[i].name, std::strlen(fields[i].name));
        d[11] = fields[i].type;
        d[16] = static_cast<char>(fields[i].length);
        d[17] = static_cast<char>(fields[i].decimals);
        h += d;
    }
    h += '\x0D';
    return h;
}

// Writes one field of exactly length bytes at pos and moves pos past it. The slot is blanked first
// because the callers reuse one record buffer, and longer text is cut to fit. "42" in a width of 6
// gives two characters and four spaces, or the spaces first when right is set. The caller must
// keep pos + length inside rec.
void put(std::string& rec, std::size_t& pos, const char* text, int length, bool right = false) {
    std::size_t n = std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(length));
    std::size_t pad = right ? length - n : 0;
    std::memset(&rec[pos], ' ', static_cast<std::size_t>(length));
    std::memcpy(&rec[pos + pad], text, n);
    pos += static_cast<std::size_t>(length);
}

const fs::path& folder() {
    // Made on the first call and shared by the tables from then on, so they all land in one folder
    // for the run.
    static const fs::path dir = kz::bench::makeScratchFolder("xbase");
    return dir;
}

constexpr std::uint32_t kMixedRecords = 1000000;
constexpr std::uint32_t kMixedRecords10M = 10000000;
constexpr std::uint32_t kMemoRecords = 200000;

// Writes the whole table from the record number alone, so a given count yields the same bytes on
// every run. The 1,000,000-record file takes 673 + 244,000,000 + 1 bytes. The stream closes as the
// function returns, so the file is complete before a caller uses the path.
std::string writeMixedTable(std::uint32_t records) {
    {
        std::string p = (folder() / ("mixed" + std::to_string(records) + ".dbf")).string();
        int recLen;
        std::ofstream out(p, std::ios::binary);
        out << header(0x03, kMixed, 20, records, recLen);
        std::string rec(static_cast<std::size_t>(recLen), ' ');
        char buf[64];
        for (std::uint32_t r = 0; r < records; ++r) {
            // Byte 0 keeps the space it was created with, which marks the record as not deleted;
            // the fields start after it.
            std::size_t pos = 1;
            std::snprintf(buf, sizeof buf, "%u", r + 1);
            put(rec, pos, buf, 10, true);
            // The remainder has at most seven digits, so the letter and the number fill the eight
            // bytes of CODE exactly, even for the last of 10,000,000 records.
            std::snprintf(buf, sizeof buf, "C%07u", r % 9999999);
            put(rec, pos, buf, 8);
            put(rec, pos, r % 3 ? "Anderson, Mary Louise" : "Zimmermann Trading", 30);
            // One row in eleven carries a byte above 0x7F, so the code page conversion shows in
            // the sums. The escape ends at the l, which is not a hexadecimal digit.
            put(rec, pos, r % 11 ? "Amsterdam" : "K\x94ln", 20);  // some OEM text
            put(rec, pos, "Keizersgracht 123", 30);
            put(rec, pos, "1015CJ", 6);
            // Record index 123456 gives "23456.56", right-aligned in 12 bytes.
            std::snprintf(buf, sizeof buf, "%u.%02u", r % 100000, r % 100);
            put(rec, pos, buf, 12, true);
            // Every fifth cost is left blank, so both decoders have to tell a blank number from a
            // zero.
            put(rec, pos, r % 5 ? "12.50" : "", 12, true);
            std::snprintf(buf, sizeof buf, "%u", r % 1000);
            put(rec, pos, buf, 6, true);
            put(rec, pos, "3.1416", 10, true);
            // Days stop at 28, so each generated date exists in its month. Index 100 gives 2000,
            // 05 and 17, written as "20000517".
            std::snprintf(buf, sizeof buf, "%04u%02u%02u", 1990 + r % 30, 1 + r % 12, 1 + r % 28);
            put(rec, pos, buf, 8);
            // Repeats the SOLD date still held in buf, so this must come before buf is written
            // again; every seventh row gets a blank date instead.
            put(rec, pos, r % 7 ? buf : "        ", 8);
            put(rec, pos, "20241231", 8);
            put(rec, pos, r % 2 ? "T" : "F", 1);
            put(rec, pos, "Y", 1);
            put(rec, pos, "Deliver before noon, ring twice", 40);
            put(rec, pos, "EU", 4);
            put(rec, pos, "1.250", 9, true);
            put(rec, pos, "0.21", 8, true);
            put(rec, pos, "J. Smith", 12);
            out.write(rec.data(), static_cast<std::streamsize>(rec.size()));
        }
        out << '\x1A';
        return p;
    }
}

// The static path makes the first caller write the file and later callers reuse it. The benchmarks
// call this while passing arguments, before their timed loop starts, so writing the table is not
// measured.
const std::string& mixedTable() {
    static const std::string path = writeMixedTable(kMixedRecords);
    return path;
}

// About 2.4 GB on disk, written on the first call and so not at all when the 10M benchmarks do not
// run.
const std::string& mixedTable10M() {
    static const std::string path = writeMixedTable(kMixedRecords10M);
    return path;
}

// Writes a table with two memo fields per record and its FPT memo file side by side. The records
// hold block numbers into the memo file, so both files are built in one loop with next as the
// shared position.
const std::string& memoTable() {
    static const std::string path = [] {
        static const Field fields[6] = {{"ID", 'N', 8, 0},     {"TITLE", 'C', 30, 0}, {"BODY", 'M', 10, 0},
                                        {"NOTES", 'M', 10, 0}, {"WHEN", 'D', 8, 0},   {"AUTHOR", 'C', 20, 0}};
        std::string p = (folder() / "memo.dbf").string();
        std::string fptPath = (folder() / "memo.fpt").string();
        int recLen;
        std::ofstream out(p, std::ios::binary);
        std::ofstream fpt(fptPath, std::ios::binary);
        const std::uint32_t block = 64;
        std::string head(512, '\0');
        head[6] = 0;
        // The block size is a two-byte number, high byte first, in bytes 6 and 7.
        head[7] = static_cast<char>(block);
        fpt << head;
        // Memo blocks are numbered from the start of the file, so the first one after the 512-byte
        // header is number 8.
        std::uint32_t next = 512 / block;
        out << header(0xF5, fields, 6, kMemoRecords, recLen);
        std::string rec(static_cast<std::size_t>(recLen), ' ');
        std::string text(300, 'm');
        char buf[32];
        for (std::uint32_t r = 0; r < kMemoRecords; ++r) {
            std::size_t pos = 1;
            std::snprintf(buf, sizeof buf, "%u", r + 1);
            put(rec, pos, buf, 8, true);
            put(rec, pos, "A title of some length", 30);
            for (int m = 0; m < 2; ++m) {
                std::uint32_t len = m ? 80 : 300;
                std::snprintf(buf, sizeof buf, "%u", next);
                put(rec, pos, buf, 10, true);
                // Each memo starts with eight bytes: the type 1 for text and then the length, both
                // high byte first, unlike the numbers in the table header.
                unsigned char bh[8] = {0,
                                       0,
                                       0,
                                       1,
                                       static_cast<unsigned char>(len >> 24),
                                       static_cast<unsigned char>(len >> 16),
                                       static_cast<unsigned char>(len >> 8),
                                       static_cast<unsigned char>(len)};
                fpt.write(reinterpret_cast<char*>(bh), 8);
                fpt.write(text.data(), len);
                // Rounds the eight bytes and the text up to whole blocks. 300 characters need 308
                // bytes, so 5 blocks with 12 bytes of padding; 80 characters need 88, so 2 blocks
                // with 40. A record therefore moves next on by 7: the first one points to blocks 8
                // and 13, the second to 15 and 20.
                std::uint32_t blocks = (8 + len + block - 1) / block;
                std::string pad(blocks * block - 8 - len, '\0');
                fpt << pad;
                next += blocks;
            }
            put(rec, pos, "20200102", 8);
            put(rec, pos, "Somebody", 20);
            out.write(rec.data(), static_cast<std::streamsize>(rec.size()));
        }
        out << '\x1A';
        // The next free block is known when the last memo has been written, so the start of the
        // header is filled in at the end; here it is 8 + 7 * 200,000 = 1,400,008.
        fpt.seekp(0);
        unsigned char nb[4] = {static_cast<unsigned char>(next >> 24), static_cast<unsigned char>(next >> 16),
                               static_cast<unsigned char>(next >> 8), static_cast<unsigned char>(next)};
        fpt.write(reinterpret_cast<char*>(nb), 4);
        return p;
    }();
    return path;
}

// What both decoders add up over a scan; equal sums show they read the
// same values.
struct Sums {
    double numbers = 0;
    long long days = 0;
    long long trues = 0;
    long long textBytes = 0;
    long long highBytes = 0;  // text bytes above 0x7F after conversion
    // Compares the double exactly, without a tolerance. This works because the decoders add the
    // same values in the same order, record by record and field by field; a scan that summed in
    // another order could differ in the last bits.
    bool operator==(const Sums&) const = default;
};

void addText(Sums& s, const char* text, std::size_t n) {
    s.textBytes += static_cast<long long>(n);
    // The shift turns a byte of 0x80 or more into 1 and a lower one into 0, so the sum counts high
    // bytes without a branch. The cast is needed because a plain char may be negative.
    for (std::size_t i = 0; i < n; ++i) s.highBytes += static_cast<unsigned char>(text[i]) >> 7;
}

// Linux reports ru_maxrss in kilobytes. It is a high-water mark of the whole process that does not
// fall again, so a figure also covers whatever ran earlier.
long peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Opens the table in a model of its own, decodes each record and adds up its values by type. If
// the open fails, the sums stay zero and records is left as the caller set it; callers start it at
// 0 and treat 0 as a failure.
Sums engineScan(const std::string& path, std::uint32_t& records) {
    kz::CKzComposite model;
    kz::XbaseTables& tables = kz::XbaseTables::attach(model);
    std::string p = path;
    int slot = -1;
    Sums s;
    if (tables.mfopen(p, slot, true, nullptr) != kz::EngineError::Ok) return s;
    kz::TableSlot& t = *model.Slot(slot);
    std::vector<kz::FieldEntry*> fields;
    for (std::uint32_t i = 0; i < model.fieldCount(); ++i) {
        kz::FieldEntry* e = model.GetFieldEntry(static_cast<int>(i));
        // The loop below reads every field, so each one is flagged as used before
        // PrepareRecordAccess runs.
        e->fieldFlags |= kz::kFfUsed;
        fields.push_back(e);
    }
    model.PrepareRecordAccess(0);
    for (std::uint32_t n = 1; n <= t.recordCount; ++n) {
        // Record numbers count from 1, and the number must be set before the fields are decoded.
        t.recordNumber = n;
        tables.lmfrdflds(t);
        for (kz::FieldEntry* e : fields) {
            const std::uint32_t type = e->valueType();
            if (type & kz::kFfNumeric) {
                const double d = e->numberValue();
                // Blank numbers and blank dates are left out, as plainScan leaves them out; adding
                // the engine's blank marker would spoil the sum.
                if (!kz::isBlankNumber(d)) s.numbers += d;
            } else if (type & kz::kFfDate) {
                if (e->dayValue() != kz::kBlankDate) s.days += e->dayValue();
            } else if (type & kz::kFfLogical) {
                // Adds the stored byte itself, so the total is a count as long as true is held as
                // 1.
                s.trues += e->value[0];
            } else {
                const char* text = e->textValue();
                addText(s, text, std::strlen(text));
            }
        }
    }
    records = t.recordCount;
    model.EndRecordAccess();
    return s;
}

// A plain decoder of the same table (it borrows the engine's code page
// table and calendar; the independent one is peer/independent_decode.c): blocks of records read with fread,
// each field by its descriptor: text trimmed and put through the OEM
// table, numbers by from_chars, dates by calendar arithmetic, logicals by
// their letter.
Sums plainScan(const std::string& path, std::uint32_t& records) {
    // Fills records only after a scan, so a file that cannot be opened or has a short header
    // leaves the caller's 0 in place.
    Sums s;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return s;
    unsigned char head[32];
    if (std::fread(head, 1, 32, file) != 32) {
        std::fclose(file);
        return s;
    }
    std::uint32_t count;
    std::memcpy(&count, head + 4, 4);
    const unsigned headerLength = head[8] | (head[9] << 8), recordLength = head[10] | (head[11] << 8);
    struct Desc {
        char type;
        unsigned offset, width;
    };
    std::vector<Desc> descs;
    // Descriptors carry widths, so offsets are summed up from 1, past the deletion flag.
    unsigned offset = 1;
    // The bound leaves out the closing 0x0D: with a header of 673 bytes the last descriptor starts
    // at 640 and the loop ends at 672. The test for 0x0D also stops it when the list ends early.
    for (unsigned at = 32; at + 32 < headerLength; at += 32) {
        unsigned char d[32];
        if (std::fread(d, 1, 32, file) != 32 || d[0] == 0x0D) break;
        descs.push_back({static_cast<char>(d[11]), offset, d[16]});
        offset += d[16];
    }
    // The loop may stop before or after the terminator, so the position is set to the first record
    // explicitly.
    std::fseek(file, static_cast<long>(headerLength), SEEK_SET);
    const unsigned char* oem = kz::codepage::oemToAnsiTable(437);
    // Whole records only, so none straddles two blocks: 65536 / 244 gives 268 records, or 65,392
    // bytes, per read.
    const std::size_t perBlock = 65536 / recordLength;
    std::vector<unsigned char> block(perBlock * recordLength);
    // Large enough for any field, since a width comes from one byte and is at most 255.
    char text[256];
    std::uint32_t done = 0;
    while (done < count) {
        // The last read is cut to what the header promises: 1,000,000 records leave 92 after 3,731
        // full blocks. This keeps the 0x1A behind the records from being read as data.
        const std::size_t want = std::min<std::size_t>(perBlock, count - done);
        const std::size_t got = std::fread(block.data(), recordLength, want, file);
        // A file shorter than its header says ends the scan here instead of looping for ever.
        if (got == 0) break;
        for (std::size_t r = 0; r < got; ++r) {
            const unsigned char* rec = block.data() + r * recordLength;
            for (const Desc& d : descs) {
                const unsigned char* b = rec + d.offset;
                unsigned n = d.width;
                switch (d.type) {
                case 'C':
                    while (n > 0 && b[n - 1] == ' ') --n;
                    for (unsigned i = 0; i < n; ++i) text[i] = static_cast<char>(oem[b[i]]);
                    addText(s, text, n);
                    break;
                case 'N':
                case 'F': {
                    const char* p = reinterpret_cast<const char*>(b);
                    const char* end = p + n;
                    while (p < end && *p == ' ') ++p;
                    while (end > p && end[-1] == ' ') --end;
                    // Leaves the switch, not the field loop, so a blank number adds nothing and
                    // the next field follows.
                    if (p == end) break;
                    double v = 0;
                    // from_chars accepts no leading spaces, hence the trimming above. If nothing
                    // can be parsed, v stays 0.
                    std::from_chars(p, end, v);
                    s.numbers += v;
                    break;
                }
                case 'D': {
                    // The first byte decides whether a date is blank.
                    if (b[0] == ' ') break;
                    const int y = (b[0] - '0') * 1000 + (b[1] - '0') * 100 + (b[2] - '0') * 10 + (b[3] - '0');
                    const int m = (b[4] - '0') * 10 + (b[5] - '0'), day = (b[6] - '0') * 10 + (b[7] - '0');
                    s.days += kz::dayFromYmd(y, m, day);
                    break;
                }
                // In the 1,000,000-record table ACTIVE is "Y" throughout and PAID is "T" in every
                // other row, so trues comes to 1,500,000.
                case 'L': s.trues += (b[0] == 'T' || b[0] == 't' || b[0] == 'Y' || b[0] == 'y'); break;
                default: break;
                }
            }
        }
        done += static_cast<std::uint32_t>(got);
    }
    std::fclose(file);
    // The number of records decoded, not the header's count, so a truncated file shows up when the
    // counts are compared.
    records = done;
    return s;
}

// 100,000 records whose one memo holds 4 KB of words and line ends (FPT).
constexpr std::uint32_t kMemo4kRecords = 100000;
const std::string& memo4kTable() {
    static const std::string path = [] {
        static const Field fields[2] = {{"ID", 'N', 8, 0}, {"BODY", 'M', 10, 0}};
        std::string p = (folder() / "memo4k.dbf").string();
        std::ofstream out(p, std::ios::binary);
        std::ofstream fpt((folder() / "memo4k.fpt").string(), std::ios::binary);
        const std::uint32_t block = 64;
        std::string head(512, '\0');
        head[7] = static_cast<char>(block);
        fpt << head;
        std::uint32_t next = 512 / block;
        int recLen;
        out << header(0xF5, fields, 2, kMemo4kRecords, recLen);
        std::string rec(static_cast<std::size_t>(recLen), ' ');
        // The text grows by 10 or 19 bytes and takes a line end when its size is 0 to 9 past a
        // multiple of 700. That happens at offsets 0 and 2100; around 700, 1400, 2800 and 3500 the
        // steps jump over the gap. The resize then cuts the last phrase at 4096.
        std::string text;
        while (text.size() < 4096) text += text.size() % 700 < 10 ? "line end\r\n" : "some words of text ";
        text.resize(4096);
        const std::uint32_t len = 4096;
        char buf[32];
        for (std::uint32_t r = 0; r < kMemo4kRecords; ++r) {
            std::size_t pos = 1;
            std::snprintf(buf, sizeof buf, "%u", r + 1);
            put(rec, pos, buf, 8, true);
            std::snprintf(buf, sizeof buf, "%u", next);
            put(rec, pos, buf, 10, true);
            // The last length byte is a fixed 0 and the two high ones too, which is right for 4096
            // (00 00 10 00). Another len must be a multiple of 256 below 65,536, or these bytes
            // must be computed.
            const unsigned char bh[8] = {0, 0, 0, 1, 0, 0, static_cast<unsigned char>(len >> 8), 0};
            fpt.write(reinterpret_cast<const char*>(bh), 8);
            fpt.write(text.data(), len);
            // 8 + 4096 = 4104 bytes take 65 blocks of 64, with 56 bytes of padding.
            const std::uint32_t blocks = (8 + len + block - 1) / block;
            fpt << std::string(blocks * block - 8 - len, '\0');
            next += blocks;
            out.write(rec.data(), static_cast<std::streamsize>(rec.size()));
        }
        out << '\x1A';
        fpt.seekp(0);
        const unsigned char nb[4] = {static_cast<unsigned char>(next >> 24), static_cast<unsigned char>(next >> 16),
                                     static_cast<unsigned char>(next >> 8), static_cast<unsigned char>(next)};
        fpt.write(reinterpret_cast<const char*>(nb), 4);
        return p;
    }();
    return path;
}

// A table opened through the engine, read record by record.
struct EngineTable {
    // Must stay declared before tables, whose initializer attaches to it; members are initialized
    // in the order of declaration.
    kz::CKzComposite model;
    kz::XbaseTables& tables = kz::XbaseTables::attach(model);
    // Null until open() succeeds, so pass() may be called only after open() has returned true.
    kz::TableSlot* table = nullptr;

    // False, with the benchmark skipped, when the table does not open.
    bool open(benchmark::State& state, const std::string& path) {
        std::string p = path;
        int slot = -1;
        if (tables.mfopen(p, slot, true, nullptr) != kz::EngineError::Ok) {
            state.SkipWithError("table did not open");
            return false;
        }
        table = model.Slot(slot);
        return true;
    }
    // One pass: every record's fields decoded, then each() run.
    template <typename Each>
    void pass(Each each) {
        model.PrepareRecordAccess(0);
        for (std::uint32_t n = 1; n <= table->recordCount; ++n) {
            table->recordNumber = n;
            tables.lmfrdflds(*table);
            each();
        }
        model.EndRecordAccess();
    }
};

// Every record decoded and the whole text of each memo read window by
// window (consuming 254 characters at a time), as printing a memo does.
void scanMemoText(benchmark::State& state, const std::string& path) {
    EngineTable e;
    if (!e.open(state, path)) return;
    std::vector<kz::FieldEntry*> memos;
    for (auto& f : e.model.fields)
        if (f->isMemo()) memos.push_back(f.get());
    std::size_t characters = 0;
    for (auto _ : state)
        e.pass([&] {
            for (kz::FieldEntry* m : memos) {
                // The first window asks for 255 characters and the following ones for 254.
                int r = e.model.mfgetmch(*m, m->value, 255, false);
                for (;;) {
                    const std::size_t length = std::strlen(m->textValue());
                    // A full window of 255 counts as 254, leaving its last character to the next
                    // window. A shorter one, say 100, counts whole and ends the memo below, as
                    // does a nonzero result.
                    characters += length < 254 ? length : 254;
                    if (r != 0 || length < 255) break;
                    r = e.model.mfgetmch(*m, m->value, 254, false);
                }
            }
        });
    // Makes the count observable, so the compiler cannot drop the work that produced it.
    benchmark::DoNotOptimize(characters);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * e.table->recordCount);
}

// Times one decoder and checks it against the other. Each timed iteration opens the file afresh,
// so opening is part of the measured time.
void scanBoth(benchmark::State& state, const std::string& path, bool engine) {
    std::uint32_t records = 0;
    Sums sums;
    for (auto _ : state) sums = engine ? engineScan(path, records) : plainScan(path, records);
    // The other decoder once, after the timed runs, to check the sums.
    std::uint32_t otherRecords = 0;
    const Sums other = engine ? plainScan(path, otherRecords) : engineScan(path, otherRecords);
    // The test for zero records matters when neither scan could open the file: both would then
    // return equal, empty sums.
    if (!(sums == other) || records == 0 || records != otherRecords) {
        state.SkipWithError("the engine and the plain decoder read different values");
        return;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * records);
    // Read after the check, so the peak covers both decoders.
    state.counters["peakMB"] = static_cast<double>(peakMegabytes());
}

// The memo-heavy table through the engine.
void scan(benchmark::State& state, const std::string& path) {
    EngineTable e;
    if (!e.open(state, path)) return;
    // Reads one byte of the first field per record and no memo text, so this measures decoding the
    // records with their memo fields, not reading the memos.
    for (auto _ : state) e.pass([&] { benchmark::DoNotOptimize(e.model.GetFieldEntry(0)->value[0]); });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * e.table->recordCount);
}

// Runs the external program once per iteration through the shell, with its output discarded so
// that writing it costs little. The timed span includes starting the shell and the process.
void pgdbf(benchmark::State& state, const std::string& path, const std::string& memo, std::uint32_t records) {
    std::string cmd = "pgdbf -P '" + path + "'";
    if (!memo.empty()) cmd += " -m '" + memo + "'";
    cmd += " > /dev/null 2>&1";
    // The peer's own processor time: the benchmark's clock sees only ours.
    auto childCpu = [] {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    // The system's figure is a running total over all children waited for, so the start value is
    // subtracted. std::system waits for its child, which puts each run into the total;
    // kAvgIterations then divides by the iterations.
    const double before = childCpu();
    for (auto _ : state) {
        // Also nonzero when the shell cannot find the program, so a machine without pgdbf gets a
        // skipped benchmark rather than a very fast one.
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("pgdbf failed");
            return;
        }
    }
    state.counters["peer_cpu_s"] = benchmark::Counter(childCpu() - before, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * records);
}

void BM_DecodeMixed1M(benchmark::State& s) { scanBoth(s, mixedTable(), true); }
void BM_PlainDecodeMixed1M(benchmark::State& s) { scanBoth(s, mixedTable(), false); }
void BM_PgdbfMixed1M(benchmark::State& s) { pgdbf(s, mixedTable(), "", kMixedRecords); }
void BM_DecodeMixed10M(benchmark::State& s) { scanBoth(s, mixedTable10M(), true); }
void BM_PlainDecodeMixed10M(benchmark::State& s) { scanBoth(s, mixedTable10M(), false); }
void BM_DecodeMemoHeavy(benchmark::State& s) { scan(s, memoTable()); }
void BM_PgdbfMemoHeavy(benchmark::State& s) { pgdbf(s, memoTable(), (folder() / "memo.fpt").string(), kMemoRecords); }
void BM_MemoText4k(benchmark::State& s) { scanMemoText(s, memo4kTable()); }
void BM_PgdbfMemo4k(benchmark::State& s) {
    pgdbf(s, memo4kTable(), (folder() / "memo4k.fpt").string(), kMemo4kRecords);
}

// The engine's scan and the independent plain C decoder's
// (peer/independent_decode.c), alternated A B A B over the 1,000,000-record
// table: each pair's CPU and wall seconds and the peer's over ours, then
// the medians with min and max. Equal sums show they read the same values.
double seconds(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Returns the exit code for main: 0, or 1 at the first pair whose sums or record counts disagree.
// pairs must be at least 1, because the summary reads the first and middle elements of the lists.
int alternate(int pairs) {
    // Fetched before any clock is read, so writing the table stays out of the first pair.
    const std::string path = mixedTable();
    std::vector<double> cpuRatio, wallRatio, oursCpu, peerCpu;
    for (int i = 0; i < pairs; ++i) {
        std::uint32_t records = 0;
        unsigned peerRecords = 0;
        double c0 = seconds(CLOCK_PROCESS_CPUTIME_ID), w0 = seconds(CLOCK_MONOTONIC);
        const Sums ours = engineScan(path, records);
        const double oc = seconds(CLOCK_PROCESS_CPUTIME_ID) - c0, ow = seconds(CLOCK_MONOTONIC) - w0;
        independent_sums peer{};
        c0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        w0 = seconds(CLOCK_MONOTONIC);
        const int failed = independent_decode_scan(path.c_str(), &peer, &peerRecords);
        const double pc = seconds(CLOCK_PROCESS_CPUTIME_ID) - c0, pw = seconds(CLOCK_MONOTONIC) - w0;
        // Filled by position, so the order must follow the members of Sums.
        const Sums other{peer.numbers, peer.days, peer.trues, peer.text_bytes, peer.high_bytes};
        if (failed || records == 0 || records != peerRecords || !(ours == other)) {
            std::printf("the engine and the independent decoder read different values\n");
            return 1;
        }
        oursCpu.push_back(oc);
        peerCpu.push_back(pc);
        // Peer over ours: 2.0 s against 1.0 s gives 2.00, and a value above 1 means the engine was
        // faster.
        cpuRatio.push_back(pc / oc);
        wallRatio.push_back(pw / ow);
        std::printf(
            "pair %d: ours cpu %.3f s wall %.3f s | independent C cpu %.3f s wall %.3f s | peer/ours cpu %.2f "
            "wall %.2f\n",
            i + 1, oc, ow, pc, pw, cpuRatio.back(), wallRatio.back());
        std::fflush(stdout);
    }
    // Takes the list by value, so sorting leaves the caller's order alone. With an even number of
    // pairs the median is the upper of the two middle values: the third smallest of four.
    auto show = [](const char* what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::printf("%-16s median %.3f  min %.3f  max %.3f\n", what, v[v.size() / 2], v.front(), v.back());
    };
    show("ours cpu s", oursCpu);
    show("peer cpu s", peerCpu);
    show("peer/ours cpu", cpuRatio);
    show("peer/ours wall", wallRatio);
    std::printf("peak resident %ld MB\n", peakMegabytes());
    return 0;
}

// Timed by the wall clock, in milliseconds, over the iterations given.
void registerTimed(const char* name, void (*fn)(benchmark::State&), int iterations) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
}

}  // namespace

// With --alternate and a count, the benchmark library is bypassed altogether. A count that is not
// a number reads as 0 and is raised to 1.
int main(int argc, char** argv) {
    // bench_xbase --alternate N: the engine against the independent decoder only.
    if (argc == 3 && std::string(argv[1]) == "--alternate") return alternate(std::max(1, std::atoi(argv[2])));
    benchmark::Initialize(&argc, argv);
    registerTimed("BM_DecodeMixed1M", BM_DecodeMixed1M, 3);
    registerTimed("BM_PlainDecodeMixed1M", BM_PlainDecodeMixed1M, 3);
    registerTimed("BM_PgdbfMixed1M", BM_PgdbfMixed1M, 3);
    // Tests that the variable exists, not its value, so setting it to 0 turns the large table on
    // as well.
    if (std::getenv("KZ_BENCH_10M")) {
        registerTimed("BM_DecodeMixed10M", BM_DecodeMixed10M, 1);
        registerTimed("BM_PlainDecodeMixed10M", BM_PlainDecodeMixed10M, 1);
    }
    registerTimed("BM_DecodeMemoHeavy", BM_DecodeMemoHeavy, 3);
    registerTimed("BM_PgdbfMemoHeavy", BM_PgdbfMemoHeavy, 3);
    registerTimed("BM_MemoText4k", BM_MemoText4k, 3);
    registerTimed("BM_PgdbfMemo4k", BM_PgdbfMemo4k, 3);
    // Pairs of full benchmark names, which the library builds from the registered name, the
    // iteration count and the real-time suffix. A changed count in registerTimed must be changed
    // here too, or the name no longer matches. The 10M pair is listed even when those benchmarks
    // are not registered.
    kz::bench::RatioReporter reporter(
        {{"BM_DecodeMixed1M/iterations:3/real_time", "BM_PlainDecodeMixed1M/iterations:3/real_time"},
         {"BM_DecodeMixed1M/iterations:3/real_time", "BM_PgdbfMixed1M/iterations:3/real_time"},
         {"BM_DecodeMixed10M/iterations:1/real_time", "BM_PlainDecodeMixed10M/iterations:1/real_time"},
         {"BM_DecodeMemoHeavy/iterations:3/real_time", "BM_PgdbfMemoHeavy/iterations:3/real_time"},
         {"BM_MemoText4k/iterations:3/real_time", "BM_PgdbfMemo4k/iterations:3/real_time"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Comes after the run, since the ratios need the results the reporter received during it.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
