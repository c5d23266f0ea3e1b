// Writing a report's records: ReportContent to the record stream in the
// storage or the library form.
#include "document/report_codec.h"

#include <algorithm>

#include "document/report_codec_internal.h"
#include "model/query_code.h"

namespace kz::doc {

namespace {

// Builds the record stream for one ReportContent. report() fixes the record order, Rec assembles
// one record's data, and put() frames it and appends it to out. lib() picks the form: field
// widths, text endings, record numbers and whether a placed object takes one record or several. A
// value too wide for its place sets overflow and writing goes on; a record too long clears ok and
// ends all output.
class Writer {
public:
    Writer(Encoding e, EncodeResult* r) : enc(e), res(r) {}

    Encoding enc;
    // Borrowed from the caller and written through without a null check; encodeReport passes a
    // real object even when its own caller gave none.
    EncodeResult* res;
    Bytes out;

    bool lib() const { return enc == Encoding::Library; }

    // One record's data being assembled.
    struct Rec {
        // A reference back to the writer, so a Rec must not outlive it. The primitives below
        // return the Rec itself, which lets a record be built and put in one expression on a
        // temporary.
        Writer& w;
        Bytes d;
        explicit Rec(Writer& writer) : w(writer) {}
        Rec& u8(std::uint64_t v) {
            // The parameter is 64 bits wide so that the loss is seen before the cut: 300 is stored
            // as 44 and flagged, and a negative int, sign-extended to a huge value, is flagged
            // too.
            if (v > 0xFF) w.res->overflow = true;
            d.push_back(static_cast<std::uint8_t>(v));
            return *this;
        }
        Rec& u16(std::uint64_t v) {
            if (v > 0xFFFF) w.res->overflow = true;
            // Low byte first, whatever the machine's own order: 0x1234 is stored as 34 12.
            d.push_back(static_cast<std::uint8_t>(v));
            d.push_back(static_cast<std::uint8_t>(v >> 8));
            return *this;
        }
        // A signed value the library form keeps in 16 bits (-1 as 0xFFFF).
        Rec& s16(std::int64_t v) {
            // The check has to be made here, because the cast on the next line always yields
            // something u16 accepts: -5 would become 0xFFFB without a flag.
            if (v < -1 || v > 0xFFFF) w.res->overflow = true;
            return u16(static_cast<std::uint16_t>(v) & 0xFFFF);
        }
        Rec& u32(std::uint32_t v) {
            for (int i = 0; i < 4; ++i) d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
            return *this;
        }
        Rec& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
        Rec& raw(const void* p, std::size_t n) {
            auto* b = static_cast<const std::uint8_t*>(p);
            d.insert(d.end(), b, b + n);
            return *this;
        }
        Rec& bytes(const Bytes& b) { return raw(b.data(), b.size()); }
        // No length is checked here; the record limit in put() is the only bound.
        Rec& z(std::string_view s) {
            raw(s.data(), s.size());
            d.push_back(0);
            return *this;
        }
        Rec& p(std::string_view s) {
            // The text is cut together with its length byte, so the count still matches the bytes
            // that follow and the later fields of the record stay in place.
            if (s.size() > 255) {
                w.res->overflow = true;
                s = s.substr(0, 255);
            }
            d.push_back(static_cast<std::uint8_t>(s.size()));
            return raw(s.data(), s.size());
        }
        // Neither length nor terminator is stored, so the text can be found again only when it is
        // the last thing in the record or a length was written before it.
        Rec& t(std::string_view s) { return raw(s.data(), s.size()); }
        // A text inside a record: storage Z, library P.
        Rec& inner(std::string_view s) { return w.lib() ? p(s) : z(s); }
        // A text ending a record: storage Z, library the remaining bytes.
        Rec& tail(std::string_view s) { return w.lib() ? t(s) : z(s); }
        // A value the library form keeps in 16 bits and the storage form in 32.
        Rec& w16(std::int64_t v) { return w.lib() ? s16(v) : i32(static_cast<std::int32_t>(v)); }
        Rec& w16u(std::uint32_t v) { return w.lib() ? u16(v) : u32(v); }
        bool put(std::uint16_t type) { return w.put(type, d); }
    };

    Rec rec() { return Rec(*this); }

    // The query: the library form keeps field numbers in 16 bits; a query
    // on a field beyond them cannot be kept there (an overflow, never a cut
    // number). Code that does not convert is left out.
    void queryRecord(const Bytes& code) {
        // The content holds the query code in the storage layout already, so this form takes it
        // unchanged.
        if (!lib()) {
            put(136, code);
            return;
        }
        Bytes narrow;
        const kz::QueryConvertError e = kz::ConvertQueryCode(code, kz::QueryForm::Memory, narrow);
        // Both kinds of failure leave record 18 out, but only a field number that is too high is
        // reported to the caller. Any other conversion error drops the query without a mark in the
        // result.
        if (e == kz::QueryConvertError::FieldTooHigh) res->overflow = true;
        if (e == kz::QueryConvertError::None) put(18, narrow);
    }

    bool put(std::uint16_t type, const Bytes& d) {
        // After the first failure each later put() does nothing. That is why report() can ignore
        // the results of its calls and the first error text is kept.
        if (!res->ok) return false;
        // The frame has two bytes for the length, so 65535 data bytes are the most one record can
        // hold. Nothing of a longer record is appended.
        if (d.size() > 0xFFFF) {
            res->ok = false;
            // The mask drops the two top bits, where marks are carried, so the message names the
            // plain record number: 113 with bit 15 set is 32881 and is still reported as 113.
            res->error = "record " + std::to_string(type & 0x3FFF) + " would be " + std::to_string(d.size()) + " bytes";
            return false;
        }
        // Each record is framed by four bytes, type then data length, both low byte first. An
        // empty record 60 is therefore 3C 00 00 00.
        out.push_back(static_cast<std::uint8_t>(type));
        out.push_back(static_cast<std::uint8_t>(type >> 8));
        out.push_back(static_cast<std::uint8_t>(d.size()));
        out.push_back(static_cast<std::uint8_t>(d.size() >> 8));
        out.insert(out.end(), d.begin(), d.end());
        return true;
    }

    // A record that is one text.
    bool putText(std::uint16_t type, std::string_view s) {
        Bytes d(s.begin(), s.end());
        // In the storage form the text gets a zero byte and its type a mark bit; in the library
        // form the record length alone ends the text.
        if (!lib()) {
            d.push_back(0);
            type |= kTextBit;
        }
        return put(type, d);
    }

    // ---- blocks -----------------------------------------------------
    void layoutBlock(Rec& r, const LayoutBlock& l) {
        // The leading 31 equals the block's size with itself counted: 2 bytes, six values of 4 and
        // five of 1. A field added here changes that sum.
        r.u16(31).u32(l.status & 0x892).u32(l.hpoints).u32(l.hinCm).i32(l.left).i32(l.width).i32(l.baseline);
        r.u8(l.font).u8(l.colorInd).u8(l.line).u8(l.hlen).u8(l.hatt);
    }
    void fieldBlock(Rec& r, const FieldBlock& f) {
        // As in the layout block, the first number equals the size with itself included: 2 + 7 * 4
        // + 2 = 32.
        r.u16(32).u32(f.number).u32(f.flags).u32(f.flags2).u32(f.flags3).u32(f.pic).u32(f.pic2).u32(f.length);
        r.u8(f.flagByte).u8(f.decimals);
    }
    void libHeader(Rec& r, const PlacedEntry& e) {
        // The library form has less room: number, picture and length are 4 bytes each in
        // fieldBlock but 2, 2 and 1 here, so a field number of 70000 or a length of 300 sets
        // overflow. Only the low four bits of hatt are kept.
        r.u16(e.field.number).u32(e.field.flags).u8(e.field.flagByte).u8(0).u16(e.field.pic);
        r.u8(e.layout.line).u8(e.hrow).u8(e.layout.hatt & 0x0F).u8(e.field.length).u8(e.field.decimals);
    }
    // Records 62 and 87 of the library form.
    bool libFontAndPosition(const LayoutBlock& l, std::uint8_t hrow, std::uint8_t fontSaved, const FieldBlock* f,
                            std::uint16_t chain) {
        auto r = rec();
        // Bit 0x800, which layoutBlock keeps, is dropped here because the status has a single
        // byte: 0x892 is stored as 0x92.
        const std::uint32_t status = l.status & 0x92;
        // Bit 0x80 of the status says that the additional values count. Without it, or for a text
        // object, which passes no field block, zeros are written in their place, so record 62 has
        // the same length in each case.
        const bool extra = status & 0x80;
        r.u8(status).u8(l.font).u8(extra ? fontSaved : 0).u16(l.hpoints).u16(l.hinCm).u16(hrow);
        r.u16(extra && f ? f->flags2 : 0).u16(extra && f ? f->flags3 : 0).u16(extra && f ? f->pic2 : 0);
        if (!r.put(static_cast<std::uint16_t>(62 | chain))) return false;
        // Record 87 follows its 62 directly and carries the same chain mark; the two together
        // complete the object record written just before them.
        auto pos = rec();
        pos.s16(l.left).s16(l.width).s16(l.baseline).u8(l.colorInd);
        return pos.put(static_cast<std::uint16_t>(87 | chain));
    }

    // ---- items --------------------------------------------------------
    bool dataField(const DataFieldItem& f, std::uint16_t chain) {
        auto r = rec();
        // The storage form puts the whole field into one record. The library form spreads it over
        // three, 113, 62 and 87, joined by && so that a failure stops the rest.
        if (!lib()) {
            layoutBlock(r, f.entry.layout);
            fieldBlock(r, f.entry.field);
            r.z(f.name);
            return r.put(122);
        }
        libHeader(r, f.entry);
        r.t(f.name);
        return r.put(static_cast<std::uint16_t>(113 | chain)) &&
               libFontAndPosition(f.entry.layout, f.entry.hrow, f.entry.fontSaved, &f.entry.field, chain);
    }

    bool duplicate(const DuplicateItem& f, std::uint16_t chain) {
        auto r = rec();
        if (!lib()) {
            layoutBlock(r, f.entry.layout);
            fieldBlock(r, f.entry.field);
            r.i32(f.source);
            return r.put(123);
        }
        libHeader(r, f.entry);
        r.s16(f.source);
        return r.put(static_cast<std::uint16_t>(116 | chain)) &&
               libFontAndPosition(f.entry.layout, f.entry.hrow, f.entry.fontSaved, &f.entry.field, chain);
    }

    bool comment(const std::string& text, std::uint16_t chain) {
        // Without a comment there is no record 99 at all, and that counts as success so that the
        // caller's && chain holds.
        if (text.empty()) return true;
        Bytes d(text.begin(), text.end());
        // This record ends in a zero byte although it belongs to the library form, so putText,
        // which adds none there, cannot be used for it.
        d.push_back(0);
        return put(static_cast<std::uint16_t>(99 | chain), d);
    }

    bool calculation(const CalculationItem& c, std::uint16_t chain) {
        auto r = rec();
        if (!lib()) {
            layoutBlock(r, c.entry.layout);
            fieldBlock(r, c.entry.field);
            r.u8(c.table).z(c.name).z(c.comment).z(c.expression);
            if (!r.put(124)) return false;
            // Parameter data goes into a record 149 of its own, directly after the 124 it belongs
            // to. Only the storage branch writes it.
            if (!c.parameter) return true;
            const auto& p = *c.parameter;
            auto q = rec();
            q.u8(p.options).u32(p.format).z(p.caption).z(p.instructions).z(p.errorText);
            // Validation is optional and comes last: an absent one ends the record after the error
            // text, while a present but empty one adds a single zero byte, so the two stay
            // distinct.
            if (p.validation) q.z(*p.validation);
            return q.put(149);
        }
        libHeader(r, c.entry);
        r.u8(c.table).p(c.name).t(c.expression);
        return r.put(static_cast<std::uint16_t>(109 | chain)) &&
               libFontAndPosition(c.entry.layout, c.entry.hrow, c.entry.fontSaved, &c.entry.field, chain) &&
               comment(c.comment, chain);
    }

    bool total(const TotalItem& t, std::uint16_t chain) {
        auto r = rec();
        if (!lib()) {
            layoutBlock(r, t.entry.layout);
            fieldBlock(r, t.entry.field);
            r.i32(t.source)
                .u8(t.kind)
                .u8(t.level)
                .u8(t.freq)
                .i32(t.conditionKind)
                .z(t.condition)
                .z(t.name)
                .z(t.comment);
            return r.put(125);
        }
        // In the library form the condition goes ahead of its total, as a separate record 117 with
        // the same chain mark. With an empty condition text the condition kind is not stored
        // either; the storage form writes both in each case.
        if (!t.condition.empty()) {
            auto c = rec();
            c.i32(t.conditionKind).p(t.condition);
            if (!c.put(static_cast<std::uint16_t>(117 | chain))) return false;
        }
        libHeader(r, t.entry);
        r.s16(t.source).u8(t.kind).u8(t.level).u8(t.freq).t(t.name);
        return r.put(static_cast<std::uint16_t>(110 | chain)) &&
               libFontAndPosition(t.entry.layout, t.entry.hrow, t.entry.fontSaved, &t.entry.field, chain) &&
               comment(t.comment, chain);
    }

    // Records 139 and 138 (report files only), 108 and 91 or 107.
    bool sqlSource(const SqlTableSource& s) {
        if (!lib()) {
            if (!putText(139, s.driver) || !putText(138, s.attributes)) return false;
        }
        if (!rec().u8(s.quote).put(108)) return false;
        // Presence decides, not content: a database that is set but empty still gives record 107
        // rather than 91.
        if (s.database) {
            if (!rec().inner(s.dataSource).tail(*s.database).put(107)) return false;
        } else if (!putText(91, s.dataSource)) {
            return false;
        }
        return true;
    }
    // Missing options count as success, since there is simply no record to write.
    bool tableOptions(const SqlTableSource& s) { return !s.options || rec().u16(*s.options).put(105); }

    bool related(const RelatedTableItem& t, std::uint16_t chain) {
        // All the records up to the last put() describe the same table and precede its main
        // record, 111 or 112. Their order is source, options, joined fields, partial length, index
        // key and container name.
        if (t.sqlSource) {
            if (!sqlSource(*t.sqlSource) || !tableOptions(*t.sqlSource)) return false;
            if (!t.toField.empty() && !rec().u32(t.toType & 0x30304).tail(t.toField).put(114)) return false;
            for (const JoinPair& j : t.joins)
                if (!rec().u32(j.type & 0x3030C).u16(j.table).inner(j.first).tail(j.second).put(115)) return false;
        }
        if (t.partialLength) {
            auto r = rec();
            r.u16(*t.partialLength);
            if (!r.put(71)) return false;
        }
        if (t.tandemKey) {
            auto r = rec();
            // Zero-terminated in both forms, unlike the texts of the main record, which go through
            // inner() and tail().
            r.z(*t.tandemKey);
            if (!r.put(148)) return false;
        }
        if (t.containerName && !putText(144, *t.containerName)) return false;
        auto r = rec();
        r.u8(t.table)
            .u8(t.flags)
            .u8(t.linkTable)
            .u32(t.linkType & 0x3030C)
            .inner(t.linkField)
            .inner(t.path)
            .inner(t.indexPath);
        // The tag stands between the index path and the alias, so its presence must show in the
        // record type: 112 with a tag, 111 without. Changing one place without the other would
        // shift the alias.
        if (t.tag) r.inner(*t.tag);
        r.tail(t.alias);
        return r.put(static_cast<std::uint16_t>((t.tag ? 112 : 111) | chain));
    }

    bool item(const StreamItem& s) {
        // Fields, duplicates, calculations and totals are marked in the library form only, so
        // their chain is zero in the storage form. The last branch below passes a related table
        // its mark in both forms.
        const std::uint16_t chain = lib() && s.chainMark ? kChainBit : 0;
        return std::visit(
            [&](const auto& v) -> bool {
                using T = std::decay_t<decltype(v)>;
                // The final else takes whatever type is not named, at present only
                // RelatedTableItem. A new alternative of DataItem needs its own branch before it.
                if constexpr (std::is_same_v<T, DataFieldItem>)
                    return dataField(v, chain);
                else if constexpr (std::is_same_v<T, DuplicateItem>)
                    return duplicate(v, chain);
                else if constexpr (std::is_same_v<T, CalculationItem>)
                    return calculation(v, chain);
                else if constexpr (std::is_same_v<T, TotalItem>)
                    return total(v, chain);
                else
                    return related(v, s.chainMark ? kChainBit : 0);
            },
            s.item);
    }

    // ---- the whole report -------------------------------------------
    void report(const ReportContent& c) {
        {  // 1 header
            auto r = rec();
            r.u8(c.header.revision).u8(c.header.minor).u16(c.header.year).u8(c.header.month).u8(c.header.day);
            r.u8(c.header.hour).u8(c.header.minute).u8(c.header.second);
            Bytes sys(c.header.system.begin(), c.header.system.end());
            // The system name fills exactly 8 bytes: shorter names are padded with zeros, longer
            // ones cut, and the last byte is forced to zero. "Windows" with its 7 characters just
            // fits.
            sys.resize(8, 0);
            sys[7] = 0;
            r.bytes(sys);
            r.put(1);
        }
        if (!c.description.empty()) putText(98, c.description);
        rec().u8(c.completeness).put(33);
        rec().u8(c.charsetAsStored).put(81);
        rec().u16(0).u16(0).u32(c.spaceDot).put(97);
        {
            const auto& m = c.mail;
            // The mail record has the same layout in both forms: zero-terminated texts and 32-bit
            // numbers.
            auto r = rec();
            r.u16(m.sendAuto)
                .u16(m.sendBurst)
                .i32(m.addressField)
                .i32(m.burstField)
                .z(m.recipients)
                .z(m.subject)
                .z(m.message)
                .i32(m.burstLevel);
            r.put(150);
        }
        if (c.sqlEdition) {
            // The SQL edition describes its data by data source and
            // statement: no container, index or scope records.
            if (c.masterSource) sqlSource(*c.masterSource);
            rec().u16(c.sqlOptions).put(118);
            if (c.masterSource) tableOptions(*c.masterSource);
            if (c.userSql) putText(86, *c.userSql);
            if (c.databaseName) putText(104, *c.databaseName);
            // The record number itself tells how the path is kept: 30 for a master in the report's
            // directory, 52 for one elsewhere. The path carries no other flag.
            putText(c.masterInReportDir ? 30 : 52, c.masterPath);
        } else {
            if (c.containerPath) {
                putText(143, *c.containerPath);
                if (c.containerMasterName) putText(144, *c.containerMasterName);
            }
            putText(c.masterInReportDir ? 30 : 52, c.masterPath);
            // The tag precedes the index record 3 it belongs to, and is left out when the index
            // has none.
            if (c.index.tag) putText(47, *c.index.tag);
            rec().u8(c.index.keyType).u16(c.index.keyLength).tail(c.index.path).put(3);
        }
        // At most 256 faces get numbers (0 to 255); the reader keeps as many.
        for (std::size_t i = 0; i < c.fontFaces.size() && i < 256; ++i)
            put(76, Bytes(c.fontFaces[i].begin(), c.fontFaces[i].end()));
        // Scope.
        const std::uint8_t key = c.index.keyType;
        // Writes one end of the scope. The key type picks the form: A, C and D store raw key
        // bytes, N stores text, and the rest, including the default 0, store a record number. With
        // key type 0 and the default bounds this gives record 26 with 1 and record 27 with
        // 2147483647.
        auto lowHigh = [&](bool high) {
            const auto& b32 = high ? c.scope.high32 : c.scope.low32;
            // The 32-bit bound, when there is one, goes ahead of the ordinary bound for the same
            // end.
            if (b32) rec().i32(*b32).put(high ? 153 : 152);
            auto r = rec();
            if (key == 'A' || key == 'C' || key == 'D') {
                r.bytes(high ? c.scope.highKey : c.scope.lowKey);
                r.put(high ? 25 : 24);
            } else if (key == 'N') {
                r.tail(high ? c.scope.highText : c.scope.lowText);
                r.put(high ? 29 : 28);
            } else {
                r.u32(high ? c.scope.highRecord : c.scope.lowRecord);
                r.put(high ? 27 : 26);
            }
        };
        if (!c.sqlEdition) {
            lowHigh(false);
            lowHigh(true);
        }
        if (!c.alias.empty()) putText(4, c.alias);
        if (c.textFile) {
            // Record 59 opens the text file's description and the empty record 60 closes it. The
            // fields in between use the same records as ordinary data fields, so this bracket is
            // what sets them apart.
            rec().inner(c.textFile->path).tail(c.textFile->syntax).put(59);
            for (const auto& f : c.textFile->fields) dataField(f, 0);
            put(60, {});
        }
        for (const auto& s : c.items) item(s);
        // Band lines.
        {
            // Two parallel byte arrays, one entry per band line in the same order: byte i of
            // record 10 and byte i of record 37 describe the same line.
            Bytes codes, flags;
            for (const auto& b : c.bandLines) {
                codes.push_back(b.code);
                flags.push_back(b.flags & 9);
            }
            put(10, codes);
            put(37, flags);
            for (std::size_t i = 0; i < c.bandLines.size(); ++i) {
                const auto& b = c.bandLines[i];
                // The records in this loop name their line by its index and appear only for values
                // that differ from the default: no condition is -1, no fixed height is unit 0. The
                // index has one byte, so a line past 255 that needs such a record sets overflow.
                if (b.condition != -1) rec().u8(i).w16(b.condition).put(lib() ? 35 : 130);
                if (b.scanTable) rec().u8(i).u8(*b.scanTable).put(51);
                if (b.heightUnit) rec().u8(i).u8(b.heightUnit).w16(b.fixedHeight).put(lib() ? 70 : 131);
            }
        }
        // All eight levels are written, used or not. An unused one holds field -1, stored as FF FF
        // in the library form and FF FF FF FF in the storage form.
        for (int i = 0; i < 8; ++i) rec().u8(i).w16(c.groups[i].field).u8(c.groups[i].flags).put(lib() ? 12 : 132);
        for (int i = 0; i < 8; ++i) rec().u8(i).w16(c.sorts[i].field).u8(c.sorts[i].direction).put(lib() ? 11 : 133);
        pageRecords(c);
        if (!c.paperName.empty()) {
            auto r = rec();
            r.u8(0).u8(0).u8(0).u8(0).u8(0).u8(c.paperName.size()).u8(0).t(c.paperName.substr(0, 255));
            r.put(93);
        }
        if (lib())
            rec().u8(c.measurementSystem).u16(c.unitCode).put(90);
        else
            rec().u8(c.measurementSystem).u32(c.unitCode).put(135);
        rec().u32(c.page.firstPage).u32(c.page.lastPage).put(63);
        // An empty query gives no record.
        if (!c.queryCode.empty()) queryRecord(c.queryCode);
        for (const auto& t : c.texts) textObject(t);
        for (const auto& b : c.boxes) box(b);
        for (const auto& p : c.pictures) picture(p);
        for (const auto& ch : c.charts) chart(ch);
        rec().u8(c.currencyBefore).tail(c.currency).put(21);
        putText(22, c.trueText);
        putText(23, c.falseText);
        {
            const auto& f = c.formats;
            auto r = rec();
            r.u8(f.decimal)
                .u8(f.thousands)
                .u8(f.negCurrency)
                .inner(f.longDate)
                .inner(f.shortDate)
                .inner(f.am)
                .inner(f.pm)
                .u8(f.timeSep);
            // The time picture has 16 bits in the library form and 32 in the storage form, so a
            // larger value sets overflow only in the first.
            r.w16u(f.timePic);
            r.put(lib() ? 79 : 129);
        }
        if (c.printer) rec().inner(c.printer->device).inner(c.printer->driver).tail(c.printer->port).put(75);
        rec().u16(c.screen.x).u16(c.screen.y).u8(c.screen.designFlag).u8(c.screen.designScale).put(88);
        // Export files in the writer's order: 89, 101, 100, 119, then 145, then 142, 121, 120.
        auto exportFile = [&](std::uint16_t type) {
            // Goes through the whole list for one type, so the order of the calls decides the
            // order of types, while files of the same type keep their order in the list. A file
            // whose type is in neither call list is not written.
            for (const auto& e : c.exportFiles) {
                if (e.type != type) continue;
                auto r = rec();
                r.u8(e.exportType);
                // The type decides how many option bytes stand between the export type and the
                // file name; 119 has none.
                switch (type) {
                case 89: r.u8(e.option1).u8(0); break;
                case 100:
                case 101:
                case 142: r.u8(e.option1); break;
                case 120:
                case 121: r.u8(e.option1).u8(e.option2).u8(e.option3).inner(e.delimiter); break;
                default: break;
                }
                r.tail(e.fileName);
                r.put(type);
            }
        };
        for (std::uint16_t t : {89, 101, 100, 119}) exportFile(t);
        if (c.htmlOptions) put(145, *c.htmlOptions);
        for (std::uint16_t t : {142, 121, 120}) exportFile(t);
        for (const auto& e : c.exportEntries) {
            auto r = rec();
            // The spec has no length of its own: it runs from the end of the library name to the
            // end of the record, so it must stay last.
            r.u16(e.stored).z(e.name).z(e.library).bytes(e.spec);
            r.put(103);
        }
        // The empty record 2 is the last one of the stream; anything new has to be put before it.
        put(2, {});
    }

    void pageRecords(const ReportContent& c) {
        const auto& w = c.page.words;
        {
            auto r = rec();
            // Packs several settings into one byte: word 17 in bits 0 and 1, word 13 in bit 3, a
            // fixed bit 4, bits 5 and 6 from optionBits, word 7 in bit 7. With word 17 at 2, word
            // 13 at 1, word 7 at 0 and the default optionBits this gives 2 + 8 + 16 = 0x1A.
            const std::uint8_t bits = static_cast<std::uint8_t>((w[17] & 3) | ((w[13] & 1) << 3) | 0x10 |
                                                                (c.page.optionBits & 0x60) | ((w[7] & 1) << 7));
            // The masks cut to the low byte without setting overflow. For word 9 nothing is lost,
            // as record 49 below keeps 16 bits of it: 300 is 44 here and 300 there.
            r.u8(w[9] & 0xFF).u8(bits).u8(w[15] & 0xFF).u8(w[12] & 0xFF);
            if (w[15] == 2 && !c.page.outputFile.empty()) r.inner(c.page.outputFile);
            r.put(17);
        }
        // The cast turns a negative word into a number far above 0xFFFF, so it is flagged as
        // overflow rather than stored as if valid.
        rec().u16(static_cast<std::uint32_t>(w[9])).put(49);
        rec().u8((w[10] & 1) << 1).put(31);
        // Three words share the first byte: word 16 in bits 0 and 1, word 11 in bit 2, word 18 in
        // bit 3. With each of them 1 the byte is 1 + 4 + 8 = 13.
        rec().u8((w[16] & 3) | ((w[11] & 1) << 2) | ((w[18] & 1) << 3)).u8(0).u8(0).put(68);
        // The two forms differ in more than width: the library form has a zero byte after word 19
        // and one byte for word 25, the storage form no such byte and four for word 25.
        if (lib())
            rec().u8(w[19]).u8(0).u8(w[24]).u8(w[25]).u16(static_cast<std::uint32_t>(w[6])).put(34);
        else
            rec()
                .u8(w[19])
                .u8(w[24])
                .u32(static_cast<std::uint32_t>(w[25]))
                .u16(static_cast<std::uint32_t>(w[6]))
                .put(134);
        rec().u8(w[8]).u16(static_cast<std::uint32_t>(w[0])).put(40);
        // Word 4 is stored before word 3. The order is part of the record's layout and must not be
        // put into sequence.
        rec()
            .u16(static_cast<std::uint32_t>(w[1]))
            .u16(static_cast<std::uint32_t>(w[2]))
            .u16(static_cast<std::uint32_t>(w[4]))
            .u16(static_cast<std::uint32_t>(w[3]))
            .u16(c.page.pitch)
            .u16(static_cast<std::uint32_t>(w[20]))
            .put(69);
        rec()
            .u8(w[14])
            .u16(static_cast<std::uint32_t>(w[5]))
            .u16(c.page.recordCopiesField)
            .u16(static_cast<std::uint32_t>(w[22]))
            .u8(w[23])
            .u8(w[26])
            .put(48);
    }

    void textObject(const TextObject& t) {
        auto r = rec();
        if (!lib()) {
            // Works on a copy because the content is const and hlen is replaced by the real text
            // length. It is held at 255, so a longer text sets no overflow here; the full text
            // follows, ended by its zero byte.
            LayoutBlock l = t.layout;
            l.hlen = static_cast<std::uint8_t>(std::min<std::size_t>(t.text.size(), 255));
            layoutBlock(r, l);
            r.u8(t.txflags).z(t.text);
            r.put(126);
            return;
        }
        // Here the length byte is not held at 255, so a longer text sets overflow, unlike in the
        // storage form.
        r.u8(t.layout.line).u8(t.hrow).u8(t.text.size()).u8(t.layout.hatt).u8(t.txflags).t(t.text);
        // The records for font and position follow only if 65 was written. A text has no field
        // block and no chain, hence the null and the zero.
        if (r.put(65)) libFontAndPosition(t.layout, t.hrow, t.fontSaved, nullptr, 0);
    }

    void box(const BoxObject& b) {
        auto r = rec();
        r.w16u(b.flags & 0x142).w16(b.left).w16(b.top).u8(b.align).w16(b.height).w16(b.width);
        // The borders take two bytes in the library form and one in the storage form, although the
        // value itself is a byte.
        if (lib())
            r.u16(b.borders);
        else
            r.u8(b.borders);
        r.u8(b.thickStyle).u8(b.shading).u8(b.borderColor).u8(b.shadeFg).u8(b.shadeBg).u8(b.line);
        r.put(lib() ? 78 : 127);
    }

    void picture(const PictureObject& p) {
        auto r = rec();
        r.w16(p.left).w16(p.top).u8(p.align).w16u(p.xinch).w16u(p.yinch);
        for (auto v : p.source) r.w16(v);
        if (lib())
            r.u8(p.option);
        else
            r.u16(p.option);
        r.u8(p.line).u8(p.outsideLibrary).tail(p.path);
        // The field can follow the path only because the storage form ends the path with a zero
        // byte; in the library form the path runs to the end of the record. Type 151 instead of
        // 128 announces the four additional bytes.
        if (p.field && !lib()) r.i32(*p.field);
        r.put(lib() ? 77 : (p.field ? 151 : 128));
    }

    void chart(const ChartObject& ch) {
        auto r = rec();
        // The chart's own stored form is copied whole and is the same in both encodings.
        r.bytes(ch.record);
        r.put(146);
    }
};

}  // namespace

Bytes encodeReport(const ReportContent& content, Encoding enc, EncodeResult* result) {
    EncodeResult local;
    // A caller may pass no result; the local one then takes the flags, and such a caller learns of
    // a failure only from the empty return and of an overflow not at all.
    EncodeResult* res = result ? result : &local;
    *res = EncodeResult{};
    Writer w(enc, res);
    w.report(content);
    // A failed encoding returns nothing rather than the records written up to that point. An
    // overflow still returns the full stream, so the caller has to look at the flag before relying
    // on the bytes.
    if (!res->ok) return {};
    // The move is spelled out because out is a member of w; returning it plainly would copy the
    // whole stream.
    return std::move(w.out);
}

}  // namespace kz::doc
