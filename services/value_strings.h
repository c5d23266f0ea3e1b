#pragma once
// String-table ids of the value services' texts (resources/strings/services.txt).

namespace kz {

enum ValueStringId : unsigned {
    // Placeholders of time pictures.
    kStrPicHours2 = 802,   // "hh"
    kStrPicMinutes = 803,  // "mm"
    kStrPicSeconds = 804,  // "ss"
    kStrPicHours1 = 805,   // "h"
    kStrPicAm = 807,       // "am"
    // Placeholders of date pictures.
    kStrPicMonth2 = 1391,     // "mm"
    kStrPicDay2 = 1392,       // "dd"
    kStrPicYear2 = 1393,      // "yy"
    kStrPicMonth3 = 1394,     // "mmm"
    kStrPicYear4 = 1395,      // "yyyy"
    kStrPicMonthName = 1396,  // "mmmmmmmmm"
    // Month names: base + month 1..12.
    kStrMonthNameBase = 1207,
    kStrMonthAbbrevBase = 1220,
};

}  // namespace kz
