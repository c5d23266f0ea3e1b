#include "model/model_host.h"

#include <algorithm>

#include "model/expression_services.h"
#include "model/field_entry.h"
#include "model/model_callbacks.h"
#include "model/model_strings.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"

namespace kz {

void ModelHost::setCharFieldWidth(FieldEntry& entry, int chars, bool /*reportUnit*/) {
    entry.displayWidth = std::min(chars, 254);
}

int ModelHost::errorBox(std::string_view text) { return showMessage(kMsgError, text); }

void ModelHost::fatalErrorBox(int number, int /*number2*/) {
    showMessage(kMsgError, messageText(kStrFatalError, {static_cast<std::int64_t>(number)}));
}

ModelHost& noModelHost() {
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

ExpressionServices& noExpressionServices() {
    static ExpressionServices none;
    return none;
}

}  // namespace kz
