// LINE INFORMATION (conditional lines, multi-scan lines, line heights),
// SORT/GROUP INFORMATION, REGIONAL SETTINGS and MISCELLANEOUS INFORMATION.
#include "document/kz_doc.h"
#include "listing/spec_common.h"
#include "listing/spec_objects.h"
#include "model/composite.h"
#include "services/date_format.h"

namespace kz::listing {

namespace {

// Bit in a band line's flags that reverses its condition: when it is set the Print If column reads
// False, otherwise True.
constexpr std::uint8_t kLinePrintsIfFalse = 0x08;

// The lines in use: up to the first free one.
template <typename Each>
void forEachLine(const ListingInput& in, Each each) {
    // Stops at the end of the vector, at the in-use maximum or at the first free entry, whichever
    // comes first, so an entry behind a free one is not visited. The callback gets the index
    // counted from 0.
    for (std::size_t i = 0; i < in.doc.bandLines.size() && i < static_cast<std::size_t>(doc::kMaxBandLinesInUse); ++i) {
        const doc::BandLine& l = in.doc.bandLines[i];
        if (l.band == doc::kBandFree) break;
        each(static_cast<int>(i), l);
    }
}

// Begins with newLine because the heading and the row before leave their line open. The pieces add
// up to 8 + 8 + 2 + 4 + 2 = 24 columns, which is where the third column of each table starts. The
// line number is printed counted from 1.
void lineStart(SpecWriter& w, const ListingInput& in, int i, const doc::BandLine& l) {
    w.newLine();
    w.padBlanks(8);
    w.print("%-8.8s", bandNameOf(in, l.band).c_str());
    w.padBlanks(2);
    w.print("%4d", i + 1);
    w.padBlanks(2);
}

// Ends no line; the newLine that opens the next part does that.
void none(SpecWriter& w) {
    w.padBlanks(8);
    w.putString("None");
}

// The rule line stays open on purpose: lineStart ends it when the first row is written, so no
// empty line comes between them.
void heading(SpecWriter& w, const char* columns, const char* rule) {
    w.padBlanks(8);
    w.putString(columns);
    w.newLine();
    w.padBlanks(8);
    w.putString(rule);
}

std::string separatorWord(std::uint8_t c) {
    switch (c) {
    case '.': return "DOT  ";
    case ',': return "COMMA";
    case ' ': return "SPACE";
    case '(': return "Parentheses";
    case '-': return "Minus sign ";
    default: return "??";
    }
}

// A sub-heading of LINE INFORMATION on its own line, an empty line under it.
void subHeading(SpecWriter& w, const char* text) {
    w.padBlanks(5);
    w.putString(text);
    w.newLine();
    w.newLine();
}

}  // namespace

// Walks the band lines three times, once per table. The flag `any` is reset before each walk and
// makes the heading wait for the first matching line, so a table without rows shows only None.
void writeLineInformation(SpecWriter& w, const ListingInput& in) {
    w.newLine();
    w.newLine();
    w.sectionTitle("LINE INFORMATION");
    w.newLine();
    subHeading(w, "Conditional Lines:");
    bool any = false;
    forEachLine(in, [&](int i, const doc::BandLine& l) {
        // Field 0 is a real field here; only a negative number means that the line has no
        // condition.
        if (l.conditionField < 0) return;
        if (!any)
            heading(w, "  Band    Line    Condition Field     Print If",
                    "--------  ----  --------------------  --------");
        any = true;
        lineStart(w, in, i, l);
        w.print("%-20.20s", qualifiedName(in.model, l.conditionField).c_str());
        w.padBlanks(2);
        w.putString((l.flags & kLinePrintsIfFalse) ? "False" : "True");
    });
    if (!any) none(w);

    w.newLine();
    w.newLine();
    subHeading(w, "Multi-Scan:");
    any = false;
    forEachLine(in, [&](int i, const doc::BandLine& l) {
        // Slot 0, which the SQL sections print as the master table, counts as no multi-scan, just
        // like a scan table that is not set.
        if (!l.scanTable || *l.scanTable == 0) return;
        if (!any) heading(w, "  Band    Line  Scan-File Alias", "--------  ----  ---------------");
        any = true;
        lineStart(w, in, i, l);
        // A slot that does not exist still gets its row, with an empty alias.
        const TableSlot* t = in.model.Slot(*l.scanTable);
        w.putString(t ? t->alias : std::string());
    });
    if (!any) none(w);

    w.newLine();
    w.newLine();
    subHeading(w, "Line Height Overrides:");
    any = false;
    forEachLine(in, [&](int i, const doc::BandLine& l) {
        if (l.heightUnit == 0) return;
        if (!any) heading(w, "  Band    Line     Height", "--------  ----  ------------");
        any = true;
        lineStart(w, in, i, l);
        // Clamped before the cast, since a negative height would turn into a huge unsigned number.
        const std::uint32_t h = static_cast<std::uint32_t>(std::max(l.fixedHeight, 0));
        // Unit 1 holds tenths of a point: 120 prints as " 12.0 points". Any other unit except 0
        // holds hundredths: 125 prints as " 1.25 inches", or centimeters in a metric report. The
        // extra blank in the second format keeps the decimals of both forms ending in the same
        // column.
        if (l.heightUnit == 1)
            w.print("%s %s", formatImplied(h, 3, 1).c_str(), "points");
        else
            w.print(" %s %s", formatImplied(h, 1, 2).c_str(), metricReport(in.doc) ? "centimeters" : "inches");
    });
    if (!any) none(w);
}

// Prints up to eight levels, with the sort field on the left and the group field of the same level
// on the right. Either side may be missing.
void writeSortGroupInformation(SpecWriter& w, const ListingInput& in) {
    w.newLine();
    w.newLine();
    w.sectionTitle("SORT/GROUP INFORMATION");
    w.newLine();
    const auto& sorts = in.doc.sortFields;
    const auto& groups = in.doc.groups;
    // A negative field means none. Looking at the first level is enough, because the loop below
    // also stops at the first level that has neither a sort nor a group.
    if (sorts[0] < 0 && groups[0].field < 0) {
        none(w);
        return;
    }
    w.padBlanks(5);
    w.putString("                     Sort                       Print  Rst  Swap   Rpt");
    w.newLine();
    w.padBlanks(5);
    w.putString("     Sort Fields     Order    Group Fields      Data   Pg# Hdr Ftr Hdr");
    w.newLine();
    w.padBlanks(5);
    w.putString("---------------------- - ---------------------- ------ --- --- --- ---");
    w.newLine();
    for (std::size_t i = 0; i < 8; ++i) {
        const int sort = sorts[i], group = groups[i].field;
        if (sort < 0 && group < 0) break;
        // For the first row this ends the line already opened after the rule, which leaves one
        // empty line under the heading.
        w.newLine();
        // The start of the row, from which the padTo positions below are counted.
        const std::size_t row = w.column();
        if (sort >= 0) {
            w.padBlanks(5);
            w.print("%d ", static_cast<int>(i + 1));
            w.print("%-20.20s", qualifiedName(in.model, sort).c_str());
            w.padBlanks(1);
            w.putString(in.doc.sortDirections[i] != 0 ? "A" : "D");
        }
        if (group >= 0) {
            // A sort part fills 5 + 2 + 20 + 1 + 1 = 29 columns, so the group part starts at 30
            // whether or not there is a sort. That is also where its dashes begin in the rule.
            padTo(w, row, 30);
            w.print("%d ", static_cast<int>(i + 1));
            w.print("%-20.20s", qualifiedName(in.model, group).c_str());
            w.padBlanks(1);
            const std::uint8_t f = groups[i].flags1;
            w.putString((f & 0x04) ? "Once" : "Always");
            // Each pair is a column and the flag shown there, in heading order: page number reset,
            // swapped header, swapped footer, repeated header. The bits are not in rising order,
            // so keep the pairs together. With flags1 at 0x14 the row reads Once, N, Y, N, N.
            const std::pair<int, std::uint8_t> flags[] = {{61, 0x02}, {65, 0x10}, {69, 0x08}, {73, 0x20}};
            for (const auto& [at, bit] : flags) {
                padTo(w, row, at);
                w.putString((f & bit) ? "Y" : "N");
            }
        }
    }
}

// The last line, False, is left open like the end of the other sections, so whatever is printed
// next has to begin with newLine.
void writeRegionalSettings(SpecWriter& w, const ListingInput& in) {
    const doc::ReportContent& c = in.doc.Content();
    w.newLine();
    w.newLine();
    w.sectionTitle("REGIONAL SETTINGS");
    w.newLine();
    w.padBlanks(8);
    w.print("%s: ", "Decimal point");
    w.putString(separatorWord(c.formats.decimal));
    w.newLine();
    w.padBlanks(8);
    w.print("%s: ", "Thousands");
    w.putString(separatorWord(c.formats.thousands));
    w.newLine();
    w.padBlanks(8);
    w.print("%s: ", "Currency");
    w.putString(c.currency);
    w.putChar(' ');
    w.putString(c.currencyBefore ? "(Prefix)" : "(Suffix)");
    w.newLine();
    w.padBlanks(8);
    w.print("%s: ", "Short Date");
    // A picture supplied with the input wins; only when it is empty is one built from the
    // document's own international settings.
    if (in.shortDatePicture.empty()) {
        DateText picture;
        BuildWindowsDatePicture(kDateShort, in.doc.programIntl, ' ', picture);
        w.putString(picture.view());
    } else {
        w.putString(in.shortDatePicture);
    }
    w.newLine();
    w.padBlanks(8);
    w.print("%s: ", "True");
    w.putString(c.trueText);
    w.newLine();
    w.padBlanks(8);
    w.print("%s: ", "False");
    w.putString(c.falseText);
}

// The SQL edition's section list does not include this section; it ends with the regional
// settings.
void writeMiscellaneousInformation(SpecWriter& w, const ListingInput& in) {
    w.newLine();
    w.newLine();
    w.sectionTitle("MISCELLANEOUS INFORMATION");
    w.newLine();
    w.padBlanks(8);
    w.print("%s %s", "Memo Editor:", in.model.settings.memoEd ? "Xbase Memo Editor" : "ASCII Editor");
    w.newLine();
    w.padBlanks(8);
    w.print("%s %s", "Default Index File Extension:", in.model.settings.indExt.c_str());
    w.newLine();
    w.padBlanks(8);
    w.print("%s %s", "Default Memo File Extension:", in.memoExtension.c_str());
}

}  // namespace kz::listing
