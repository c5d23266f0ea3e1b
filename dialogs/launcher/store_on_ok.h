#pragma once
// OK's step in the item dialogs whose model may refuse what the form
// shows: the model stores into a copy of the item, so a refusal leaves the
// item whole; the refusal is shown and the form stays open for a mend.
#include <QDialog>
#include <utility>

#include "dialogs/launcher/launcher_context.h"
#include "dialogs/launcher/launcher_form.h"
#include "launcher/report_set.h"

namespace kz::launcher {

// store(ReportItem&) answers an optional refusal text; boxType is the
// message box's type for it.
template <class Store>
void storeOnOk(QDialog* d, ReportSet& set, ReportItem& item, int boxType, Store store) {
    ReportItem work = item;
    if (const auto refusal = store(work)) {
        launcherBox(boxType, *refusal, kLauncherCaption);
        return;
    }
    item = std::move(work);
    set.Changed = true;
    d->accept();
}

}  // namespace kz::launcher
