/*
 * Supplies the fallback answers of a model with no document: capped widths, plain message boxes
 * and fixed date and time pictures. The accessors at the end each hand out one shared instance by
 * reference, so there is an object to call even when nothing is installed.
 */
#include "model/model_host.h"

#include "model/record_query.h"

#include <algorithm>
#include <cstdio>

#include "model/expression_services.h"
#include "model/field_entry.h"
#include "model/model_callbacks.h"
#include "model/model_strings.h"
#include "platform/dialogs/message_helpers.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "services/calendar.h"

namespace kz {

void ModelHost::setCharFieldWidth(FieldEntry& entry, int chars, bool /*reportUnit*/) {
    // 300 characters give width 254; 40 stay 40.
    entry.displayWidth = std::min(chars, 254);
}

int ModelHost::errorBox(std::string_view text) { return showMessage(kMsgError, text); }

void ModelHost::fatalErrorBox(int number, int /*number2*/) { showMessage(kMsgError, fatalErrorText(number)); }

std::string ModelHost::formatShortDate(std::int32_t day) const {
    // An invalid day yields an empty string and never reaches dateOfDay.
    if (!isValidDay(day)) return {};
    const DateRecord d = dateOfDay(day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month, d.day, d.year);
    return buf;
}

std::string ModelHost::formatTimeOfDay(int hour, int minute, int second) const {
    char buf[16];
    // Zero padded: 9, 5, 0 gives 09:05:00.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

ModelHost& noModelHost() {
    // Built on the first call and kept until program exit, so every caller gets the same address.
    static ModelHost none;
    return none;
}

FieldDeletionHandler& noFieldDeletionHandler() {
    static FieldDeletionHandler none;
    return none;
}

RecordCallback& noRecordCallback() {
    static RecordCallback none;
    return none;
}

RecordQuery& noRecordQuery() {
    static RecordQuery none;
    return none;
}

ExpressionServices& noExpressionServices() {
    static ExpressionServices none;
    return none;
}

}  // namespace kz
