#include "document/report_codec.h"

#include <algorithm>
#include <cstring>

#include "app/services/message_text.h"
#include "document/doc_strings.h"
#include "platform/codepage/codepage.h"

namespace kz::doc {

std::uint32_t fixCharacterPicture(std::uint32_t flags, std::uint32_t pic) {
    const bool character = (flags & 0x32304u) == 0;
    if (character && ((pic >> 4) & 0xFF) == 0x40) return 0x140;
    return pic;
}

bool isLongRecord(std::uint16_t type) {
    switch (type) {
    case 18: case 92: case 103: case 136: case 145: case 146: return true;
    default: return false;
    }
}

namespace {

constexpr std::uint16_t kTextBit = 0x4000;
constexpr std::uint16_t kChainBit = 0x8000;

// ---- writing ------------------------------------------------------------

class Writer {
public:
    Writer(Encoding e, EncodeResult* r) : enc(e), res(r) {}

    Encoding enc;
    EncodeResult* res;
    Bytes out;

    bool lib() const { return enc == Encoding::Library; }

    // One record's data being assembled.
    struct Rec {
        Writer& w;
        Bytes d;
        explicit Rec(Writer& writer) : w(writer) {}
        Rec& u8(std::uint64_t v) {
            if (v > 0xFF) w.res->overflow = true;
            d.push_back(static_cast<std::uint8_t>(v));
            return *this;
        }
        Rec& u16(std::uint64_t v) {
            if (v > 0xFFFF) w.res->overflow = true;
            d.push_back(static_cast<std::uint8_t>(v));
            d.push_back(static_cast<std::uint8_t>(v >> 8));
            return *this;
        }
        // A signed value the library form keeps in 16 bits (-1 as 0xFFFF).
        Rec& s16(std::int64_t v) {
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
        Rec& z(std::string_view s) {
            raw(s.data(), s.size());
            d.push_back(0);
            return *this;
        }
        Rec& p(std::string_view s) {
            if (s.size() > 255) {
                w.res->overflow = true;
                s = s.substr(0, 255);
            }
            d.push_back(static_cast<std::uint8_t>(s.size()));
            return raw(s.data(), s.size());
        }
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

    bool put(std::uint16_t type, const Bytes& d) {
        if (!res->ok) return false;
        if (d.size() > 0xFFFF) {
            res->ok = false;
            res->error = "record " + std::to_string(type & 0x3FFF) + " would be " + std::to_string(d.size()) + " bytes";
            return false;
        }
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
        if (!lib()) {
            d.push_back(0);
            type |= kTextBit;
        }
        return put(type, d);
    }

    // ---- blocks -----------------------------------------------------
    void layoutBlock(Rec& r, const LayoutBlock& l) {
        r.u16(31).u32(l.status & 0x892).u32(l.hpoints).u32(l.hinCm).i32(l.left).i32(l.width).i32(l.baseline);
        r.u8(l.font).u8(l.colorInd).u8(l.line).u8(l.hlen).u8(l.hatt);
    }
    void fieldBlock(Rec& r, const FieldBlock& f) {
        r.u16(32).u32(f.number).u32(f.flags).u32(f.flags2).u32(f.flags3).u32(f.pic).u32(f.pic2).u32(f.length);
        r.u8(f.flagByte).u8(f.decimals);
    }
    void libHeader(Rec& r, const PlacedEntry& e) {
        r.u16(e.field.number).u32(e.field.flags).u8(e.field.flagByte).u8(0).u16(e.field.pic);
        r.u8(e.layout.line).u8(e.hrow).u8(e.layout.hatt & 0x0F).u8(e.field.length).u8(e.field.decimals);
    }
    // Records 62 and 87 of the library form.
    bool libFontAndPosition(const LayoutBlock& l, std::uint8_t hrow, std::uint8_t fontSaved, const FieldBlock* f, std::uint16_t chain) {
        auto r = rec();
        const std::uint32_t status = l.status & 0x92;
        const bool extra = status & 0x80;
        r.u8(status).u8(l.font).u8(extra ? fontSaved : 0).u16(l.hpoints).u16(l.hinCm).u16(hrow);
        r.u16(extra && f ? f->flags2 : 0).u16(extra && f ? f->flags3 : 0).u16(extra && f ? f->pic2 : 0);
        if (!r.put(static_cast<std::uint16_t>(62 | chain))) return false;
        auto pos = rec();
        pos.s16(l.left).s16(l.width).s16(l.baseline).u8(l.colorInd);
        return pos.put(static_cast<std::uint16_t>(87 | chain));
    }

    // ---- items --------------------------------------------------------
    bool dataField(const DataFieldItem& f, std::uint16_t chain) {
        auto r = rec();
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
        if (text.empty()) return true;
        Bytes d(text.begin(), text.end());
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
            if (!c.parameter) return true;
            const auto& p = *c.parameter;
            auto q = rec();
            q.u8(p.options).u32(p.format).z(p.caption).z(p.instructions).z(p.errorText);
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
            r.i32(t.source).u8(t.kind).u8(t.level).u8(t.freq).i32(t.conditionKind).z(t.condition).z(t.name).z(t.comment);
            return r.put(125);
        }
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

    bool related(const RelatedTableItem& t, std::uint16_t chain) {
        if (t.partialLength) {
            auto r = rec();
            r.u16(*t.partialLength);
            if (!r.put(71)) return false;
        }
        if (t.tandemKey) {
            auto r = rec();
            r.z(*t.tandemKey);
            if (!r.put(148)) return false;
        }
        if (t.containerName && !putText(144, *t.containerName)) return false;
        auto r = rec();
        r.u8(t.table).u8(t.flags).u8(t.linkTable).u32(t.linkType & 0x3030C).inner(t.linkField).inner(t.path).inner(t.indexPath);
        if (t.tag) r.inner(*t.tag);
        r.tail(t.alias);
        return r.put(static_cast<std::uint16_t>((t.tag ? 112 : 111) | chain));
    }

    bool item(const StreamItem& s) {
        const std::uint16_t chain = lib() && s.chainMark ? kChainBit : 0;
        return std::visit(
            [&](const auto& v) -> bool {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, DataFieldItem>) return dataField(v, chain);
                else if constexpr (std::is_same_v<T, DuplicateItem>) return duplicate(v, chain);
                else if constexpr (std::is_same_v<T, CalculationItem>) return calculation(v, chain);
                else if constexpr (std::is_same_v<T, TotalItem>) return total(v, chain);
                else return related(v, s.chainMark ? kChainBit : 0);
            },
            s.item);
    }

    // ---- the whole report -------------------------------------------
    void report(const ReportContent& c) {
        {   // 1 header
            auto r = rec();
            r.u8(c.header.revision).u8(c.header.minor).u16(c.header.year).u8(c.header.month).u8(c.header.day);
            r.u8(c.header.hour).u8(c.header.minute).u8(c.header.second);
            Bytes sys(c.header.system.begin(), c.header.system.end());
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
            auto r = rec();
            r.u16(m.sendAuto).u16(m.sendBurst).i32(m.addressField).i32(m.burstField).z(m.recipients).z(m.subject).z(m.message).i32(m.burstLevel);
            r.put(150);
        }
        if (c.containerPath) {
            putText(143, *c.containerPath);
            if (c.containerMasterName) putText(144, *c.containerMasterName);
        }
        putText(c.masterInReportDir ? 30 : 52, c.masterPath);
        if (c.index.tag) putText(47, *c.index.tag);
        rec().u8(c.index.keyType).u16(c.index.keyLength).tail(c.index.path).put(3);
        // At most 256 faces get numbers (0 to 255); the reader keeps as many.
        for (std::size_t i = 0; i < c.fontFaces.size() && i < 256; ++i) put(76, Bytes(c.fontFaces[i].begin(), c.fontFaces[i].end()));
        // Scope.
        const std::uint8_t key = c.index.keyType;
        auto lowHigh = [&](bool high) {
            const auto& b32 = high ? c.scope.high32 : c.scope.low32;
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
        lowHigh(false);
        lowHigh(true);
        if (!c.alias.empty()) putText(4, c.alias);
        if (c.textFile) {
            rec().inner(c.textFile->path).tail(c.textFile->syntax).put(59);
            for (const auto& f : c.textFile->fields) dataField(f, 0);
            put(60, {});
        }
        for (const auto& s : c.items) item(s);
        // Band lines.
        {
            Bytes codes, flags;
            for (const auto& b : c.bandLines) {
                codes.push_back(b.code);
                flags.push_back(b.flags & 9);
            }
            put(10, codes);
            put(37, flags);
            for (std::size_t i = 0; i < c.bandLines.size(); ++i) {
                const auto& b = c.bandLines[i];
                if (b.condition != -1) rec().u8(i).w16(b.condition).put(lib() ? 35 : 130);
                if (b.scanTable) rec().u8(i).u8(*b.scanTable).put(51);
                if (b.heightUnit) rec().u8(i).u8(b.heightUnit).w16(b.fixedHeight).put(lib() ? 70 : 131);
            }
        }
        for (int i = 0; i < 8; ++i) rec().u8(i).w16(c.groups[i].field).u8(c.groups[i].flags).put(lib() ? 12 : 132);
        for (int i = 0; i < 8; ++i) rec().u8(i).w16(c.sorts[i].field).u8(c.sorts[i].direction).put(lib() ? 11 : 133);
        pageRecords(c);
        if (!c.paperName.empty()) {
            auto r = rec();
            r.u8(0).u8(0).u8(0).u8(0).u8(0).u8(c.paperName.size()).u8(0).t(c.paperName.substr(0, 255));
            r.put(93);
        }
        if (lib()) rec().u8(c.measurementSystem).u16(c.unitCode).put(90);
        else rec().u8(c.measurementSystem).u32(c.unitCode).put(135);
        rec().u32(c.page.firstPage).u32(c.page.lastPage).put(63);
        if (!c.queryCode.empty()) put(lib() ? 18 : 136, c.queryCode);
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
            r.u8(f.decimal).u8(f.thousands).u8(f.negCurrency).inner(f.longDate).inner(f.shortDate).inner(f.am).inner(f.pm).u8(f.timeSep);
            r.w16u(f.timePic);
            r.put(lib() ? 79 : 129);
        }
        if (c.printer) rec().inner(c.printer->device).inner(c.printer->driver).tail(c.printer->port).put(75);
        rec().u16(c.screen.x).u16(c.screen.y).u8(c.screen.designFlag).u8(c.screen.designScale).put(88);
        // Export files in the writer's order: 89, 101, 100, 119, then 145, then 142, 121, 120.
        auto exportFile = [&](std::uint16_t type) {
            for (const auto& e : c.exportFiles) {
                if (e.type != type) continue;
                auto r = rec();
                r.u8(e.exportType);
                switch (type) {
                case 89: r.u8(e.option1).u8(0); break;
                case 100: case 101: case 142: r.u8(e.option1); break;
                case 120: case 121: r.u8(e.option1).u8(e.option2).u8(e.option3).inner(e.delimiter); break;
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
            r.u16(e.stored).z(e.name).z(e.library).bytes(e.spec);
            r.put(103);
        }
        put(2, {});
    }

    void pageRecords(const ReportContent& c) {
        const auto& w = c.page.words;
        {
            auto r = rec();
            const std::uint8_t bits = static_cast<std::uint8_t>((w[17] & 3) | ((w[13] & 1) << 3) | 0x10 | (c.page.optionBits & 0x60) |
                                                                ((w[7] & 1) << 7));
            r.u8(w[9] & 0xFF).u8(bits).u8(w[15] & 0xFF).u8(w[12] & 0xFF);
            if (w[15] == 2 && !c.page.outputFile.empty()) r.inner(c.page.outputFile);
            r.put(17);
        }
        rec().u16(static_cast<std::uint32_t>(w[9])).put(49);
        rec().u8((w[10] & 1) << 1).put(31);
        rec().u8((w[16] & 3) | ((w[11] & 1) << 2) | ((w[18] & 1) << 3)).u8(0).u8(0).put(68);
        if (lib()) rec().u8(w[19]).u8(0).u8(w[24]).u8(w[25]).u16(static_cast<std::uint32_t>(w[6])).put(34);
        else rec().u8(w[19]).u8(w[24]).u32(static_cast<std::uint32_t>(w[25])).u16(static_cast<std::uint32_t>(w[6])).put(134);
        rec().u8(w[8]).u16(static_cast<std::uint32_t>(w[0])).put(40);
        rec().u16(static_cast<std::uint32_t>(w[1])).u16(static_cast<std::uint32_t>(w[2])).u16(static_cast<std::uint32_t>(w[4]))
            .u16(static_cast<std::uint32_t>(w[3])).u16(c.page.pitch).u16(static_cast<std::uint32_t>(w[20])).put(69);
        rec().u8(w[14]).u16(static_cast<std::uint32_t>(w[5])).u16(c.page.recordCopiesField).u16(static_cast<std::uint32_t>(w[22]))
            .u8(w[23]).u8(w[26]).put(48);
    }

    void textObject(const TextObject& t) {
        auto r = rec();
        if (!lib()) {
            LayoutBlock l = t.layout;
            l.hlen = static_cast<std::uint8_t>(std::min<std::size_t>(t.text.size(), 255));
            layoutBlock(r, l);
            r.u8(t.txflags).z(t.text);
            r.put(126);
            return;
        }
        r.u8(t.layout.line).u8(t.hrow).u8(t.text.size()).u8(t.layout.hatt).u8(t.txflags).t(t.text);
        if (r.put(65)) libFontAndPosition(t.layout, t.hrow, t.fontSaved, nullptr, 0);
    }

    void box(const BoxObject& b) {
        auto r = rec();
        r.w16u(b.flags & 0x142).w16(b.left).w16(b.top).u8(b.align).w16(b.height).w16(b.width);
        if (lib()) r.u16(b.borders);
        else r.u8(b.borders);
        r.u8(b.thickStyle).u8(b.shading).u8(b.borderColor).u8(b.shadeFg).u8(b.shadeBg).u8(b.line);
        r.put(lib() ? 78 : 127);
    }

    void picture(const PictureObject& p) {
        auto r = rec();
        r.w16(p.left).w16(p.top).u8(p.align).w16u(p.xinch).w16u(p.yinch);
        for (auto v : p.source) r.w16(v);
        if (lib()) r.u8(p.option);
        else r.u16(p.option);
        r.u8(p.line).u8(p.outsideLibrary).tail(p.path);
        if (p.field && !lib()) r.i32(*p.field);
        r.put(lib() ? 77 : (p.field ? 151 : 128));
    }

    void chart(const ChartObject& ch) {
        auto r = rec();
        r.u8(ch.version).u32(ch.flags & 0x402).i32(ch.left).i32(ch.top).u8(ch.align).i32(ch.width).i32(ch.height);
        for (auto v : ch.frame) r.i32(v);
        r.u8(ch.line).bytes(ch.chartData);
        r.put(146);
    }
};

// ---- reading ------------------------------------------------------------

class Cursor {
public:
    Cursor(const Bytes& d, Encoding e) : d_(d), enc_(e) {}
    bool bad = false;
    std::size_t pos = 0;

    std::size_t left() const { return pos <= d_.size() ? d_.size() - pos : 0; }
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
        auto v = u16();
        return v == 0xFFFF ? -1 : v;
    }
    std::string z() {
        std::string s;
        while (pos < d_.size() && d_[pos] != 0) s.push_back(static_cast<char>(d_[pos++]));
        if (pos < d_.size()) ++pos;   // the NUL; a text without one runs to the end
        return s;
    }
    std::string p() {
        const std::size_t n = u8();
        if (left() < n) {
            bad = true;
            pos = d_.size();
            return {};
        }
        std::string s(d_.begin() + pos, d_.begin() + pos + n);
        pos += n;
        return s;
    }
    std::string t() {
        std::string s(d_.begin() + std::min(pos, d_.size()), d_.end());
        pos = d_.size();
        return s;
    }
    Bytes rest() {
        Bytes b(d_.begin() + std::min(pos, d_.size()), d_.end());
        pos = d_.size();
        return b;
    }
    std::string inner() { return enc_ == Encoding::Library ? p() : z(); }
    std::string tail() { return enc_ == Encoding::Library ? t() : z(); }
    std::int32_t w16() { return enc_ == Encoding::Library ? s16() : i32(); }
    std::uint32_t w16u() { return enc_ == Encoding::Library ? u16() : u32(); }
    // Skips to the end of a self-sized block that began at `start`.
    void endBlock(std::size_t start, std::size_t size) {
        if (size < 2 || start + size > d_.size()) {
            bad = true;
            pos = d_.size();
            return;
        }
        pos = start + size;
    }

private:
    const Bytes& d_;
    Encoding enc_;
};

class Decoder {
public:
    Decoder(Encoding e, ReportContent* c) : enc(e), c(c) {}
    Encoding enc;
    ReportContent* c;
    DecodeResult res;

    // The entry that records 62, 87, 99 and 149 apply to.
    PlacedEntry* currentEntry = nullptr;
    CalculationItem* currentCalc = nullptr;
    TotalItem* currentTotal = nullptr;
    TextObject* currentText = nullptr;
    bool inTextFile = false;
    bool masterSeen = false;
    std::optional<std::pair<std::int32_t, std::string>> pendingCondition;
    RelatedTableItem pendingRelation;
    bool chainMark = false;
    std::uint32_t textStatusBits = 0;   // OR-ed into every text object after the read
    bool oldMeasures = true;   // page measures may still be in an old unit; cleared by record 69

    bool lib() const { return enc == Encoding::Library; }

    bool fail(const std::string& why) {
        res.code = -1;
        res.error = why;
        return false;
    }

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
    void libHeader(Cursor& r, PlacedEntry& e) {
        e.field.number = r.u16();
        e.field.flags = r.u32();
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

    template <class T>
    T& push(T item) {
        if (inTextFile) {
            if constexpr (std::is_same_v<T, DataFieldItem>) {
                c->textFile->fields.push_back(std::move(item));
                return c->textFile->fields.back();
            }
        }
        c->items.push_back(StreamItem{std::move(item), chainMark});
        return std::get<T>(c->items.back().item);
    }

    void setCurrent(PlacedEntry* e, CalculationItem* calc, TotalItem* total) {
        currentEntry = e;
        currentCalc = calc;
        currentTotal = total;
        currentText = nullptr;
    }

    bool apply(std::uint16_t type, const Bytes& data) {
        Cursor r(data, enc);
        switch (type) {
        case 98: c->description = r.z(); break;   // up to its NUL in both forms
        case 33: c->completeness = r.u8(); break;
        case 81: c->charsetAsStored = r.u8(); break;
        case 97: {
            const auto a = r.u16(), b = r.u16();
            if (r.bad) return fail("damaged record 97");
            if (a || b) {
                res.invalidType = true;
                return fail("invalid report type");
            }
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
        case 143: c->containerPath = r.tail(); break;
        case 144:
            if (!masterSeen && c->containerPath && !c->containerMasterName) c->containerMasterName = r.tail();
            else pendingRelation.containerName = r.tail();
            break;
        case 30:
        case 52:
            c->masterPath = r.tail();
            c->masterInReportDir = type == 30;
            masterSeen = true;
            break;
        case 47: c->index.tag = r.tail(); break;
        case 3:
            if (!masterSeen) {
                res.code = 4;
                res.error = "master index before the master table";
                return false;
            }
            c->index.keyType = r.u8();
            c->index.keyLength = r.u16();
            c->index.path = r.tail();
            break;
        case 76:
            if (c->fontFaces.size() < 256) c->fontFaces.emplace_back(data.begin(), data.end());
            break;
        case 152: c->scope.low32 = r.i32(); break;
        case 153: c->scope.high32 = r.i32(); break;
        case 24: c->scope.lowKey = data; break;
        case 25: c->scope.highKey = data; break;
        case 26: c->scope.lowRecord = r.u32(); break;
        case 27: c->scope.highRecord = r.u32(); break;
        case 28: c->scope.lowText = r.tail(); break;
        case 29: c->scope.highText = r.tail(); break;
        case 4: c->alias = r.tail(); break;
        case 59: {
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
            pendingRelation.tandemKey.reset();   // reading it clears a pending Tandem request
            break;
        case 148: pendingRelation.tandemKey = r.z(); break;
        case 8: case 46: case 111: case 112: {
            RelatedTableItem t = std::move(pendingRelation);
            pendingRelation = RelatedTableItem{};
            t.table = r.u8();
            t.flags = r.u8();
            t.linkTable = r.u8();
            t.linkType = (type == 8 || type == 46) ? r.u16() : r.u32();
            t.linkField = r.inner();
            t.path = r.inner();
            t.indexPath = r.inner();
            if (type == 112 || type == 46) t.tag = r.inner();
            t.alias = r.tail();
            if (r.bad) return fail("damaged related-table record");
            push(std::move(t));
            setCurrent(nullptr, nullptr, nullptr);
            return true;
        }
        case 122: case 113: {
            DataFieldItem f;
            if (type == 122) {
                storageEntry(r, f.entry);
                f.name = r.z();
            } else {
                libHeader(r, f.entry);
                f.name = r.t();
            }
            if (r.bad) return fail("damaged field record");
            auto& it = push(std::move(f));
            setCurrent(&it.entry, nullptr, nullptr);
            return true;
        }
        case 123: case 116: {
            DuplicateItem f;
            if (type == 123) {
                storageEntry(r, f.entry);
                f.source = r.i32();
            } else {
                libHeader(r, f.entry);
                f.source = r.s16();
            }
            if (r.bad) return fail("damaged duplicate record");
            auto& it = push(std::move(f));
            setCurrent(&it.entry, nullptr, nullptr);
            return true;
        }
        case 124: case 109: {
            CalculationItem f;
            if (type == 124) {
                storageEntry(r, f.entry);
                f.table = r.u8();
                f.name = r.z();
                f.comment = r.z();
                f.expression = r.z();
            } else {
                libHeader(r, f.entry);
                f.table = r.u8();
                f.name = r.p();
                f.expression = r.t();
            }
            if (r.bad) return fail("damaged calculation record");
            auto& it = push(std::move(f));
            setCurrent(&it.entry, &it, nullptr);
            return true;
        }
        case 149: {
            if (!currentCalc) return fail("parameter record without its calculation");
            ParameterData p;
            p.options = r.u8();
            p.format = r.u32();
            p.caption = r.z();
            p.instructions = r.z();
            p.errorText = r.z();
            if (r.left() > 0) p.validation = r.z();
            if (r.bad) return fail("damaged parameter record");
            currentCalc->parameter = std::move(p);
            return true;
        }
        case 99:
            if (currentCalc) currentCalc->comment = r.z();
            else if (currentTotal) currentTotal->comment = r.z();
            return true;
        case 117: case 95: {
            const std::int32_t kind = type == 117 ? r.i32() : r.u16();
            std::string text = type == 117 ? r.p() : r.t();
            if (r.bad) return fail("damaged total condition");
            pendingCondition = std::make_pair(kind, std::move(text));
            return true;
        }
        case 125: case 110: {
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
                libHeader(r, t.entry);
                t.source = r.s16();
                t.kind = r.u8();
                t.level = r.u8();
                t.freq = r.u8();
                t.name = r.t();
                if (pendingCondition) {
                    t.conditionKind = pendingCondition->first;
                    t.condition = pendingCondition->second;
                }
            }
            pendingCondition.reset();
            if (r.bad) return fail("damaged total record");
            auto& it = push(std::move(t));
            setCurrent(&it.entry, nullptr, &it);
            return true;
        }
        case 62: {
            const std::uint8_t status = r.u8();
            const std::uint8_t font = r.u8();
            const std::uint8_t saved = r.u8();
            const std::uint16_t hp = r.u16(), hc = r.u16(), hrow = r.u16();
            const std::uint16_t f2 = r.u16(), f3 = r.u16(), p2 = r.u16();
            if (r.bad) return fail("damaged font record");
            LayoutBlock* l = currentEntry ? &currentEntry->layout : currentText ? &currentText->layout : nullptr;
            if (!l) return true;
            l->status = status;
            l->font = font;
            l->hpoints = hp;
            l->hinCm = hc;
            if (currentEntry) {
                currentEntry->fontSaved = saved;
                currentEntry->hrow = static_cast<std::uint8_t>(hrow);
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
            c->bandLines.clear();
            for (std::size_t i = 0; i < data.size() && i < 256; ++i) {
                if (data[i] == 255) break;
                BandLineRecord b;
                b.code = data[i];
                c->bandLines.push_back(b);
            }
            break;
        case 37:
            for (std::size_t i = 0; i < data.size() && i < c->bandLines.size(); ++i) c->bandLines[i].flags = data[i] & 9;
            break;
        case 130: case 35: {
            const auto line = r.u8();
            const auto field = type == 130 ? r.i32() : r.s16();
            if (r.bad) return fail("damaged line condition");
            if (line < c->bandLines.size()) c->bandLines[line].condition = field;
            break;
        }
        case 51: {
            const auto line = r.u8();
            const auto table = r.u8();
            if (!r.bad && line < c->bandLines.size()) c->bandLines[line].scanTable = table;
            break;
        }
        case 131: case 70: case 67: {
            const auto line = r.u8();
            const auto unit = r.u8();
            std::int32_t h = type == 131 ? r.i32() : r.u16();
            if (r.bad) return fail("damaged line height");
            if (type == 67 && (unit == 2 || unit == 3)) h *= 10;
            if (line < c->bandLines.size()) {
                c->bandLines[line].heightUnit = unit;
                c->bandLines[line].fixedHeight = h;
            }
            break;
        }
        case 132: case 12: {
            const auto level = r.u8();
            const auto field = type == 132 ? r.i32() : r.s16();
            const auto flags = r.u8();
            if (r.bad) return fail("damaged group record");
            if (level < 8) c->groups[level] = GroupOrder{field, flags};
            break;
        }
        case 133: case 11: {
            const auto pos = r.u8();
            const auto field = type == 133 ? r.i32() : r.s16();
            const auto dir = r.u8();
            if (r.bad) return fail("damaged sort record");
            if (pos < 8) c->sorts[pos] = SortOrder{field, dir};
            break;
        }
        case 17: {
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
            w[17] = bits & 3;
            w[13] = (bits >> 3) & 1;
            w[7] = (bits >> 7) & 1;
            c->page.optionBits = bits & 0x70;
            if (r.left() > 0) c->page.outputFile = r.inner();
            break;
        }
        case 49: c->page.words[9] = r.u16(); break;
        case 31: c->page.words[10] = (r.u8() >> 1) & 1; break;
        case 68: {
            const auto b = r.u8();
            c->page.words[16] = b & 3;
            c->page.words[11] = (b >> 2) & 1;
            c->page.words[18] = (b >> 3) & 1;
            break;
        }
        case 134: case 34: {
            auto& w = c->page.words;
            w[19] = r.u8();
            if (type == 34) r.u8();
            w[24] = r.u8();
            std::int32_t v = type == 134 ? static_cast<std::int32_t>(r.u32()) : r.u8();
            w[25] = (v >= 1 && v <= 15) ? v : 1;
            w[6] = r.u16();
            break;
        }
        case 40:
            c->page.words[8] = r.u8();
            c->page.words[0] = r.u16();
            break;
        case 69: case 41: {
            if (type == 69) oldMeasures = false;
            auto& w = c->page.words;
            w[1] = r.u16();
            w[2] = r.u16();
            w[4] = r.u16();
            w[3] = r.u16();
            if (type == 41 && data.size() < 9) {
                c->page.pitch = 10;
            } else {
                const auto pitch = r.u16();
                c->page.pitch = pitch == 0 ? 10 : pitch;
            }
            if (type == 69 || data.size() > 10) w[20] = r.u16();
            break;
        }
        case 48: {
            auto& w = c->page.words;
            w[14] = r.u8();
            w[5] = r.u16();
            c->page.recordCopiesField = r.u16();
            const auto copies = r.u16();
            w[22] = copies == 0 ? 1 : copies;
            w[23] = r.u8();
            const auto cols = r.u8();
            w[26] = cols == 0 ? 1 : cols;
            break;
        }
        case 63: case 102:
            c->page.firstPage = r.u32();
            c->page.lastPage = r.u32();
            break;
        case 13: {
            c->page.firstPage = r.u16();
            const auto last = r.u16();
            c->page.lastPage = last == 9999 ? 999999999u : last;
            break;
        }
        case 93: {
            for (int i = 0; i < 5; ++i) r.u8();
            const std::size_t n = r.u8();
            r.u8();
            if (r.bad || r.left() < n) return fail("damaged paper record");
            c->paperName = std::string(data.begin() + r.pos, data.begin() + r.pos + n);
            // A user-defined paper is not kept: the paper is chosen by its dimensions.
            if (c->paperName == kz::messageText(kStrUserDefinedPaper)) c->paperName.clear();
            break;
        }
        case 135: case 90:
            c->measurementSystem = r.u8();
            c->unitCode = type == 135 ? r.u32() : r.u16();
            break;
        case 136: case 18: c->queryCode = data; break;
        case 126: case 65: case 19: {
            TextObject t;
            if (type == 126) {
                layoutBlock(r, t.layout);
                t.txflags = r.u8();
                t.text = r.z();
            } else {
                t.layout.line = r.u8();
                t.hrow = r.u8();
                t.layout.hlen = r.u8();
                t.layout.hatt = r.u8();
                t.txflags = type == 65 ? r.u8() : 0x10;
                t.text = r.t();
            }
            if (r.bad) return fail("damaged text object");
            c->texts.push_back(std::move(t));
            setCurrent(nullptr, nullptr, nullptr);
            currentText = &c->texts.back();
            return true;
        }
        case 127: case 78: {
            BoxObject b;
            b.flags = r.w16u();
            b.left = r.w16();
            b.top = r.w16();
            b.align = r.u8();
            b.height = r.w16();
            b.width = r.w16();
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
        case 128: case 151: case 77: {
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
            if (type == 151) p.field = r.i32();
            if (r.bad) return fail("damaged picture record");
            c->pictures.push_back(std::move(p));
            break;
        }
        case 146: {
            ChartObject ch;
            ch.version = r.u8();
            if (ch.version > 6) return fail("chart of a newer format");
            ch.flags = r.u32();
            ch.left = r.i32();
            ch.top = r.i32();
            ch.align = r.u8();
            ch.width = r.i32();
            ch.height = r.i32();
            for (auto& v : ch.frame) v = r.i32();
            ch.line = r.u8();
            if (r.bad) return fail("damaged chart record");
            ch.chartData = r.rest();
            c->charts.push_back(std::move(ch));
            break;
        }
        case 21:
            c->currencyBefore = r.u8();
            c->currency = r.tail();
            break;
        case 22: c->trueText = r.tail(); break;
        case 23: c->falseText = r.tail(); break;
        case 129: case 79: {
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
            c->screen.designFlag = r.left() ? r.u8() : 0;
            c->screen.designScale = r.left() ? r.u8() : 0;
            break;
        case 89: case 100: case 101: case 119: case 142: case 120: case 121: {
            ExportFile e;
            e.type = type;
            e.exportType = r.u8();
            switch (type) {
            case 89:
                e.option1 = r.u8();
                if (c->header.revision >= 8) r.u8();
                break;
            case 100: case 101: case 142: e.option1 = r.u8(); break;
            case 120: case 121:
                e.option1 = r.u8();
                e.option2 = r.u8();
                e.option3 = r.u8();
                e.delimiter = r.inner();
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
            e.spec = r.rest();
            if (r.bad) return fail("damaged export entry");
            c->exportEntries.push_back(std::move(e));
            break;
        }
        // Byte-sized page settings of the oldest files.
        case 14:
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
            if (b & 8) textStatusBits |= 2;   // every text object gets status bit 2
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
            if (data.size() < 3) {
                // The short form names the measurement system the page
                // measures were saved in and the unit code.
                c->measurementSystem = r.u8();
                c->unitCode = r.u8();
                if (r.bad) return fail("damaged old measures");
            } else if (oldMeasures) {
                // The long form says per page measure in which unit it was
                // kept; which byte belongs to which measure is not known, so
                // the report is refused rather than laid out wrong.
                return fail("page measures of an old revision (record 39) cannot be read");
            }
            break;
        // The oldest field, duplicate, calculation and total records carry a
        // 13-byte header whose layout is not known; refused rather than
        // matched to the wrong fields.
        case 9: case 5: case 6: case 61: case 7:
            return fail("fields of an old revision (record " + std::to_string(type) + ") cannot be read");
        case 106: c->characterGrid = true; break;
        default: break;   // retired, SQL-edition or unknown: read and ignored
        }
        if (r.bad) return fail("record " + std::to_string(type) + " is shorter than its contents");
        return true;
    }
};

// Style bits of reports before revision 7.1 (bold 1, underline 2, italic 4)
// become the current ones (bold 1, italic 2, underline 4).
std::uint8_t convertOldFontStyle(std::uint8_t hatt) {
    return static_cast<std::uint8_t>((hatt & ~6u) | ((hatt & 2u) << 1) | ((hatt & 4u) >> 1));
}

// What older revisions stored in another form: names and paths in the OEM
// character set (before 7), the old style bits (before 7.1), the font number
// plus one in the attribute byte of text objects and the text status bits
// given to placed fields too (before 4).
void convertOlderRevision(ReportContent& c, std::uint32_t textStatusBits) {
    const auto& h = c.header;
    auto forEachEntry = [&](auto&& f) {
        for (auto& s : c.items)
            std::visit(
                [&](auto& v) {
                    if constexpr (!std::is_same_v<std::decay_t<decltype(v)>, RelatedTableItem>) f(v.entry);
                },
                s.item);
        if (c.textFile)
            for (auto& d : c.textFile->fields) f(d.entry);
    };
    if (h.revision < 4) {
        for (auto& t : c.texts) {
            const int font = t.layout.hatt >> 3;
            if (font > 0) t.layout.font = static_cast<std::uint8_t>(font - 1);
            t.layout.hatt &= 7;
        }
        if (textStatusBits) forEachEntry([&](PlacedEntry& e) { e.layout.status |= textStatusBits; });
    }
    if (h.revision < 7 || (h.revision == 7 && h.minor < 1)) {
        for (auto& t : c.texts) t.layout.hatt = convertOldFontStyle(t.layout.hatt);
        forEachEntry([](PlacedEntry& e) { e.layout.hatt = convertOldFontStyle(e.layout.hatt); });
    }
    if (h.revision < 7) {
        const int oem = kz::codepage::defaultOemCodePage();
        auto conv = [&](std::string& text) { text = kz::codepage::oemToAnsi(oem, text); };
        conv(c.masterPath);
        conv(c.alias);
        conv(c.index.path);
        if (c.index.tag) conv(*c.index.tag);
        if (c.textFile) {
            conv(c.textFile->path);
            for (auto& d : c.textFile->fields) conv(d.name);
        }
        for (auto& s : c.items) {
            if (auto* d = std::get_if<DataFieldItem>(&s.item)) conv(d->name);
            if (auto* r = std::get_if<RelatedTableItem>(&s.item)) {
                conv(r->linkField);
                conv(r->path);
                if (r->indexPath.empty() || static_cast<unsigned char>(r->indexPath[0]) != 0xFF) conv(r->indexPath);
                if (r->tag) conv(*r->tag);
                conv(r->alias);
            }
        }
    }
}

}  // namespace

Bytes encodeReport(const ReportContent& content, Encoding enc, EncodeResult* result) {
    EncodeResult local;
    EncodeResult* res = result ? result : &local;
    *res = EncodeResult{};
    Writer w(enc, res);
    w.report(content);
    if (!res->ok) return {};
    return std::move(w.out);
}

bool MemoryRecordSource::header(std::uint16_t* type, std::uint16_t* length) {
    if (n_ - pos_ < 4) return false;
    *type = static_cast<std::uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
    *length = static_cast<std::uint16_t>(p_[pos_ + 2] | (p_[pos_ + 3] << 8));
    pos_ += 4;
    return true;
}

bool MemoryRecordSource::data(std::uint8_t* dest, std::size_t n) {
    if (n_ - pos_ < n) return false;
    if (n) std::memcpy(dest, p_ + pos_, n);
    pos_ += n;
    return true;
}

DecodeResult decodeReport(RecordSource& source, Encoding enc, ReportContent* content) {
    *content = ReportContent{};
    content->fontFaces.clear();
    Decoder dec(enc, content);
    Bytes data;
    std::uint16_t rawType = 0, length = 0;

    // The first record must be the header of a revision this reader knows.
    if (!source.header(&rawType, &length)) {
        dec.res.code = 4;
        dec.res.error = "empty record stream";
        return dec.res;
    }
    if ((rawType & 0x3FFF) != 1 || length < 9) {
        dec.res.code = 4;
        dec.res.error = "the first record is not a report header";
        return dec.res;
    }
    data.resize(length);
    if (!source.data(data.data(), length)) {
        dec.res.code = -1;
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
    if (h.revision > 8) {
        dec.res.code = 4;
        dec.res.error = "report of a newer revision";
        return dec.res;
    }
    if (h.revision < 7) content->characterGrid = true;

    for (;;) {
        if (!source.header(&rawType, &length)) {
            dec.res.code = -1;
            dec.res.error = "the record stream ends before its end record";
            return dec.res;
        }
        dec.chainMark = (rawType & kChainBit) != 0;
        const std::uint16_t type = enc == Encoding::Storage ? (rawType & 0x3FFF) : (rawType & 0x7FFF);
        const std::uint16_t plain = type & 0x3FFF;
        if (plain > 153) {
            auto& list = content->unrecognisedTypes;
            if (list.size() < 50 && std::find(list.begin(), list.end(), plain) == list.end()) list.push_back(plain);
        }
        // Every record is read into a buffer of its own length.
        data.resize(length);
        if (!source.data(data.data(), length)) {
            dec.res.code = -1;
            dec.res.error = "record " + std::to_string(plain) + " is cut short";
            return dec.res;
        }
        if (plain == 2) break;
        if (!dec.apply(plain, data)) return dec.res;
    }
    // The first revisions kept their bands and page settings in a form whose
    // conversion is not known; such a report is refused rather than laid
    // out wrong.
    const bool oldSettings = h.revision < 2 ||
                             (h.revision == 2 && (h.minor < 1 || (h.minor < 2 && !(content->page.optionBits & 0x10))));
    if (oldSettings) {
        dec.res.code = -1;
        dec.res.error = "band and page settings of revision " + std::to_string(h.revision) + "." +
                        std::to_string(h.minor) + " cannot be read";
        return dec.res;
    }
    if (dec.textStatusBits)
        for (auto& t : content->texts) t.layout.status |= dec.textStatusBits;
    convertOlderRevision(*content, dec.textStatusBits);
    return dec.res;
}

}  // namespace kz::doc
