// Tandem keys through the Xbase DBMS library's expression evaluator.
#include "xbase/tandem_keys.h"

#include <xbase64/xbase64.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "platform/files/file_ops.h"
#include "platform/xbase64/xbase64_shim.h"
#include "services/calendar.h"

namespace kz {

namespace {

// The library's NDX index as far as its key making goes: the key length and
// type it chose for the expression, and the key of the record in the table's
// record buffer.
class KeyMaker : public xbNdx {
public:
    explicit KeyMaker(xbDbf* table) : xbNdx(table) {}
    int keyLength() const { return HeadNode.KeyLen; }
    bool numeric() const { return HeadNode.KeyType == 1; }
    char resultType() { return IxExp ? IxExp->GetExpressionResultType() : 0; }
    // The key of the record in the buffer; false when it cannot be made.
    bool makeKey() { return CreateKey(0, 0) == XB_NO_ERROR; }
    const char* key() const { return KeyBuf; }
};

// Blank dates sort last in dBASE indexes.
constexpr double kBlankDateKey = 1.0e100;

double dateKey(const char* text) {
    int ymd[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    const char* p = text;
    for (int part = 0; part < 3; ++part)
        for (int i = 0; i < widths[part]; ++i, ++p) {
            if (*p < '0' || *p > '9') return kBlankDateKey;
            ymd[part] = ymd[part] * 10 + (*p - '0');
        }
    const DayNumber day = dayFromYmd(ymd[0], ymd[1], ymd[2]);
    if (!isValidDay(day)) return kBlankDateKey;
    return static_cast<double>(julianFromDay(day));
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct TableHeader {
    std::uint32_t records = 0;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
};

bool readHeader(std::FILE* f, TableHeader& out) {
    unsigned char h[32];
    if (std::fread(h, 1, sizeof h, f) != sizeof h) return false;
    out.records = static_cast<std::uint32_t>(xbase64_shim::readULong(reinterpret_cast<const char*>(h + 4)));
    out.headerLength = h[8] | (h[9] << 8);
    out.recordLength = h[10] | (h[11] << 8);
    return out.headerLength >= 32 && out.recordLength >= 1;
}

}  // namespace

TandemKeyError CollectTandemKeys(const std::string& tablePath, const std::string& expression, TandemProgress& progress,
                                 TandemKeySet& out, std::string* reason) {
    auto fail = [&](TandemKeyError e, std::string why) {
        if (reason) *reason = std::move(why);
        return e;
    };
    FilePtr file(std::fopen(tablePath.c_str(), "rb"));
    TableHeader head;
    if (!file || !readHeader(file.get(), head))
        return fail(TandemKeyError::CannotOpenTable, "cannot read " + tablePath);
    std::error_code ec;
    const auto size = std::filesystem::file_size(tablePath, ec);
    if (ec) return fail(TandemKeyError::CannotOpenTable, "cannot read " + tablePath);
    if (size < head.headerLength + static_cast<std::uintmax_t>(head.records) * head.recordLength)
        return fail(TandemKeyError::DamagedTable, tablePath + " is shorter than its records");

    xbXBase library;
    xbDbf table(&library);
    if (table.OpenDatabase(tablePath.c_str()) != XB_NO_ERROR)
        return fail(TandemKeyError::CannotOpenTable, "the table library cannot open " + tablePath);
    struct CloseTable {
        xbDbf& t;
        ~CloseTable() { t.CloseDatabase(); }
    } closeTable{table};
    if (static_cast<std::uint32_t>(table.GetRecordLen()) != head.recordLength)
        return fail(TandemKeyError::DamagedTable, tablePath + ": record length differs from its fields");
    char* buffer = table.GetRecordBuf();

    // The library sizes a key on the record in its buffer: the first one.
    std::vector<char> block;
    constexpr std::size_t kBlockBytes = 1 << 20;
    const std::size_t perBlock = std::max<std::size_t>(1, kBlockBytes / head.recordLength);
    block.resize(perBlock * head.recordLength);
    if (std::fseek(file.get(), static_cast<long>(head.headerLength), SEEK_SET) != 0)
        return fail(TandemKeyError::ReadFailed, "cannot read " + tablePath);
    if (head.records > 0) {
        if (std::fread(buffer, 1, head.recordLength, file.get()) != head.recordLength)
            return fail(TandemKeyError::ReadFailed, "cannot read " + tablePath);
        std::fseek(file.get(), static_cast<long>(head.headerLength), SEEK_SET);
    }

    // The library parses the expression while it creates an index file:
    // a private work file, gone again before this returns.
    std::string error;
    auto work = files::createWorkFile("tkx", "ndx", &error);
    if (!work) return fail(TandemKeyError::NoWorkFolder, error);
    ::close(work->fd);
    struct RemoveWork {
        std::filesystem::path p;
        ~RemoveWork() { files::removeFile(p); }
    } removeWork{work->path};
    KeyMaker maker(&table);
    if (maker.CreateIndex(work->path.c_str(), expression.c_str(), XB_NOT_UNIQUE, XB_OVERLAY) != XB_NO_ERROR)
        return fail(TandemKeyError::BadExpression, "the key expression cannot be evaluated: " + expression);
    struct CloseIndex {
        KeyMaker& m;
        ~CloseIndex() { m.CloseIndex(); }
    } closeIndex{maker};
    const bool dates = maker.resultType() == 'D';
    const bool numeric = maker.numeric() || dates;
    const int libraryLength = numeric ? 8 : maker.keyLength();
    // A character key is blank-padded to a multiple of 4 bytes: the library
    // steps through a page by key length plus 8, dBASE (and our engine) by
    // that rounded up to 4, and only then do both agree. A seek compares the
    // key's own bytes, so the padding changes no match.
    const int keyLength = (libraryLength + 3) & ~3;
    if (libraryLength < 1 || keyLength > kNdxMaxKeyLength || expression.size() > kNdxMaxExpression)
        return fail(TandemKeyError::BadExpression, "the key of " + expression + " does not fit an index");

    out.layout = NdxLayout{expression, keyLength, numeric, false};
    out.keys = NdxKeys(keyLength);
    out.keys.reserve(head.records);
    char key[kNdxMaxKeyLength + 1];
    std::memset(key, ' ', sizeof key);
    for (std::uint32_t done = 0; done < head.records;) {
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(perBlock, head.records - done));
        const std::size_t bytes = static_cast<std::size_t>(count) * head.recordLength;
        if (std::fread(block.data(), 1, bytes, file.get()) != bytes)
            return fail(TandemKeyError::ReadFailed, "cannot read " + tablePath);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t recno = done + i + 1;
            if (progress.recordRead(recno, head.records)) return fail(TandemKeyError::Cancelled, "cancelled");
            std::memcpy(buffer, block.data() + static_cast<std::size_t>(i) * head.recordLength, head.recordLength);
            if (!maker.makeKey())
                return fail(TandemKeyError::BadExpression, "no key for record " + std::to_string(recno));
            if (dates) {
                const double d = dateKey(maker.key());
                std::memcpy(key, &d, 8);
                out.keys.add(key, recno);
            } else {
                std::memcpy(key, maker.key(), static_cast<std::size_t>(libraryLength));
                out.keys.add(key, recno);
            }
        }
        done += count;
    }
    return TandemKeyError::Ok;
}

}  // namespace kz
