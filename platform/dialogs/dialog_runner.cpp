/*
 * Runs a named dialog through one installed handler and keeps a process-wide count of open modal
 * windows. runDialog brackets the handler call with beginModal and endModal, and code with a modal
 * window of its own must pair the same two calls. The hooks fire only as the count leaves zero and
 * returns to it, so nested dialogs do not trigger them.
 */
#include "platform/dialogs/dialog_runner.h"

#include "platform/dialogs/message_helpers.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"

namespace kz {

namespace {
DialogHandler& handlerSlot() {
    static DialogHandler handler;
    return handler;
}
ModalHooks& hooksSlot() {
    static ModalHooks hooks;
    return hooks;
}
int g_depth = 0;
constexpr unsigned kMsgCannotShowDialog = 61010;
}  // namespace

DialogHandler setDialogHandler(DialogHandler handler) {
    DialogHandler old = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return old;
}

void setModalHooks(ModalHooks hooks) { hooksSlot() = std::move(hooks); }

void beginModal() {
    if (g_depth++ == 0 && hooksSlot().begin) hooksSlot().begin();
}

void endModal() {
    // A surplus call at depth zero does nothing, so the count cannot go negative.
    if (g_depth > 0 && --g_depth == 0 && hooksSlot().end) hooksSlot().end();
}

int modalDepth() { return g_depth; }

int runDialog(std::string_view templateName, const DialogProc& proc, std::intptr_t initValue) {
    if (!proc) return 0;
    int result = -1;
    beginModal();
    if (handlerSlot()) {
        // The handler may be replaced by a nested dialog; keep our own copy.
        DialogHandler handler = handlerSlot();
        result = handler(templateName, proc, initValue);
    }
    // Shown before endModal, so the depth still counts this dialog while the message is up.
    if (result == -1) systemMessageBox(messageText(kMsgCannotShowDialog));
    endModal();
    return result;
}

DialogPosition screenCentredPosition(int screenWidth, int screenHeight, int width, int height) {
    DialogPosition p;
    // The divisions truncate toward zero, then x goes down to a multiple of 8.
    const int x = (screenWidth - width) / 2 + 4;
    // Plain division would round a negative x up: a width of 1040 on a 1024 screen gives x = -4,
    // which has to go down to -8.
    p.x = x >= 0 ? x / 8 * 8 : -((-x + 7) / 8 * 8);
    p.y = (screenHeight - height) / 2;
    return p;
}

}  // namespace kz
