/*
 * Builds the whole input file as one string in memory and writes it only at the end, so a failed
 * read leaves the path untouched. The run settings come first, then a definition line per table
 * field, then a section per sample record. Fields that got a definition are kept in a list that
 * the record loop walks again, so rows and definitions name the same fields in the same order.
 * Once the sample read has begun, every way out ends it first.
 */
#include "document/wizard_input.h"

#include <cctype>
#include <cstdio>

#include "document/doc_strings.h"
#include "document/sum_digits.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/plain_dates.h"
#include "model/run_hooks.h"
#include "platform/files/file_ops.h"
#include "platform/strings/message_text.h"

namespace kz::doc {

namespace {

constexpr std::size_t kSampleValueLength = 50;
constexpr std::size_t kMemoSampleLength = 255;  // the memo's text read for a sample

// The DateOrder key: the order of the sample dates, by which the wizard
// reads and sorts them.
std::string dateOrderKey(const DateOrder& dates) {
    std::string key;
    for (const char c : dates.order) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// A table's own field: no calculation, total, duplicate or user entry.
bool isTableField(const FieldEntry& e) {
    return e.typeLetter != 0 && !(e.fieldFlags & (kFfCalculation | kFfDuplicate | kFfUserDefined)) && !e.isTotal();
}

}  // namespace

// The fallback replaces the order alone: a picture read as YDM becomes month, day, year but keeps
// its own separator, which is then checked like any other.
DateOrder WizardDateOrder(std::string_view shortDatePicture) {
    DateOrder dates;
    updateDateOrder(shortDatePicture, dates);
    const std::string key = dateOrderKey(dates);
    if (key != "MDY" && key != "DMY" && key != "YMD") dates = DateOrder{{'m', 'd', 'y'}, dates.separator};
    // A separator that is a digit, a line end or "=" would change the line.
    const auto sep = static_cast<unsigned char>(dates.separator);
    if (std::isdigit(sep) || sep < ' ' || sep == '=') dates.separator = '/';
    return dates;
}

// The first flag that matches decides the leading kind number, so the order of the tests counts
// for a type with several flags. What matches none is written as kind 0.
std::string WizardFieldDefinition(const FieldEntry& e) {
    if (!isTableField(e)) return {};
    const std::uint32_t t = e.valueType();
    char buf[48];
    if (t & kFfNumeric) {
        const int decimals = e.storedDecimals;
        // The width is given without the decimals: width 12 with 3 decimals gives "1,9,3", width 6
        // with none "1,6,0".
        std::snprintf(buf, sizeof buf, "1,%d,%d", decimals > 0 ? e.width - decimals : e.width, decimals);
    } else if (t & kFfDateTime) {
        std::snprintf(buf, sizeof buf, "5,%d", e.displayWidth > 0 ? e.displayWidth : e.width);
    } else if (t & kFfTime) {
        std::snprintf(buf, sizeof buf, "6,%d", e.displayWidth > 0 ? e.displayWidth : e.width);
    } else if (t & kFfDate) {
        std::snprintf(buf, sizeof buf, "2,%d", e.width);
    } else if (t & kFfLogical) {
        std::snprintf(buf, sizeof buf, "3,%d", e.width);
    } else if (t & kFfMemo) {
        std::snprintf(buf, sizeof buf, "4,%d", e.width);
    } else {
        std::snprintf(buf, sizeof buf, "0,%d", e.width);
    }
    return buf;
}

Outcome WriteWizardInput(CKzComposite& model, const std::filesystem::path& path, const WizardInputSettings& settings,
                         std::string* error) {
    std::string text = "[System]\r\n";
    char width[32];
    std::snprintf(width, sizeof width, "%.2f", settings.pageWidthInches);
    std::string pageWidth(width);
    if (const auto at = pageWidth.find('.'); at != std::string::npos) pageWidth[at] = settings.decimalSeparator;
    text += std::string("Product=") + (settings.sql ? "1" : "0") + "\r\n";
    text += "Pitch=" + std::to_string(settings.pitch) + "\r\n";
    text += "PageWidth=" + pageWidth + "\r\n";
    text += "Window=" + std::to_string(settings.window) + "\r\n";
    if (settings.windowWidth > 0 && settings.windowHeight > 0)
        text += "WindowRect=" + std::to_string(settings.windowLeft) + "," + std::to_string(settings.windowTop) + "," +
                std::to_string(settings.windowWidth) + "," + std::to_string(settings.windowHeight) + "\r\n";
    if (settings.process > 0) text += "Process=" + std::to_string(settings.process) + "\r\n";
    // The order goes out as given; it is WizardDateOrder that narrows it to the three the wizard
    // reads, so settings.dates should come from there.
    text += "DateOrder=" + dateOrderKey(settings.dates) + "\r\n";
    // The wizard sizes its sums by the table's records, as the instant
    // report does; without the count it leaves them room for millions.
    if (const auto records = MasterRecordCount(model, settings.sql))
        text += "Records=" + std::to_string(*records) + "\r\n";
    text += "\r\n[TableDef]\r\n";
    std::vector<FieldEntry*> fields;
    for (const auto& e : model.fields)
        if (const std::string d = WizardFieldDefinition(*e); !d.empty()) {
            text += e->name + "=" + d + "\r\n";
            fields.push_back(e.get());
        }

    const int limit = settings.recordLimit < 1 ? 20 : settings.recordLimit;
    if (model.BeginSampleRead() != EngineError::Ok) {
        if (error) *error = model.GetEngineErrorText(EngineError::NoMemory);
        return Outcome::Failed;
    }
    EngineError r = EngineError::Ok;
    // Stops at the limit or at the first result other than Ok, which stays in r for the check
    // after the loop. The section header follows a successful read, so a table of 3 records gives
    // Row1 to Row3 and no empty Row4.
    for (int row = 1; row <= limit; ++row) {
        r = model.ReadSampleRecord();
        if (r != EngineError::Ok) break;
        text += "\r\n[Row" + std::to_string(row) + "]\r\n";
        for (FieldEntry* e : fields) {
            std::string value;
            if (e->isMemo()) {
                // The memo's own text, as the report prints it.
                char memo[kMemoSampleLength];
                const long n = model.ReadMemoText(*e, false, 0, memo, sizeof memo);
                // A negative length is an engine error code with its sign turned; otherwise it
                // counts the bytes read, so the text needs no closing zero.
                if (n < 0) {
                    model.EndSampleRead();
                    if (error) *error = model.GetEngineErrorText(static_cast<EngineError>(-n));
                    return Outcome::Failed;
                }
                value.assign(memo, static_cast<std::size_t>(n));
            } else if (e->value) {
                value = formatPlainValue(*e, e->value, -1, settings.dates);
            }
            // A value is one line of the file.
            for (char& c : value)
                if (c == '\r' || c == '\n') c = ' ';
            if (value.size() > kSampleValueLength) value.resize(kSampleValueLength);
            // Written for a field without a value too, with nothing after the "=", so each row
            // lists the same fields.
            text += e->name + "=" + value + "\r\n";
        }
    }
    model.EndSampleRead();
    // Running out of records before the limit is a normal end, even with no row at all; other
    // codes fail the call before anything is written.
    if (r != EngineError::Ok && r != EngineError::NoMoreRecords) {
        if (error) *error = model.GetEngineErrorText(r);
        return Outcome::Failed;
    }
    std::string why;
    if (!files::writeFileAtomic(path, text, &why)) {
        if (error) *error = messageText(kStrCannotWriteWizardInput) + "\n" + why;
        return Outcome::Failed;
    }
    return Outcome::Done;
}

}  // namespace kz::doc
