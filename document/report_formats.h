#pragma once
// A report's own number, date and time formats (saved with it) and the
// program's international settings: a new report takes the program's, an
// open report's replace them while it is open.
#include "document/report_data.h"
#include "services/intl_settings.h"

namespace kz::doc {

// The formats a new report takes from the program's settings.
Formats formatsFrom(const kz::IntlSettings& intl);
// The program's settings with the report's formats in place of its own.
kz::IntlSettings intlWithFormats(kz::IntlSettings program, const Formats& formats);
// The report's date order from its short date picture: 0 month first, 1
// day first, 2 year first.
int dateOrderOf(const Formats& formats);

}  // namespace kz::doc
