#pragma once
// A page of a property sheet run by template name: the page's controls
// through a DialogHost, as a dialog procedure sees them, and the steps a
// sheet asks of its page (taking its fields when it is left, applying,
// finishing when the sheet is closed without its OK).
#include <cstdint>
#include <string>

#include "platform/dialogs/dialog_runner.h"

namespace kz {

class SheetPage {
public:
    virtual ~SheetPage() = default;
    // The page's template (its caption is the tab's text).
    virtual std::string templateName() const = 0;
    // The help context of the sheet's Help button while the page is on top.
    virtual int helpContext() const { return 0; }
    // The controls exist: fill them.
    virtual void init(DialogHost& /*host*/) {}
    // A button was pressed or a control changed.
    virtual void command(DialogHost& /*host*/, int /*id*/, std::intptr_t /*value*/) {}
    // The page is left or the sheet confirmed: its fields are taken with
    // their checks; false keeps it on top.
    virtual bool leave(DialogHost& /*host*/) { return true; }
    // The sheet's Apply, and OK for every page that was shown; false keeps
    // the sheet open with this page on top.
    virtual bool apply(DialogHost& host) { return leave(host); }
    // The sheet is closed by its Close button: the fields are taken, no
    // check keeps the page.
    virtual void finish(DialogHost& /*host*/) {}
};

}  // namespace kz
