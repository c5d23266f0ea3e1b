// Reading a report's records: the record stream in the storage or the
// library form (including the records of older revisions) to ReportContent.
#include "document/report_codec.h"

#include <algorithm>

#include "platform/strings/message_text.h"
#include "services/work_blocks.h"
#include "document/doc_strings.h"
#include "document/measure.h"
#include "document/report_codec_internal.h"
#include "model/query_code.h"

namespace kz::doc {

namespace {

// Reads one record's data with bounds checks. A number read past the end sets bad, moves pos to
// the end and gives 0, so a caller can read a whole layout in a row and test bad once afterwards.
// Nothing clears bad. The bytes are held by reference and must outlive the cursor.
class Cursor {
public:
    Cursor(const Bytes& d, Encoding e) : d_(d), enc_(e) {}
    bool bad = false;
    std::size_t pos = 0;

    // The test keeps the unsigned subtraction from wrapping to a huge count if pos ever stands
    // beyond the end.
    std::size_t left() const { return pos <= d_.size() ? d_.size() - pos : 0; }
    // Little-endian: the bytes 34 12 read with n = 2 give 0x1234. A value that is only partly
    // there is not put together from the bytes present; the answer is 0 and the rest of the record
    // is given up.
    std::uint64_t le(int n) {
        if (left() < static_cast<std::size_t>(n)) {
            bad = true;
            pos = d_.size();
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(d_[pos + i]) << (8 * i);
        pos += n;
        return v;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(le(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(le(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(le(4)); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    // 16-bit with 0xFFFF as -1.
    std::int32_t s16() {
        // Only 0xFFFF turns negative: 0xFFFE stays 65534, so high field numbers survive.
        auto v = u16();
        return v == 0xFFFF ? -1 : v;
    }
    // Never sets bad: at the end of the record it gives an empty text, which lets trailing texts
    // be absent.
    std::string z() {
        std::string s;
        while (pos < d_.size() && d_[pos] != 0) s.push_back(static_cast<char>(d_[pos++]));
        if (pos < d_.size()) ++pos;  // the NUL; a text without one runs to the end
        return s;
    }
    // A NUL-terminated text whose length is also stored (a text object's
    // length byte): when the stored length ends on the terminator the text
    // keeps that length, NUL bytes inside included; otherwise it runs to
    // its first NUL.
    std::string storedText(std::size_t length) {
        // Over the bytes 41 00 42 00 (hex) a length of 3 ends on the last NUL, so the text is the
        // three bytes 41 00 42 and pos moves on by 4. A length of 5 does not fit, and the text is
        // then the single byte 41.
        if (pos + length < d_.size() && d_[pos + length] == 0) {
            std::string s(d_.begin() + pos, d_.begin() + pos + length);
            pos += length + 1;
            return s;
        }
        return z();
    }
    // A name, path or expression of the library form (with a length byte,
    // or running to the record's end) is a C string: it ends at its first
    // NUL, as the storage form's copy of it must, or a report read and
    // saved again would change at each save.
    std::string p() {
        // pos moves over all n bytes even when the text ends sooner, so that the next value starts
        // in the right place: 05 41 42 00 43 44 (hex) gives "AB" and consumes all six bytes.
        const std::size_t n = u8();
        if (left() < n) {
            bad = true;
            pos = d_.size();
            return {};
        }
        std::string s = upToNul(pos, pos + n);
        pos += n;
        return s;
    }
    std::string t() {
        // Consumes the whole record, even what follows a NUL, so nothing can be read after it.
        std::string s = upToNul(std::min(pos, d_.size()), d_.size());
        pos = d_.size();
        return s;
    }
    // A text object's text: its length is stored, NUL bytes inside it are kept.
    std::string rawTail() {
        std::string s(d_.begin() + std::min(pos, d_.size()), d_.end());
        pos = d_.size();
        return s;
    }
    // Takes the remaining bytes as they are, zeros included, for data whose layout is not
    // interpreted here.
    Bytes rest() {
        Bytes b(d_.begin() + std::min(pos, d_.size()), d_.end());
        pos = d_.size();
        return b;
    }
    // For a text with more values behind it: the library form gives it a length byte, the storage
    // form a closing NUL.
    std::string inner() { return enc_ == Encoding::Library ? p() : z(); }
    // For the last text of a record, which the library form stores without a length byte. Using it
    // for an inner text would swallow the values behind it in that form.
    std::string tail() { return enc_ == Encoding::Library ? t() : z(); }
    // Library records keep these numbers in 16 bits, with 0xFFFF for -1; storage records keep them
    // in 32, where -1 is itself.
    std::int32_t w16() { return enc_ == Encoding::Library ? s16() : i32(); }
    std::uint32_t w16u() { return enc_ == Encoding::Library ? u16() : u32(); }
    // Skips to the end of a self-sized block that began at `start`.
    void endBlock(std::size_t start, std::size_t size) {
        // The size counts its own two bytes, hence the minimum of 2. It decides where reading
        // resumes: a layout block of 35 bytes has its last 4 skipped, since the known values take
        // 31.
        if (size < 2 || start + size > d_.size()) {
            bad = true;
            pos = d_.size();
            return;
        }
        pos = start + size;
    }

private:
    // Needs from <= to <= the size of the data: p() checks the length first, and t() limits its
    // start. Without a NUL in the range the text runs to its end.
    std::string upToNul(std::size_t from, std::size_t to) const {
        const auto first = d_.begin() + static_cast<std::ptrdiff_t>(from);
        return std::string(first, std::find(first, d_.begin() + static_cast<std::ptrdiff_t>(to), 0));
    }

    const Bytes& d_;
    Encoding enc_;
};

// Applies records one at a time to the ReportContent. The stream is order-dependent: some records
// complete the entry before them, found through the current pointers, and others prepare the table
// or total after them, kept in the pending members. One Decoder therefore serves one stream.
class Decoder {
public:
    Decoder(Encoding e, ReportContent* c) : enc(e), c(c) {}
    Encoding enc;
    // Not owned: the caller's content is filled in place.
    ReportContent* c;
    DecodeResult res;

    // The entry that records 62, 87, 99 and 149 apply to.
    PlacedEntry* currentEntry = nullptr;
    // These pointers refer to elements inside the content's lists. They are set again right after
    // each push, before a list that has grown could leave them pointing at moved elements.
    CalculationItem* currentCalc = nullptr;
    TotalItem* currentTotal = nullptr;
    TextObject* currentText = nullptr;
    // True between records 59 and 60, while data fields belong to the text file and not to the
    // general item list.
    bool inTextFile = false;
    // Set by record 30 or 52. Source records before that describe the master table, later ones the
    // next related table.
    bool masterSeen = false;
    // The condition from record 117 or 95, waiting for the total record that follows it.
    std::optional<std::pair<std::int32_t, std::string>> pendingCondition;
    // Collects links, joins, key settings and SQL source values until a table record takes them
    // all.
    RelatedTableItem pendingRelation;

    // The source a SQL source record describes: the master's until the
    // master table's record, then the next related table's.
    SqlTableSource& sqlSource() {
        // A source record of any kind is enough to mark the report as one of the SQL edition.
        c->sqlEdition = true;
        auto& s = masterSeen ? pendingRelation.sqlSource : c->masterSource;
        // Created by the first source record and shared by those after it, so driver, attributes
        // and options may come in any order.
        if (!s) s.emplace();
        return *s;
    }
    // Set by decodeReport before each apply and stored by push with the item.
    bool chainMark = false;
    std::uint32_t textStatusBits = 0;  // OR-ed into every text object after the read
    bool oldMeasures = true;           // page measures may still be in an old unit; cleared by record 69

    bool lib() const { return enc == Encoding::Library; }

    // Returns false so that a case can report the damage and end the read in one statement.
    bool fail(const std::string& why) {
        res.status = DecodeStatus::Damaged;
        res.error = why;
        return false;
    }

    // The block names its own size, and endBlock places the cursor by it, so a longer block with
    // values unknown here still leaves the next one aligned.
    void layoutBlock(Cursor& r, LayoutBlock& l) {
        const std::size_t start = r.pos;
        const std::size_t size = r.u16();
        l.status = r.u32();
        l.hpoints = r.u32();
        l.hinCm = r.u32();
        l.left = r.i32();
        l.width = r.i32();
        l.baseline = r.i32();
        l.font = r.u8();
        l.colorInd = r.u8();
        l.line = r.u8();
        l.hlen = r.u8();
        l.hatt = r.u8();
        r.endBlock(start, size);
    }
    void fieldBlock(Cursor& r, FieldBlock& f) {
        const std::size_t start = r.pos;
        const std::size_t size = r.u16();
        f.number = r.u32();
        f.flags = r.u32();
        f.flags2 = r.u32();
        f.flags3 = r.u32();
        f.pic = r.u32();
        f.pic2 = r.u32();
        f.length = r.u32();
        f.flagByte = r.u8();
        f.decimals = r.u8();
        r.endBlock(start, size);
    }
    // The library form's field header; the oldest forms (records 9, 5, 6,
    // 61 and 7) keep a 16-bit flags word, 13 bytes in all.
    void libHeader(Cursor& r, PlacedEntry& e, bool oldest = false) {
        // The layout takes 15 bytes, or 13 with the 16-bit flags. The byte read and dropped after
        // flagByte has to stay, or every later value would shift by one.
        e.field.number = r.u16();
        e.field.flags = oldest ? r.u16() : r.u32();
        e.field.flagByte = r.u8();
        r.u8();
        e.field.pic = r.u16();
        e.layout.line = r.u8();
        e.hrow = r.u8();
        e.layout.hatt = r.u8();
        e.field.length = r.u8();
        e.field.decimals = r.u8();
    }
    void storageEntry(Cursor& r, PlacedEntry& e) {
        layoutBlock(r, e.layout);
        fieldBlock(r, e.field);
    }

    // Stores the item and returns a reference to the stored element, which the caller needs for
    // setCurrent. The reference holds only until the next push to the same list.
    template <class T>
    T& push(T item) {
        if (inTextFile) {
            // Only data fields are diverted to the text file's list; other items read between
            // records 59 and 60 still go to the general list.
            if constexpr (std::is_same_v<T, DataFieldItem>) {
                c->textFile->fields.push_back(std::move(item));
                return c->textFile->fields.back();
            }
        }
        c->items.push_back(StreamItem{std::move(item), chainMark});
        return std::get<T>(c->items.back().item);
    }

    // Always drops the current text, so a text record has to set currentText after this call.
    void setCurrent(PlacedEntry* e, CalculationItem* calc, TotalItem* total) {
        currentEntry = e;
        currentCalc = calc;
        currentTotal = total;
        currentText = nullptr;
    }

    // The long form of record 39: one unit byte per page measure (page
    // length, top, bottom, left and right margin, record width and, in
    // records of more than 6 bytes, record height). The byte-sized measures
    // of the oldest files were kept in tenths, and each is brought from its
    // unit to the report's own.
    void convertOldMeasures(const Bytes& data) {
        auto& w = c->page.words;
        const bool metric = c->measurementSystem == 0;
        const bool landscape = w[static_cast<std::size_t>(kz::kRsLandscape)] != 0;
        // The report's own units in the codes that the two conversions take: 2 for both directions
        // in metric reports, otherwise 0 vertically and 1 horizontally.
        const int vertical = metric ? 2 : 0, horizontal = metric ? 2 : 1;
        struct Measure {
            std::size_t word;
            bool vertical;
        };
        // The position in this table is also the position of the unit byte in the record, so the
        // order must not change.
        constexpr Measure kMeasures[] = {
            {kz::kRsPageLength, true},   {kz::kRsTopMargin, true},    {kz::kRsBottomMargin, true},
            {kz::kRsLeftMargin, false},  {kz::kRsRightMargin, false}, {kz::kRsRecordWidth, false},
            {kz::kRsRecordHeight, true},
        };
        // A shorter record leaves the measures without a unit byte unconverted.
        for (std::size_t i = 0; i < std::size(kMeasures) && i < data.size(); ++i) {
            const Measure m = kMeasures[i];
            const int unit = data[i];
            // A vertical measure is in tenths unless its unit is 1, a horizontal one unless its
            // unit is 0; the record height, at index 6, is never scaled. A top margin of 5 with
            // unit 0 becomes 50 before the conversion, and a product above 65535 is held at 65535.
            const bool inTenths = i < 6 && (m.vertical ? unit != 1 : unit != 0);
            auto v = static_cast<std::uint16_t>(std::clamp<std::int32_t>(w[m.word] * (inTenths ? 10 : 1), 0, 65535));
            // The horizontal conversion also uses the pitch and both use the orientation, so the
            // records that set them must have been applied before this one.
            v = m.vertical ? convertVertMeasure(v, vertical, unit, landscape)
                           : convertHorzMeasure(v, horizontal, unit, c->page.pitch, landscape);
            w[m.word] = v;
        }
        // A first unit byte above 2 is kept as the report's unit code. A lower one gives 2 for
        // metric reports and 0 for others, so a byte of 1 in a metric report gives 2.
        c->unitCode = data[0] > 2 ? data[0] : (metric ? 2u : 0u);
    }

    // Applies one record and returns false to end the read, with the reason in res. Cases that
    // break go on to the common length check at the end; those that return early make their own
    // check where a read can fall short.
    bool apply(std::uint16_t type, const Bytes& data) {
        Cursor r(data, enc);
        switch (type) {
        case 98: c->description = r.z(); break;  // up to its NUL in both forms
        case 33: c->completeness = r.u8(); break;
        case 81: c->charsetAsStored = r.u8(); break;
        case 97: {
            const auto a = r.u16(), b = r.u16();
            // Tested before the values, as a short record reads as zeros and would otherwise pass
            // for a valid one.
            if (r.bad) return fail("damaged record 97");
            if (a || b) {
                res.invalidType = true;
                return fail("invalid report type");
            }
            // A record that ends after the two guard words gets the default of 183.
            c->spaceDot = r.left() >= 4 ? r.u32() : 183;
            break;
        }
        case 150: {
            auto& m = c->mail;
            m.sendAuto = r.u16();
            m.sendBurst = r.u16();
            m.addressField = r.i32();
            m.burstField = r.i32();
            m.recipients = r.z();
            m.subject = r.z();
            m.message = r.z();
            m.burstLevel = r.i32();
            break;
        }
        // The SQL edition's source records: the master's before record
        // 30 or 52, a related table's before its table record.
        case 139: sqlSource().driver = r.tail(); break;
        case 138: sqlSource().attributes = r.tail(); break;
        case 108: sqlSource().quote = r.u8(); break;
        case 91: sqlSource().dataSource = r.tail(); break;
        case 107: {
            SqlTableSource& s = sqlSource();
            s.dataSource = r.inner();
            s.database = r.tail();
            break;
        }
        case 105: sqlSource().options = r.u16(); break;
        case 118:
            c->sqlOptions = r.u16();
            c->sqlEdition = true;
            break;
        case 86: c->userSql = r.tail(); break;
        case 104: c->databaseName = r.tail(); break;
        // 42 and 85: the older link field and join pair, with 16-bit
        // type flags.
        case 114:
        case 42:
            // Bit 3 is dropped from the link type in both forms: 0x0C is kept as 0x04.
            pendingRelation.toType = (type == 42 ? r.u16() : r.u32()) & ~0x8u;
            pendingRelation.toField = r.tail();
            break;
        case 115:
        case 85: {
            JoinPair j;
            j.type = type == 85 ? r.u16() : r.u32();
            j.table = r.u16();
            j.first = r.inner();
            j.second = r.tail();
            if (r.bad) return fail("damaged join record");
            // Pairs add up: several join records in a row all belong to the next related table.
            pendingRelation.joins.push_back(std::move(j));
            break;
        }
        case 143: c->containerPath = r.tail(); break;
        case 144:
            // The first such record names the master's table, but only when record 143 has given
            // the container's path and the master has not been read. Any other names the pending
            // related table.
            if (!masterSeen && c->containerPath && !c->containerMasterName)
                c->containerMasterName = r.tail();
            else
                pendingRelation.containerName = r.tail();
            break;
        case 30:
        case 52:
            c->masterPath = r.tail();
            // Both types carry the same path text; the type alone tells whether it lies in the
            // report's directory.
            c->masterInReportDir = type == 30;
            masterSeen = true;
            break;
        case 47: c->index.tag = r.tail(); break;
        case 3:
            // An index without its master table makes the stream no report at all, not a damaged
            // one.
            if (!masterSeen) {
                res.status = DecodeStatus::NotReport;
                res.error = "master index before the master table";
                return false;
            }
            c->index.keyType = r.u8();
            c->index.keyLength = r.u16();
            c->index.path = r.tail();
            break;
        case 76:
            // Faces after the 256th are dropped without an error.
            if (c->fontFaces.size() < 256) c->fontFaces.emplace_back(data.begin(), data.end());
            break;
        case 152: c->scope.low32 = r.i32(); break;
        case 153: c->scope.high32 = r.i32(); break;
        // Key bounds are kept as raw bytes, with no text or number made of them.
        case 24: c->scope.lowKey = data; break;
        case 25: c->scope.highKey = data; break;
        case 26: c->scope.lowRecord = r.u32(); break;
        case 27: c->scope.highRecord = r.u32(); break;
        case 28: c->scope.lowText = r.tail(); break;
        case 29: c->scope.highText = r.tail(); break;
        case 4: c->alias = r.tail(); break;
        case 59: {
            // A report reads one text file; a second source would replace the
            // field list that the current entry still points into.
            if (c->textFile) return fail("second text-file source");
            TextFileSource t;
            t.path = r.inner();
            t.syntax = r.tail();
            c->textFile = std::move(t);
            inTextFile = true;
            break;
        }
        case 60: inTextFile = false; break;
        case 71:
            pendingRelation.partialLength = r.u16();
            pendingRelation.tandemKey.reset();  // reading it clears a pending Tandem request
            break;
        case 148: pendingRelation.tandemKey = r.z(); break;
        case 8:
        case 46:
        case 111:
        case 112: {
            // Takes over everything collected and leaves a fresh collector, so that no join or
            // link passes on to the next table.
            RelatedTableItem t = std::move(pendingRelation);
            pendingRelation = RelatedTableItem{};
            t.table = r.u8();
            t.flags = r.u8();
            t.linkTable = r.u8();
            // Types 8 and 46 hold a 16-bit link type, 111 and 112 a 32-bit one. Separately from
            // that, 46 and 112 are the two with an index tag.
            t.linkType = (type == 8 || type == 46) ? r.u16() : r.u32();
            t.linkField = r.inner();
            t.path = r.inner();
            t.indexPath = r.inner();
            if (type == 112 || type == 46) t.tag = r.inner();
            t.alias = r.tail();
            if (r.bad) return fail("damaged related-table record");
            push(std::move(t));
            // A table has no layout, so a font or position record after it must not reach the
            // field before the table.
            setCurrent(nullptr, nullptr, nullptr);
            return true;
        }
        // 122 is the storage form, 113 the library form and 9 the oldest form with the 13-byte
        // header. Duplicates, calculations and totals below follow the same plan.
        case 122:
        case 113:
        case 9: {
            DataFieldItem f;
            if (type == 122) {
                storageEntry(r, f.entry);
                f.name = r.z();
            } else {
                libHeader(r, f.entry, type == 9);
                f.name = r.t();
            }
            if (r.bad) return fail("damaged field record");
            auto& it = push(std::move(f));
            setCurrent(&it.entry, nullptr, nullptr);
            return true;
        }
        case 123:
        case 116:
        case 5: {
            DuplicateItem f;
            if (type == 123) {
                storageEntry(r, f.entry);
                f.source = r.i32();
            } else {
                libHeader(r, f.entry, type == 5);
                // 0xFFFF becomes -1, so both forms give the same value for it.
                f.source = r.s16();
            }
            if (r.bad) return fail("damaged duplicate record");
            auto& it = push(std::move(f));
            setCurrent(&it.entry, nullptr, nullptr);
            return true;
        }
        case 124:
        case 109:
        case 6: {
            CalculationItem f;
            if (type == 124) {
                storageEntry(r, f.entry);
                f.table = r.u8();
                f.name = r.z();
                f.comment = r.z();
                f.expression = r.z();
            } else {
                libHeader(r, f.entry, type == 6);
                f.table = r.u8();
                f.name = r.p();
                // The library record has no comment of its own; record 99 brings it afterwards.
                f.expression = r.t();
            }
            if (r.bad) return fail("damaged calculation record");
            auto& it = push(std::move(f));
            setCurrent(&it.entry, &it, nullptr);
            return true;
        }
        case 149: {
            // A parameter completes the calculation read just before it, so a table, field,
            // duplicate, total or text in between makes it an error.
            if (!currentCalc) return fail("parameter record without its calculation");
            ParameterData p;
            p.options = r.u8();
            p.format = r.u32();
            p.caption = r.z();
            p.instructions = r.z();
            p.errorText = r.z();
            // An older or shorter record may end here, and validation then stays unset.
            if (r.left() > 0) p.validation = r.z();
            if (r.bad) return fail("damaged parameter record");
            currentCalc->parameter = std::move(p);
            return true;
        }
        case 99:
            // With neither a calculation nor a total current, the comment is ignored and reading
            // goes on.
            if (currentCalc)
                currentCalc->comment = r.z();
            else if (currentTotal)
                currentTotal->comment = r.z();
            return true;
        case 117:
        case 95: {
            const std::int32_t kind = type == 117 ? r.i32() : r.u16();
            std::string text = type == 117 ? r.p() : r.t();
            if (r.bad) return fail("damaged total condition");
            pendingCondition = std::make_pair(kind, std::move(text));
            return true;
        }
        case 125:
        case 110:
        case 61:
        case 7: {
            TotalItem t;
            if (type == 125) {
                storageEntry(r, t.entry);
                t.source = r.i32();
                t.kind = r.u8();
                t.level = r.u8();
                t.freq = r.u8();
                t.conditionKind = r.i32();
                t.condition = r.z();
                t.name = r.z();
                t.comment = r.z();
            } else {
                const bool oldest = type == 61 || type == 7;
                libHeader(r, t.entry, oldest);
                t.source = r.s16();
                t.kind = r.u8();
                t.level = r.u8();
                // The two oldest types have no such byte; reading one would take the first letter
                // of the name.
                if (!oldest) t.freq = r.u8();
                // Totals of record 7 take their reset from the groups once
                // their sources are known.
                if (type == 7) c->oldTotals = true;
                t.name = r.t();
                // Library totals get their condition from the record before them, while storage
                // totals carry it themselves.
                if (pendingCondition) {
                    t.conditionKind = pendingCondition->first;
                    t.condition = pendingCondition->second;
                }
            }
            // Dropped after any total, used or not, so that it cannot reach a later one.
            pendingCondition.reset();
            if (r.bad) return fail("damaged total record");
            auto& it = push(std::move(t));
            setCurrent(&it.entry, nullptr, &it);
            return true;
        }
        // All 15 bytes are read before a target is looked for, so a short record is refused even
        // when nothing would take its values.
        case 62: {
            const std::uint8_t status = r.u8();
            const std::uint8_t font = r.u8();
            const std::uint8_t saved = r.u8();
            const std::uint16_t hp = r.u16(), hc = r.u16(), hrow = r.u16();
            const std::uint16_t f2 = r.u16(), f3 = r.u16(), p2 = r.u16();
            if (r.bad) return fail("damaged font record");
            // The record belongs to the entry or text pushed last; setCurrent sees to it that the
            // two are not both set.
            LayoutBlock* l = currentEntry ? &currentEntry->layout : currentText ? &currentText->layout : nullptr;
            if (!l) return true;
            l->status = status;
            l->font = font;
            l->hpoints = hp;
            l->hinCm = hc;
            if (currentEntry) {
                currentEntry->fontSaved = saved;
                // Only the low byte is kept: 300 would become 44.
                currentEntry->hrow = static_cast<std::uint8_t>(hrow);
                // Status bit 7 tells that the three field words are filled in; without it the
                // field keeps its earlier values.
                if (status & 0x80) {
                    currentEntry->field.flags2 = f2;
                    currentEntry->field.flags3 = f3;
                    currentEntry->field.pic2 = p2;
                }
            } else {
                currentText->fontSaved = saved;
                currentText->hrow = static_cast<std::uint8_t>(hrow);
            }
            return true;
        }
        case 87: {
            // These are true signed 16-bit numbers, unlike those read by s16: 0xFFFE is -2 here,
            // so positions may be negative.
            const auto left = static_cast<std::int16_t>(r.u16());
            const auto width = static_cast<std::int16_t>(r.u16());
            const auto base = static_cast<std::int16_t>(r.u16());
            const auto color = r.u8();
            if (r.bad) return fail("damaged position record");
            LayoutBlock* l = currentEntry ? &currentEntry->layout : currentText ? &currentText->layout : nullptr;
            if (!l) return true;
            l->left = left;
            l->width = width;
            l->baseline = base;
            l->colorInd = color;
            return true;
        }
        case 10:
            // Builds the list that records 35, 37, 51, 67, 70, 130 and 131 address by line number,
            // so it has to come before them. A byte of 255 ends it: 05 05 FF 07 (hex) gives two
            // lines.
            c->bandLines.clear();
            for (std::size_t i = 0; i < data.size() && i < 256; ++i) {
                if (data[i] == 255) break;
                BandLineRecord b;
                b.code = data[i];
                c->bandLines.push_back(b);
            }
            break;
        case 37:
            // Keeps bits 0 and 3 only, so 0x0F becomes 9. Lines beyond the record's bytes keep
            // their flags.
            for (std::size_t i = 0; i < data.size() && i < c->bandLines.size(); ++i)
                c->bandLines[i].flags = data[i] & 9;
            break;
        case 130:
        case 35: {
            const auto line = r.u8();
            const auto field = type == 130 ? r.i32() : r.s16();
            if (r.bad) return fail("damaged line condition");
            // A line number outside the list is ignored, not treated as damage; the line heights
            // and table marks do the same.
            if (line < c->bandLines.size()) c->bandLines[line].condition = field;
            break;
        }
        case 51: {
            const auto line = r.u8();
            const auto table = r.u8();
            if (!r.bad && line < c->bandLines.size()) c->bandLines[line].scanTable = table;
            break;
        }
        case 131:
        case 70:
        case 67: {
            const auto line = r.u8();
            const auto unit = r.u8();
            std::int32_t h = type == 131 ? r.i32() : r.u16();
            if (r.bad) return fail("damaged line height");
            // In units 2 and 3 record 67 counts ten times coarser than records 70 and 131: a
            // stored 25 becomes 250.
            if (type == 67 && (unit == 2 || unit == 3)) h *= 10;
            if (line < c->bandLines.size()) {
                c->bandLines[line].heightUnit = unit;
                c->bandLines[line].fixedHeight = h;
            }
            break;
        }
        case 132:
        case 12: {
            const auto level = r.u8();
            const auto field = type == 132 ? r.i32() : r.s16();
            const auto flags = r.u8();
            if (r.bad) return fail("damaged group record");
            // There are eight levels; a higher one is read and dropped, as is a sort position
            // above 7.
            if (level < 8) c->groups[level] = GroupOrder{field, flags};
            break;
        }
        case 133:
        case 11: {
            const auto pos = r.u8();
            const auto field = type == 133 ? r.i32() : r.s16();
            const auto dir = r.u8();
            if (r.bad) return fail("damaged sort record");
            if (pos < 8) c->sorts[pos] = SortOrder{field, dir};
            break;
        }
        case 17: {
            // Clears what an earlier record 32 has set, so only those after the last record 17
            // count.
            textStatusBits = 0;
            auto& w = c->page.words;
            // Record 17 resets the settings that the following records set again.
            w[24] = w[10] = 1;
            w[19] = w[12] = w[18] = w[11] = w[6] = 0;
            w[25] = 1;
            w[9] = r.u8();
            const auto bits = r.u8();
            w[15] = r.u8();
            w[12] = r.u8();
            if (r.bad) return fail("damaged page options");
            // One byte holds four settings: 0xA5 gives word 17 the value 1, word 13 the value 0,
            // word 7 the value 1, and option bits 0x20.
            w[17] = bits & 3;
            w[13] = (bits >> 3) & 1;
            w[7] = (bits >> 7) & 1;
            c->page.optionBits = bits & 0x70;
            // The output file name is present only when bytes remain.
            if (r.left() > 0) c->page.outputFile = r.inner();
            break;
        }
        // A 16-bit value for the word that record 17 fills from one byte, so it must follow that
        // record to have effect.
        case 49: c->page.words[9] = r.u16(); break;
        case 31: c->page.words[10] = (r.u8() >> 1) & 1; break;
        case 68: {
            // A byte of 0x0E sets word 16 to 2 and words 11 and 18 to 1.
            const auto b = r.u8();
            c->page.words[16] = b & 3;
            c->page.words[11] = (b >> 2) & 1;
            c->page.words[18] = (b >> 3) & 1;
            break;
        }
        case 134:
        case 34: {
            auto& w = c->page.words;
            w[19] = r.u8();
            // Record 34 has one more byte here, skipped to keep the rest in step.
            if (type == 34) r.u8();
            w[24] = r.u8();
            std::int32_t v = type == 134 ? static_cast<std::int32_t>(r.u32()) : r.u8();
            // Values outside 1 to 15 fall back to 1: both 0 and 20 read as 1.
            w[25] = (v >= 1 && v <= 15) ? v : 1;
            w[6] = r.u16();
            break;
        }
        case 40:
            c->page.words[8] = r.u8();
            c->page.words[0] = r.u16();
            break;
        case 69:
        case 41: {
            // Measures of record 69 are already in the report's unit, so a later record 39 must
            // not convert them again.
            if (type == 69) oldMeasures = false;
            auto& w = c->page.words;
            w[1] = r.u16();
            w[2] = r.u16();
            // Word 4 is stored ahead of word 3, here as in record 15.
            w[4] = r.u16();
            w[3] = r.u16();
            // Four words take 8 bytes, so a record 41 below 9 bytes has no pitch and gets 10, the
            // same value that a stored 0 gives.
            if (type == 41 && data.size() < 9) {
                c->page.pitch = 10;
            } else {
                const auto pitch = r.u16();
                c->page.pitch = pitch == 0 ? 10 : pitch;
            }
            // Record 41 carries this word only when it is longer than the 10 bytes read so far.
            if (type == 69 || data.size() > 10) w[20] = r.u16();
            break;
        }
        case 48: {
            auto& w = c->page.words;
            w[14] = r.u8();
            w[5] = r.u16();
            c->page.recordCopiesField = r.u16();
            const auto copies = r.u16();
            // Zero copies or columns read as 1, in line with the starting values that decodeReport
            // sets.
            w[22] = copies == 0 ? 1 : copies;
            w[23] = r.u8();
            const auto cols = r.u8();
            w[26] = cols == 0 ? 1 : cols;
            break;
        }
        case 63:
        case 102:
            c->page.firstPage = r.u32();
            c->page.lastPage = r.u32();
            break;
        case 13: {
            c->page.firstPage = r.u16();
            const auto last = r.u16();
            // The 16-bit form writes 9999 for an open end, which becomes 999999999 here; a last
            // page of 120 stays 120.
            c->page.lastPage = last == 9999 ? 999999999u : last;
            break;
        }
        case 93: {
            // Five bytes are passed over, then come the name's length and one more unused byte
            // before the name itself.
            for (int i = 0; i < 5; ++i) r.u8();
            const std::size_t n = r.u8();
            r.u8();
            // The name is cut straight from the data without the cursor, so its length has to be
            // checked first.
            if (r.bad || r.left() < n) return fail("damaged paper record");
            c->paperName = std::string(data.begin() + r.pos, data.begin() + r.pos + n);
            // A user-defined paper is not kept: the paper is chosen by its dimensions.
            if (c->paperName == kz::messageText(kStrUserDefinedPaper)) c->paperName.clear();
            break;
        }
        case 135:
        case 90:
            c->measurementSystem = r.u8();
            c->unitCode = type == 135 ? r.u32() : r.u16();
            break;
        case 136: c->queryCode = data; break;
        case 18: {
            // The library form keeps field numbers in 16 bits: widened here
            // to the record model's form; code that does not read is no query.
            Bytes widened;
            // The conversion may have written part of its result before failing, so the buffer is
            // emptied and no half query is kept.
            if (kz::ConvertQueryCode(data, kz::QueryForm::File, widened) != kz::QueryConvertError::None)
                widened.clear();
            c->queryCode = std::move(widened);
            break;
        }
        case 126:
        case 65:
        case 19: {
            TextObject t;
            if (type == 126) {
                layoutBlock(r, t.layout);
                t.txflags = r.u8();
                // The block's one-byte length serves as the stored length, which keeps NUL bytes
                // inside the text.
                t.text = r.storedText(t.layout.hlen);
            } else {
                t.layout.line = r.u8();
                t.hrow = r.u8();
                t.layout.hlen = r.u8();
                t.layout.hatt = r.u8();
                // Record 19 has no flags byte and gets 0x10 instead; reading one would take the
                // first character of the text.
                t.txflags = type == 65 ? r.u8() : 0x10;
                t.text = r.rawTail();
            }
            if (r.bad) return fail("damaged text object");
            c->texts.push_back(std::move(t));
            setCurrent(nullptr, nullptr, nullptr);
            // Set after setCurrent, which clears it, so that font and position records now apply
            // to this text.
            currentText = &c->texts.back();
            return true;
        }
        case 127:
        case 78: {
            BoxObject b;
            b.flags = r.w16u();
            b.left = r.w16();
            b.top = r.w16();
            b.align = r.u8();
            b.height = r.w16();
            b.width = r.w16();
            // The library form stores 16 bits, of which the low byte is kept.
            b.borders = static_cast<std::uint8_t>(lib() ? r.u16() : r.u8());
            b.thickStyle = r.u8();
            b.shading = r.u8();
            b.borderColor = r.u8();
            b.shadeFg = r.u8();
            b.shadeBg = r.u8();
            b.line = r.u8();
            if (r.bad) return fail("damaged line or box record");
            c->boxes.push_back(b);
            break;
        }
        case 128:
        case 151:
        case 77: {
            PictureObject p;
            p.left = r.w16();
            p.top = r.w16();
            p.align = r.u8();
            p.xinch = r.w16u();
            p.yinch = r.w16u();
            for (auto& v : p.source) v = r.w16();
            p.option = lib() ? r.u8() : r.u16();
            p.line = r.u8();
            p.outsideLibrary = r.u8();
            p.path = r.tail();
            // The field number stands behind the path; in the storage form the path's NUL shows
            // where it starts.
            if (type == 151) p.field = r.i32();
            if (r.bad) return fail("damaged picture record");
            c->pictures.push_back(std::move(p));
            break;
        }
        case 146: {
            // Kept whole: only the charts know both forms of its first field.
            ChartObject ch;
            ch.record = r.rest();
            // An empty record is refused here; whether the bytes make a readable chart is left to
            // the caller's check.
            if (ch.record.empty()) return fail("damaged chart record");
            c->charts.push_back(std::move(ch));
            break;
        }
        case 21:
            c->currencyBefore = r.u8();
            c->currency = r.tail();
            break;
        case 22: c->trueText = r.tail(); break;
        case 23: c->falseText = r.tail(); break;
        case 129:
        case 79: {
            auto& f = c->formats;
            f.decimal = r.u8();
            f.thousands = r.u8();
            f.negCurrency = r.u8();
            f.longDate = r.inner();
            f.shortDate = r.inner();
            f.am = r.inner();
            f.pm = r.inner();
            f.timeSep = r.u8();
            f.timePic = r.w16u();
            break;
        }
        case 20:
            c->formats.decimal = r.u8();
            c->formats.thousands = r.u8();
            // The seventh byte is a sign character: '-' gives 1, any other gives 0, and a shorter
            // record leaves the setting alone.
            if (data.size() >= 7) c->formats.negCurrency = data[6] == '-' ? 1 : 0;
            break;
        case 75: {
            Printer p;
            p.device = r.inner();
            p.driver = r.inner();
            p.port = r.tail();
            c->printer = std::move(p);
            break;
        }
        case 88:
            c->screen.x = r.u16();
            c->screen.y = r.u16();
            // The two design bytes may be absent and then count as 0.
            c->screen.designFlag = r.left() ? r.u8() : 0;
            c->screen.designScale = r.left() ? r.u8() : 0;
            break;
        case 89:
        case 100:
        case 101:
        case 119:
        case 142:
        case 120:
        case 121: {
            ExportFile e;
            // The record type is kept with the entry, because it decides which option bytes were
            // read.
            e.type = type;
            e.exportType = r.u8();
            switch (type) {
            case 89:
                e.option1 = r.u8();
                // From revision 8 on this record has one more byte before the file name. The
                // header is decoded before any other record, so the revision is known here.
                if (c->header.revision >= 8) r.u8();
                break;
            case 100:
            case 101:
            case 142: e.option1 = r.u8(); break;
            case 120:
            case 121:
                e.option1 = r.u8();
                e.option2 = r.u8();
                e.option3 = r.u8();
                e.delimiter = r.inner();
                // Types 120 and 121 are the longest form, with three options and a delimiter; type
                // 119 goes straight from the export type to the file name.
                break;
            default: break;
            }
            e.fileName = r.tail();
            if (r.bad) return fail("damaged export record");
            c->exportFiles.push_back(std::move(e));
            break;
        }
        case 145: c->htmlOptions = data; break;
        case 103: {
            ExportEntry e;
            e.stored = r.u16();
            e.name = r.z();
            e.library = r.z();
            // All that follows the two names is kept as raw bytes.
            e.spec = r.rest();
            if (r.bad) return fail("damaged export entry");
            c->exportEntries.push_back(std::move(e));
            break;
        }
        // Byte-sized page settings of the oldest files.
        case 14:
            // The same two words as record 40, the second here in one byte instead of two.
            c->page.words[8] = r.u8();
            c->page.words[0] = r.u8();
            break;
        case 15:
            c->page.words[1] = r.u8();
            c->page.words[2] = r.u8();
            c->page.words[4] = r.u8();
            c->page.words[3] = r.u8();
            c->page.pitch = 10;
            break;
        case 32: {
            const auto b = r.u8();
            c->page.words[16] = b & 3;
            c->page.words[11] = (b >> 2) & 1;
            if (b & 8) textStatusBits |= 2;  // every text object gets status bit 2
            break;
        }
        case 16: {
            // Record width, records across minus 1 and page length, byte-sized.
            // After a record 17 with bit 4 only one record across is set and
            // the record width comes from the right margin word.
            auto& w = c->page.words;
            const auto width = r.u8();
            const auto across = r.u8();
            const auto length = r.u8();
            if (r.bad) return fail("damaged old page settings");
            // Relies on records read earlier: the option bits of record 17 and, when bit 4 is set,
            // the right margin in word 3. The three bytes are read in either case, so a short
            // record is refused.
            if (c->page.optionBits & 0x10) {
                w[14] = 0;
                w[5] = w[3];
            } else {
                w[5] = width;
                w[14] = across;
                w[0] = length;
            }
            break;
        }
        case 38: {
            auto& w = c->page.words;
            w[14] = r.u8();
            w[5] = r.u8();
            if (r.bad) return fail("damaged old page settings");
            break;
        }
        case 39:
            // The size tells the two forms apart: one or two bytes are the short form, three or
            // more hold unit bytes.
            if (data.size() < 3) {
                // The short form names the measurement system the page
                // measures were saved in and the unit code.
                c->measurementSystem = r.u8();
                c->unitCode = r.u8();
                if (r.bad) return fail("damaged old measures");
            } else if (oldMeasures) {
                // Not done once record 69 has been read, or measures already in the current unit
                // would be scaled a second time.
                convertOldMeasures(data);
            }
            break;
        case 106: c->characterGrid = true; break;
        // Only noted: the caller decides, by the edition that is running, whether the report is
        // refused.
        case 54: res.sqlRefusedRecord = true; break;
        default: break;  // retired, SQL-edition or unknown: read and ignored
        }
        // Catches any case above that broke off after a number read past the end of its record.
        if (r.bad) return fail("record " + std::to_string(type) + " is shorter than its contents");
        return true;
    }
};

}  // namespace

// Checks the header, passes each record to Decoder::apply until the end record, and then brings
// older reports to the current form. The content is emptied first and filled as records arrive, so
// after a failure it holds a partial report; callers must test the status before they use it.
DecodeResult decodeReport(RecordSource& source, Encoding enc, ReportContent* content) {
    *content = ReportContent{};
    // Faces come from records 76 alone, whatever a new ReportContent starts with.
    content->fontFaces.clear();
    // Words that the page-layout records cannot carry as 0 (a stored 0 reads
    // as 1) start at 1, so that a report without those records reads the
    // same before and after it is saved again.
    for (const int word : {kz::kRsRecordCopies, kz::kRsRecordOptions, kz::kRsColumnsAcross})
        content->page.words[static_cast<std::size_t>(word)] = 1;
    Decoder dec(enc, content);
    Bytes data;
    std::uint16_t rawType = 0, length = 0;

    // The first record must be the header of a revision this reader knows.
    if (!source.header(&rawType, &length)) {
        // No first header at all means no report; a stream that stops later is reported as
        // damaged.
        dec.res.status = DecodeStatus::NotReport;
        dec.res.error = "empty record stream";
        return dec.res;
    }
    // At least 9 bytes are needed, because data[0] to data[8] are read below without further
    // checks.
    if ((rawType & 0x3FFF) != 1 || length < 9) {
        dec.res.status = DecodeStatus::NotReport;
        dec.res.error = "the first record is not a report header";
        return dec.res;
    }
    data.resize(length);
    if (!source.data(data.data(), length)) {
        dec.res.status = DecodeStatus::Damaged;
        dec.res.error = "the report header is cut short";
        return dec.res;
    }
    auto& h = content->header;
    h.revision = data[0];
    h.minor = data[1];
    h.year = static_cast<std::uint16_t>(data[2] | (data[3] << 8));
    h.month = data[4];
    h.day = data[5];
    h.hour = data[6];
    h.minute = data[7];
    h.second = data[8];
    h.system.clear();
    for (std::size_t i = 9; i < data.size() && data[i]; ++i) h.system.push_back(static_cast<char>(data[i]));
    // Refused before any other record is read, since the layout of a newer revision is unknown
    // here.
    if (h.revision > 8) {
        dec.res.status = DecodeStatus::NotReport;
        dec.res.error = "report of a newer revision";
        return dec.res;
    }
    if (h.revision < 7) content->characterGrid = true;

    for (;;) {
        if (!source.header(&rawType, &length)) {
            dec.res.status = DecodeStatus::Damaged;
            dec.res.error = "the record stream ends before its end record";
            return dec.res;
        }
        // Taken from the raw type, before the mask removes the bit: a raw type of 0x8071 is record
        // 113 with the chain mark.
        dec.chainMark = (rawType & kChainBit) != 0;
        const std::uint16_t type = enc == Encoding::Storage ? (rawType & 0x3FFF) : (rawType & 0x7FFF);
        const std::uint16_t plain = type & 0x3FFF;
        // Keeps up to 50 different unknown types. Their records are still read whole, so the
        // stream stays in step, and apply ignores them.
        if (plain > 153) {
            auto& list = content->unrecognisedTypes;
            if (list.size() < 50 && std::find(list.begin(), list.end(), plain) == list.end()) list.push_back(plain);
        }
        // Every record is read into a buffer of its own length.
        data.resize(length);
        if (!source.data(data.data(), length)) {
            dec.res.status = DecodeStatus::Damaged;
            dec.res.error = "record " + std::to_string(plain) + " is cut short";
            return dec.res;
        }
        // Tested only after the record's data has been read, so the source stands exactly behind
        // the end record; ReadReport depends on that to find the trailer.
        if (plain == 2) break;
        if (!dec.apply(plain, data)) return dec.res;
    }
    // The first revisions kept their bands and page settings in a form whose
    // conversion is not known; such a report is refused rather than laid
    // out wrong.
    const bool oldSettings =
        h.revision < 2 || (h.revision == 2 && (h.minor < 1 || (h.minor < 2 && !(content->page.optionBits & 0x10))));
    // Revisions 0 and 1 and 2.0 are refused, 2.1 passes only with option bit 4, and 2.2 passes.
    // The test waits until the loop is done because record 17 supplies that bit.
    if (oldSettings) {
        dec.res.status = DecodeStatus::Damaged;
        dec.res.error = "band and page settings of revision " + std::to_string(h.revision) + "." +
                        std::to_string(h.minor) + " cannot be read";
        return dec.res;
    }
    // Applied after the loop so that it reaches every text, whether read before or after the
    // record that set the bits.
    if (dec.textStatusBits)
        for (auto& t : content->texts) t.layout.status |= dec.textStatusBits;
    // Comes last because it works on the complete content; it is called for every revision, the
    // current one included.
    convertOlderRevision(*content, dec.textStatusBits);
    return dec.res;
}

}  // namespace kz::doc
