/*
 * Runs the report's records through one chosen band and hands that band's lines to a sink as field
 * values. RunRecordExport prepares the fields and formats, then a pass pulls records from the
 * source, which reports back through OnRecordRead, where group breaks are found and totals are
 * kept. The pass then writes the band through ExportBandLines, ExportLineFields and fieldValue.
 * The groups' runFlags carry breaks from the read to the writing and must be cleared before the
 * next read; runState_ carries a stop from the inner calls out to the caller.
 */
#include "export/record_export_pass.h"

#include <cstring>

#include "export/export_strings.h"
#include "model/engine_errors.h"
#include "model/field_entry.h"
#include "platform/strings/message_text.h"
#include "run/pass/line_condition.h"
#include "run/pass/run_strings.h"
#include "services/calendar.h"
#include "services/date_format.h"
#include "services/number_format.h"
#include "services/number_value.h"

namespace kz {

namespace {

constexpr unsigned kStrNoRecordsFound = 602;  // "No records found"

// Date codes of the regional forms the delimited types write.
constexpr std::uint32_t kRegionalShortDate = 0xA000;
constexpr std::uint32_t kRegionalTime = 0x8000;
constexpr std::uint32_t kShownParts = kShowDatePart | kShowTimePart;  // picture2

// Every run of the letter y becomes "yyyy": the year with four digits.
// Pictures read the letter in either case (the default short date is
// "M/D/Y"), so a run of Y is widened as well.
std::string widenYears(const std::string& picture) {
    // "M/D/Y" becomes "M/D/yyyy" and "dd.mm.yy" becomes "dd.mm.yyyy"; a picture that already has
    // "yyyy" comes out unchanged.
    std::string out;
    for (std::size_t i = 0; i < picture.size();) {
        if (picture[i] == 'y' || picture[i] == 'Y') {
            const char letter = picture[i];
            while (i < picture.size() && picture[i] == letter) ++i;
            out += "yyyy";
        } else {
            out += picture[i++];
        }
    }
    return out;
}

run::FormatSettings regionalSettings(const run::FormatSettings& format, int keepDateFormats) {
    run::FormatSettings s = format;
    // Only mode 2 widens the year. Mode 1 keeps the fields' own pictures, which delimitedFormat
    // sees to, and any other mode uses the regional short date as it is.
    if (keepDateFormats == 2) s.intl.shortDate = widenYears(s.intl.shortDate);
    return s;
}

// Copies byte by byte because the offset need not suit T's alignment, as with a double at offset
// 4. A buffer too short for the whole value gives zero: that double needs 12 bytes.
template <typename T>
T readAt(const std::vector<std::uint8_t>& b, std::size_t offset) {
    T v{};
    if (b.size() >= offset + sizeof v) std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

std::string bufferText(const std::vector<std::uint8_t>& b) {
    const auto end = std::find(b.begin(), b.end(), std::uint8_t{0});
    return std::string(b.begin(), end);
}

// The same into a text kept from value to value, whose room is reused.
void assignBufferText(std::string& text, const std::vector<std::uint8_t>& b) {
    const auto end = std::find(b.begin(), b.end(), std::uint8_t{0});
    text.assign(b.begin(), end);
}

// A plain text value given to the driver where it stands: the buffer's own
// text up to its terminator, which the value keeps as a C string. A buffer
// without one is copied into text instead, as is a text the report made
// that holds its kept blank (keptBlank, -1 for a table's text, where the
// byte is a character of its own): the driver is given blanks.
void pointAtBufferText(KzFieldValue& v, std::string& text, const std::vector<std::uint8_t>& b, int keptBlank) {
    // An empty vector may have a null data pointer, so it is not passed to memchr.
    const void* end = b.empty() ? nullptr : std::memchr(b.data(), 0, b.size());
    const std::size_t length = end ? std::size_t(static_cast<const std::uint8_t*>(end) - b.data()) : b.size();
    // Only the bytes before the terminator are searched; what stands behind it is not part of the
    // value.
    const bool blanks = keptBlank >= 0 && length && std::memchr(b.data(), keptBlank, length);
    if (end && !blanks) {
        // No copy is made, so the value is good only as long as the field's buffer is left
        // unchanged. It has to be written before the next record is read.
        v.text = reinterpret_cast<const char*>(b.data());
        v.length = static_cast<std::int32_t>(length);
        return;
    }
    assignBufferText(text, b);
    if (blanks) std::replace(text.begin(), text.end(), static_cast<char>(keptBlank), ' ');
    v.text = text.data();
    v.length = static_cast<std::int32_t>(text.size());
}

// The format a delimited type writes a value in: numbers in the plain
// Fixed style unless their own style is kept (the General style is as
// plain, and shows a value's own decimals, which Fixed would round to the
// field's); dates, times and date-times in the regional forms unless their
// own pictures are kept.
run::FieldFormat delimitedFormat(run::FieldFormat f, const DelimitedValueSettings& d) {
    // The style bits alone are replaced; the rest of the picture stays as the field has it.
    if ((f.typeFlags & kFfNumeric) && !d.keepNumFormats && (f.picture & kNumStyleMask) != kNumGeneral)
        f.picture = (f.picture & ~kNumStyleMask) | kNumFixed;
    if (d.keepDateFormats != 1) {
        // The mask keeps bits 4-11 and drops the field's own date code: 0x1040 becomes 0xA040.
        if (f.typeFlags & (kFfDate | kFfDateTime)) f.picture = (f.picture & 0x0FF0u) | kRegionalShortDate;
        // Only the pictures become regional: a date-time keeps the parts
        // it shows.
        if (f.typeFlags & (kFfDateTime | kFfTime)) f.picture2 = (f.picture2 & kShownParts) | kRegionalTime;
    }
    return f;
}

// The record model's message for an engine code: the source's words (the
// table that could not be read, the link that found no record) when it has
// them.
void showEngineError(run::RunHost& host, run::RecordSource& source, int code) {
    const unsigned id = engineErrorTextId(static_cast<EngineError>(code));
    std::string text = source.readErrorText(code);
    host.message(id, text.empty() ? messageText(id) : text);
}

}  // namespace

MemoTextSource& noMemoTextSource() {
    // A static object, so the reference a pass stores in memos_ stays valid after this call.
    static MemoTextSource none;
    return none;
}

// Both formatters are built from settings_ and not from the parameter, which has been moved from
// by then. Members are initialised in the order the class declares them, so settings_ has to be
// declared ahead of the formatters.
RecordExportPass::RecordExportPass(run::RunLayout& layout, run::RunFields& fields, const ExportFieldFactsTable& facts,
                                   run::RecordSource& source, RecordExportSink& sink, RecordPassSettings settings,
                                   run::RunHost& host, MemoTextSource& memos)
    : layout_(layout),
      fields_(fields),
      facts_(facts),
      source_(source),
      sink_(sink),
      settings_(std::move(settings)),
      host_(host),
      memos_(memos),
      formatter_(settings_.format),
      regionalFormatter_(regionalSettings(settings_.format, settings_.delimited.keepDateFormats)) {}

// ---- the field filter and column descriptions --------------------------

bool RecordExportPass::acceptsObject(int index) const {
    if (index < 0 || index >= static_cast<int>(layout_.objects.size())) return false;
    const run::RunObject& o = layout_.objects[static_cast<std::size_t>(index)];
    ExportFilterObject f;
    f.isField = o.kind == run::ObjectKind::Field && o.field >= 0 && o.field < static_cast<int>(facts_.size());
    // Returns before the facts table is read, because the field number has been checked only for
    // objects that pass this test.
    if (!f.isField) return false;
    f.band = static_cast<std::uint8_t>(layout_.lines[static_cast<std::size_t>(o.line)].band);
    f.fieldFlags = facts_[static_cast<std::size_t>(o.field)].fieldFlags;
    return exportFieldFilter(settings_.exportType, static_cast<std::uint8_t>(settings_.band),
                             settings_.selectedBandOnly, f);
}

KzColumnInfo RecordExportPass::describeObject(int index) const {
    KzColumnInfo info{};
    // An object that is not accepted gets this plain character column, with everything else zero.
    info.type = 'C';
    if (!acceptsObject(index)) return info;
    const int field = layout_.objects[static_cast<std::size_t>(index)].field;
    // A copy, so that the measured date length below does not change the shared facts table.
    ExportFieldFacts f = facts_[static_cast<std::size_t>(field)];
    ExportColumn c;
    switch (settings_.exportType) {
    case 2:
    case 3:
    case 4: c = describeWorksheetField(f); break;
    case 6:
    case 7:
        // The length is measured with the same formatter and format that fieldValue later writes
        // with, so the column is as wide as the longest text it can receive.
        if (f.fieldFlags & (kFfDate | kFfDateTime | kFfTime))
            f.dateTextLength =
                regionalFormatter_.MaxDateTextLength(delimitedFormat(fields_.at(field).format, settings_.delimited));
        c = describeDelimitedField(f, settings_.delimited.keepNumFormats);
        break;
    default: c = describeXbaseField(f); break;
    }
    // The name lives as long as the facts table, which outlives the run.
    info.name = facts_[static_cast<std::size_t>(field)].name.c_str();
    info.width = c.width;
    info.decimals = c.decimals;
    info.formatCode = c.formatCode;
    info.type = c.type;
    return info;
}

// ---- groups --------------------------------------------------------------

void RecordExportPass::InitRunGroups() {
    groupCount_ = run::GroupCount(layout_);
    // Overwrites the group values of an earlier pass, so that its last group is not compared with
    // the first record of this one. Flags and totals are reset for the same reason.
    for (auto& buffer : groupValues_) buffer.fill(0x1F);
    for (run::RunGroupLevel& g : layout_.groups) g.runFlags = 0;
    for (int i = 0; i < fields_.count(); ++i)
        if (fields_.at(i).isTotal) fields_.resetTotal(i);
}

// Levels outside 0 to 7 count as not breaking, so a total's frequency can be passed in without a
// check of its own.
bool RecordExportPass::levelBreaks(int level) const {
    return level >= 0 && level < 8 && (layout_.groups[static_cast<std::size_t>(level)].runFlags & run::kGroupBreaks);
}

// Finds the outermost level whose value changed and marks it and every level inside it, even where
// the inner value is the same. With groups on country and city, going from (A, X) to (B, X) breaks
// both levels, while (A, X) to (A, Y) breaks only level 1. The levels outside the break already
// match their buffers, so only the marked ones are copied.
bool RecordExportPass::DetectGroupBreaks() {
    int breakLevel = -1;
    for (int level = 0; level < groupCount_; ++level) {
        const int field = layout_.groups[static_cast<std::size_t>(level)].field;
        if (fields_.compareWithBuffer(field, groupValues_[static_cast<std::size_t>(level)].data()) != 0) {
            breakLevel = level;
            break;
        }
    }
    breakLevel_ = breakLevel;
    if (breakLevel < 0) return false;
    for (int level = breakLevel; level < groupCount_; ++level) {
        run::RunGroupLevel& g = layout_.groups[static_cast<std::size_t>(level)];
        g.runFlags = run::kGroupBreaks;
        fields_.copyToBuffer(g.field, groupValues_[static_cast<std::size_t>(level)].data());
    }
    return true;
}

void RecordExportPass::ResetLevelTotals(int level) {
    for (int i = 0; i < fields_.count(); ++i)
        if (fields_.at(i).isTotal && fields_.at(i).total.level == level) fields_.resetTotal(i);
}

int RecordExportPass::GroupLevelOfField(int field) const {
    for (int level = 0; level < groupCount_; ++level)
        if (layout_.groups[static_cast<std::size_t>(level)].field == field) return level;
    return -1;
}

// A negative level clears the mark on every field object; otherwise only the objects showing that
// level's group field are cleared.
void RecordExportPass::ResetRepeatSuppression(int level) {
    for (run::RunObject& o : layout_.objects)
        if (o.kind == run::ObjectKind::Field && (level < 0 || GroupLevelOfField(o.field) == level))
            o.valuePrinted = false;
}

// The source calls this while it reads a record: type 1 is the moment to look for group breaks,
// type 0 the moment to add a record to one total. A result other than kEngineOk hands an
// evaluation error back to the source.
int RecordExportPass::OnRecordRead(int type, int field) {
    if (type == 1) {
        breakFound_ = DetectGroupBreaks();
        // The first record may differ from the filled buffers, but there is no earlier group to
        // close. recordsRead_ is still 0 then, because the pass counts a record only after writing
        // it.
        if (breakFound_ && recordsRead_ > 0) {
            // All broken levels are evaluated, innermost first, before any total is reset.
            // Resetting sooner would let the footer fields of the group that ended see emptied
            // totals.
            for (int level = 7; level >= 0; --level)
                if (levelBreaks(level))
                    if (int code = source_.EvaluateGroupLevelFields(level)) return code;
            for (int level = 0; level < 8; ++level)
                if (levelBreaks(level)) ResetLevelTotals(level);
        }
        return run::kEngineOk;
    }
    if (type == 0 && field >= 0 && field < fields_.count()) {
        const run::RunTotal& t = fields_.at(field).total;
        // A frequency below kEveryRecord is a group level: with frequency 0 the total takes in a
        // value only from records that start a new level 0 group.
        if (t.frequency >= run::kEveryRecord || levelBreaks(t.frequency)) fields_.accumulate(field);
    }
    return run::kEngineOk;
}

// ---- values ----------------------------------------------------------------

std::optional<std::string> RecordExportPass::ReadWholeMemo(int field, bool saved) {
    std::string text;
    if (memos_.hasMemos() && !saved) {
        // Asks for one byte beyond the limit, so that a memo of exactly kExportMemoMax bytes can
        // be told from a longer one. Only the longer one is cut and counted in memosCut_.
        auto whole = memos_.memoText(field, kExportMemoMax + 1);
        if (!whole) return std::nullopt;
        text = std::move(*whole);
    } else {
        text = bufferText(saved ? fields_.at(field).saved : fields_.at(field).current);
    }
    if (text.size() > kExportMemoMax) {
        text.resize(kExportMemoMax);
        ++memosCut_;
    }
    return text;
}

// Fills v for one object and returns false only when a memo could not be read. v.text points into
// either text or the field's own buffer, so both must stay unchanged until the sink has taken the
// value. The caller passes text in empty.
bool RecordExportPass::fieldValue(const run::RunObject& o, int band, KzFieldValue& v, std::string& text) {
    const run::RunField& f = fields_.at(o.field);
    const bool saved = showsSaved(band);
    const std::uint8_t state = saved ? f.savedState : f.state;
    const std::vector<std::uint8_t>& bytes = saved ? f.saved : f.current;
    const std::uint32_t type = f.format.typeFlags;
    v = KzFieldValue{};
    v.name = facts_[static_cast<std::size_t>(o.field)].name.c_str();
    // Worksheet types keep state 2 apart from the other null states; for the remaining types any
    // state but 0 is simply null.
    if (worksheet())
        v.nullFlag = state == 0 ? 0 : state == 2 ? 2 : 1;
    else
        v.nullFlag = state != 0 ? 1 : 0;

    if (type & kFfMemo) {
        v.kind = delimited() ? kKzValueText : kKzValueMemo;
        // The run keeps no memo text of its own: with the record model's
        // memos at hand the current record's memo is read whatever state
        // the run gave it, and an empty one is null.
        const bool whole = memos_.hasMemos() && !saved;
        if (v.nullFlag == 0 || whole) {
            auto memo = ReadWholeMemo(o.field, saved);
            if (!memo) return false;
            text = std::move(*memo);
            if (whole) v.nullFlag = text.empty() ? 1 : 0;
        }
    } else if (delimited()) {
        v.kind = kKzValueText;
        if (type & (kFfNumeric | kFfDate | kFfDateTime | kFfTime | kFfLogical)) {
            run::ValueCell cell;
            // Numbers use the run's own settings. Dates, times and logicals use the regional copy,
            // where the year may have been widened.
            const run::ValueFormatter& formatter = (type & kFfNumeric) ? formatter_ : regionalFormatter_;
            formatter.FormatFieldValue(delimitedFormats_[static_cast<std::size_t>(o.field)],
                                       run::FieldValue{bytes.data(), state != 0}, cell, -1, run::ValueForm::Text);
            text.assign(cell.view());
        } else {
            pointAtBufferText(v, text, bytes, keptBlankOf(f));
            // Returns here because v.text and v.length are already set; the assignment at the end
            // would replace them with the empty text.
            return true;
        }
    } else if (type & kFfNumeric) {
        v.kind = kKzValueNumber;
        v.number = readAt<double>(bytes, 0);
        // A blank or infinite number is sent as null, but a flag that is already set, such as 2,
        // is kept.
        if (isBlankNumber(v.number) || isInfiniteNumber(v.number)) v.nullFlag = v.nullFlag ? v.nullFlag : 1;
        // A double holds whole numbers exactly only up to 2^53, so a value known to be an exact
        // integer is sent in that form as well.
        if (const auto exact = exactIntegerOf(bytes.data(), bytes.size())) {
            v.exact = 1;
            v.integer = *exact;
        }
    } else if (type & (kFfDate | kFfDateTime)) {
        v.kind = (type & kFfDateTime) ? kKzValueDateTime : kKzValueDate;
        // The day number takes the first four bytes and the time of day follows as a double at
        // offset 4, in millionths of a second: 3,600,000,000 is sent as 3600 seconds. A plain time
        // is read from the same offset.
        const DayNumber day = readAt<std::int32_t>(bytes, 0);
        // A blank day leaves year, month and day at 0 and marks the value null.
        if (isBlankDay(day)) {
            v.nullFlag = v.nullFlag ? v.nullFlag : 1;
        } else {
            const DateRecord d = dateOfDay(day);
            v.year = d.year;
            v.month = d.month;
            v.day = d.day;
        }
        if (type & kFfDateTime) v.seconds = readAt<double>(bytes, 4) / 1e6;
    } else if (type & kFfTime) {
        v.kind = kKzValueTime;
        v.seconds = readAt<double>(bytes, 4) / 1e6;
    } else if (type & kFfLogical) {
        v.kind = kKzValueLogical;
        v.logical = bytes.empty() ? 0 : bytes[0] != 0;
    } else {
        v.kind = kKzValueText;
        pointAtBufferText(v, text, bytes, keptBlankOf(f));
        return true;
    }
    v.text = text.data();
    v.length = static_cast<std::int32_t>(text.size());
    return true;
}

// ---- writing -------------------------------------------------------------

int RecordExportPass::ExportLineFields(int line, int band) {
    sink_.beginLine();
    int written = 0;
    int first = 0, last = static_cast<int>(layout_.objects.size());
    // For a selected band only the objects on this line are visited. Otherwise the line merely
    // triggers the write, and the fields of the whole layout go out as one output line.
    if (settings_.selectedBandOnly) std::tie(first, last) = layout_.objectsOn(line);
    std::string text;
    for (int i = first; i < last; ++i) {
        run::RunObject& o = layout_.objects[static_cast<std::size_t>(i)];
        if (o.kind != run::ObjectKind::Field || o.field < 0 || o.field >= fields_.count()) continue;
        const int level = GroupLevelOfField(o.field);
        // Such a group field is written once per group: valuePrinted holds it back until
        // ResetRepeatSuppression clears the mark at the next break of its level.
        const bool once = level >= 0 && (layout_.groups[static_cast<std::size_t>(level)].flags & run::kGroupOnce) != 0;
        if (once && o.valuePrinted) continue;
        KzFieldValue value;
        text.clear();
        if (!fieldValue(o, band, value, text)) {
            host_.message(kStrNoMemoryForOutput, messageText(kStrNoMemoryForOutput));
            // Set here so that ExportBandLines keeps kFailed. The write error below leaves the
            // state alone, and ExportBandLines turns it into kStopped.
            runState_ = run::kFailed;
            return -1;
        }
        const std::int32_t status = sink_.write(i, value);
        if (once) o.valuePrinted = true;
        ++written;
        // The driver has asked for the end of this line, which is no error: the field counts as
        // written and the run goes on with the next line.
        if (status == kKzRecStopLine) break;
        if (status == kKzRecWriteError) {
            const std::string name = sink_.outputName();
            host_.message(kStrErrorWritingExport, messageText(kStrErrorWritingExport, {std::string_view(name)}));
            return -1;
        }
    }
    if (written > 0) ++linesWritten_;
    return written;
}

// Writes the lines of one band whose conditions hold and returns the run state afterwards. A band
// that the layout does not contain changes nothing.
int RecordExportPass::ExportBandLines(int band) {
    const int first = run::FindBandLine(layout_, band);
    if (layout_.lines[static_cast<std::size_t>(first)].band != band) return runState_;
    std::vector<int>& printing = printingLines_;
    // The lines are chosen before any of them is written, so the conditions are all judged on the
    // same values. The list is a member and is cleared here for each band.
    printing.clear();
    const bool saved = showsSaved(band);
    for (int i = first; i < run::kLineEntries && layout_.lines[static_cast<std::size_t>(i)].band == band; ++i)
        if (run::LineConditionHolds(layout_, fields_, i, saved)) printing.push_back(i);
    for (int line : printing) {
        if (runState_ != run::kRunning) break;
        if (settings_.selectedBandOnly && !run::LineHasObjects(layout_, line)) continue;
        const int n = ExportLineFields(line, band);
        if (n < 0) {
            if (runState_ == run::kRunning) runState_ = run::kStopped;
            break;
        }
        if (!settings_.selectedBandOnly) break;  // every field once, not once a line
    }
    return runState_;
}

// Reads the data once from the start. False means the run stopped or failed; true still leaves the
// caller to look at runState_, because a closing band may have ended the run.
bool RecordExportPass::RecordExportPassOnce() {
    const int band = settings_.band;
    source_.RewindToScopeStart();
    fields_.clearValues();
    InitRunGroups();
    ResetRepeatSuppression(-1);
    recordsRead_ = 0;
    // The first record is read ahead of the loop because the title and the opening group headers
    // need its values. Each turn of the loop then writes the record in hand and fetches the next.
    int code = source_.GetNextRecord(*this);
    if (code == run::kEngineOk) {
        // The output is opened only once a record has arrived, so an export without data never
        // opens one. A later pass goes on with the output already open.
        if (!outputOpen_) {
            if (!sink_.OpenOutput()) {
                runState_ = run::kStopped;
                return false;
            }
            outputOpen_ = true;
        }
        if (band == run::kTitle && layout_.lines[0].band == run::kTitle) ExportBandLines(band);
        for (int g = 0; g < groupCount_; ++g)
            if (band == run::kGroupHeader1 + g) ExportBandLines(band);
    }
    bool first = true;
    while (code == run::kEngineOk && runState_ == run::kRunning) {
        // The record in hand already belongs to the new group. Footers run from the innermost
        // level outwards and headers from the outermost inwards: with two groups, footers 1 and 0,
        // then headers 0 and 1. As band is a single value, no more than one of them writes.
        if (!first && breakFound_) {
            for (int g = 7; g >= 0; --g) {
                if (!levelBreaks(g)) continue;
                if (band == run::kGroupFooter1 + g && g < groupCount_) ExportBandLines(band);
                // Comes after this level's footer and before the headers, so that a once-per-group
                // field is free to be written again for the new group.
                ResetRepeatSuppression(g);
            }
            for (int g = 0; g < groupCount_; ++g)
                if (levelBreaks(g) && band == run::kGroupHeader1 + g) ExportBandLines(band);
        }
        first = false;
        if (band == run::kRecord && runState_ == run::kRunning) ExportBandLines(band);
        if (runState_ != run::kRunning) break;
        ++recordsRead_;
        if (recordsRead_ % 10 == 0) postCounts();
        // Cleared before the next read, which sets the flags afresh; left standing, an old break
        // would repeat footers and headers for the following record.
        for (run::RunGroupLevel& g : layout_.groups) g.runFlags = 0;
        breakFound_ = false;
        if (int state = host_.checkCancel(); state != run::kRunning) {
            runState_ = state;
            break;
        }
        code = source_.GetNextRecord(*this);
    }
    if (runState_ != run::kRunning) return false;
    // Anything but the end of the data is a real error, also when the very first read fails.
    if (code != run::kEngineEndOfData) {
        showEngineError(host_, source_, code);
        runState_ = run::kStopped;
        return false;
    }
    if (recordsRead_ > 0) {
        // The end of the data closes every group: the footers show the
        // last group's saved values, the summary the report's.
        for (int g = 0; g < groupCount_; ++g) layout_.groups[static_cast<std::size_t>(g)].runFlags = run::kGroupBreaks;
        for (int level : {7, 6, 5, 4, 3, 2, 1, 0, run::kPageLevel, run::kReportLevel}) {
            // Group levels the report does not use have no flag set and are skipped. The page and
            // report levels are not groups and are evaluated regardless.
            if (level < 8 && !levelBreaks(level)) continue;
            if (int c = source_.EvaluateGroupLevelFields(level)) {
                showEngineError(host_, source_, c);
                break;
            }
        }
        for (int g = 7; g >= 0; --g)
            if (g < groupCount_ && band == run::kGroupFooter1 + g && ExportBandLines(band) != 0) return true;
        if (band == run::kSummary && ExportBandLines(band) != 0) return true;
    }
    return true;
}

void RecordExportPass::postCounts() {
    if (!counts) return;
    counts->recordsProcessed(recordsRead_);
    // The page number shows the count of lines written, as the export has no pages.
    counts->pageNumber(linesWritten_);
}

bool RecordExportPass::RunRecordExport() {
    runState_ = run::kRunning;
    source_.attach(fields_);
    delimitedFormats_.clear();
    // One entry per field, in field order, because fieldValue looks a format up by field number.
    // This has to be done before the first record is written; other types leave the table empty.
    if (delimited())
        for (int i = 0; i < fields_.count(); ++i)
            delimitedFormats_.push_back(delimitedFormat(fields_.at(i).format, settings_.delimited));
    bool ok = RecordExportPassOnce();
    while (ok && runState_ == run::kRestartPass) {
        runState_ = run::kRunning;
        ok = RecordExportPassOnce();
    }
    if (!ok) return false;
    // The pass posts counts at every tenth record, so 23 records would otherwise be left showing
    // 20.
    if (recordsRead_ > 0) postCounts();
    // Reached only when the pass ended without an error, so an empty result is reported here and a
    // failed read keeps its own message.
    if (recordsRead_ == 0 && runState_ == run::kRunning && linesWritten_ == 0) {
        host_.message(kStrNoRecordsFound, messageText(kStrNoRecordsFound));
        return false;
    }
    return runState_ == run::kRunning;
}

}  // namespace kz
