// Reports saved by older revisions kept some values in another form; they
// are brought to the current form after the read.
#include "document/report_codec_internal.h"

#include <variant>

#include "platform/codepage/codepage.h"

namespace kz::doc {

namespace {

// Style bits of reports before revision 7.1 (bold 1, underline 2, italic 4)
// become the current ones (bold 1, italic 2, underline 4).
std::uint8_t convertOldFontStyle(std::uint8_t hatt) {
    return static_cast<std::uint8_t>((hatt & ~6u) | ((hatt & 2u) << 1) | ((hatt & 4u) >> 1));
}

}  // namespace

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

}  // namespace kz::doc
