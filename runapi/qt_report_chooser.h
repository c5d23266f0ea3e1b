#pragma once
// The report choice the run-time API shows when its caller named no report
// and runs a Qt user interface: the file-open dialog for a report file or a
// report library, then the library's reports in a list.
#include "runapi/runtime_session.h"

namespace kz::runapi {

class QtReportChooser : public ReportChooser {
public:
    // Nothing is shown (NotShown) when the calling program has no Qt
    // application that shows windows.
    ReportChoice choose(bool sqlEdition, const std::string& caller) override;
    ListChoice chooseItem(const std::string& title, const std::string& label,
                          const std::vector<std::string>& items) override;
};

}  // namespace kz::runapi
