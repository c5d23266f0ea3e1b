#include "document/old_report_fonts.h"

#include <algorithm>
#include <array>
#include <optional>

#include "document/placed_entries.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"
#include "services/work_blocks.h"

namespace kz::doc {

namespace {

using kz::codepage::equalNoCase;

constexpr std::uint32_t kStartsOwnText = 0x02;  // layout status: the object does not continue the one before
constexpr std::size_t kListLength = 81;         // a list is read to 80 characters
constexpr std::string_view kNoDriver = "None";

// The face lists of the mapping: 32 by old font number for a driver, or
// one for a report without a driver.
struct Mapping {
    std::array<std::string, 32> slots;
    bool table = false;   // a driver's 32 lists
    bool single = false;  // one list, for font 0
    const std::string* listFor(int number) const {
        if (table) return &slots[static_cast<std::size_t>(number) & 31u];
        if (single) return &slots[0];
        return nullptr;
    }
};

// The section of a driver: its name without folder and without extension.
std::string driverSection(std::string_view driver) {
    if (const auto dot = driver.find_last_of('.'); dot != std::string_view::npos) driver = driver.substr(0, dot);
    if (const auto slash = driver.find_last_of("\\/:"); slash != std::string_view::npos)
        driver = driver.substr(slash + 1);
    return std::string(driver);
}

// The first piece of the list (split at every ",", compared as it stands,
// blanks included) that names an installed face, as the machine writes it.
std::string pickMappedFace(const std::string& list, const std::vector<std::string>& installed) {
    std::size_t from = 0;
    while (from <= list.size()) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        const std::string_view piece(list.data() + from, comma - from);
        for (const std::string& face : installed)
            if (!piece.empty() && equalNoCase(face, piece)) return face;
        from = comma + 1;
    }
    return {};
}

// The mapping file as every settings file is found: a bare name (the
// program's folder holds none) is the one in the user's settings folder,
// whatever the current folder is.
std::filesystem::path mappingPath(const std::filesystem::path& file) {
    if (file.empty() || file.has_parent_path()) return file;
    return profile::profilePath(file.string());
}

// The index of a face in the report's face list, added when missing (face 0,
// the report's default, when the list is full or the face is empty).
std::uint8_t faceIndex(ReportContent& c, const std::string& face) {
    if (face.empty()) return 0;
    for (std::size_t i = 0; i < c.fontFaces.size(); ++i)
        if (equalNoCase(c.fontFaces[i], face)) return static_cast<std::uint8_t>(i);
    if (c.fontFaces.size() >= 256) return 0;
    c.fontFaces.push_back(face);
    return static_cast<std::uint8_t>(c.fontFaces.size() - 1);
}

}  // namespace

OldReportFontSource& noOldReportFontSource() {
    static OldReportFontSource none;
    return none;
}

int OldReportCharsPerInch(int storedPitch, int compressedPitch) {
    if (storedPitch == 2) return compressedPitch < 4 || compressedPitch > 30 ? 10 : compressedPitch;
    if (storedPitch == 0 || storedPitch == 10) return 10;
    return 12;
}

void ConvertOldReportFonts(ReportContent& c, std::string_view driverName, const OldReportFontSource& fonts) {
    const std::vector<std::string> installed = fonts.installedFaces();
    const bool lineDrawInstalled = std::any_of(installed.begin(), installed.end(),
                                               [](const std::string& f) { return equalNoCase(f, kLineDrawFace); });
    // The old font number: the attribute's high bits from revision 4 on;
    // before, the reader has already put it into the font byte.
    const bool fromAttribute = c.header.revision >= 4;
    auto takeNumber = [&](LayoutBlock& l) {
        if (fromAttribute) l.font = static_cast<std::uint8_t>(l.hatt >> 3);
        l.hatt &= 7;
    };
    for (auto& t : c.texts) takeNumber(t.layout);
    forEachPlacedEntry(c, [&](PlacedEntry& e) { takeNumber(e.layout); });
    UpdateChainedTextFlags(c);

    Mapping mapping;
    const std::filesystem::path file = mappingPath(fonts.mappingFile());
    auto read = [&](std::string_view section, std::string_view key) {
        return file.empty() ? std::string() : profile::getStringAt(file, section, key, {}, kListLength);
    };
    const bool withDriver = !driverName.empty();
    int charsPerInch = 0;
    if (withDriver) {
        const std::string section = driverSection(driverName);
        if (!read(section, "1").empty()) {
            mapping.table = true;
            for (std::size_t n = 0; n < mapping.slots.size(); ++n)
                mapping.slots[n] = read(section, std::to_string(n + 1));
        }
    } else {
        const int pitch = c.page.pitch;
        const int compressed = file.empty() ? 10 : profile::getIntAt(file, kNoDriver, "CompPitch", 10);
        charsPerInch = OldReportCharsPerInch(pitch, compressed);
        c.page.pitch = static_cast<std::uint16_t>(charsPerInch);
        mapping.slots[0] = read(kNoDriver, pitch == 2 ? "Compressed" : pitch == 0 || pitch == 10 ? "10" : "12");
        mapping.single = !mapping.slots[0].empty();
    }
    // A face from the mapping, or the report's default face (face 0).
    auto setFace = [&](LayoutBlock& l) {
        const std::string* list = mapping.listFor(l.font);
        l.font = list ? faceIndex(c, pickMappedFace(*list, installed)) : 0;
    };
    auto withoutDriver = [&](LayoutBlock& l) {
        if (withDriver) return;
        l.font = 0;
        l.hpoints = static_cast<std::uint32_t>(120 / charsPerInch * 10);
    };
    forEachPlacedEntry(c, [&](PlacedEntry& e) {
        withoutDriver(e.layout);
        setFace(e.layout);
    });
    const int oem = kz::codepage::defaultOemCodePage();
    for (auto& t : c.texts) {
        withoutDriver(t.layout);
        const auto first = t.text.empty() ? 0 : static_cast<unsigned char>(t.text[0]);
        if (lineDrawInstalled && withDriver && first >= 176 && first <= 223) {
            t.layout.font = faceIndex(c, std::string(kLineDrawFace));
            continue;
        }
        setFace(t.layout);
        const bool lineDraw =
            t.layout.font < c.fontFaces.size() && equalNoCase(c.fontFaces[t.layout.font], kLineDrawFace);
        if (!lineDraw) t.text = kz::codepage::oemToAnsi(oem, t.text);
    }
    auto& kind = c.page.words[kz::kRsOutputKind];
    if (kind == 1) kind = 0;
}

void UpdateChainedTextFlags(ReportContent& c) {
    struct Placed {
        LayoutBlock* layout;
        int line, column;
        std::uint32_t status;  // as read
    };
    std::vector<Placed> placed;
    for (auto& t : c.texts) placed.push_back({&t.layout, t.layout.line, t.hrow, t.layout.status});
    forEachPlacedEntry(c, [&](PlacedEntry& e) {
        if (e.field.flags & 0x8000u) return;  // stored as not used by the layout
        e.layout.hlen = static_cast<std::uint8_t>(std::min<std::uint32_t>(e.field.length, 255));
        placed.push_back({&e.layout, e.layout.line, e.hrow, e.layout.status});
    });
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed* before = i > 0 ? &placed[i - 1] : nullptr;
        const bool own = !before || before->line != placed[i].line || (before->status & kStartsOwnText) ||
                         before->column + before->layout->hlen != placed[i].column;
        LayoutBlock& l = *placed[i].layout;
        l.status = own ? (l.status | kStartsOwnText) : (l.status & ~kStartsOwnText);
    }
}

}  // namespace kz::doc
