#pragma once
// String-table ids of the application shell's texts (resources/strings/app.txt).

namespace kz {

enum AppStringId : unsigned {
    kStrProductName = 2,
    kStrGNeedsReport = 618,
    kStrCannotLoadDriver = 624,
    kStrNoMasterTable = 677,
    kStrProductVersion = 838,
    kStrCannotOpenKind = 61004,
    kStrNoViewerRun = 61005,
    kStrNotALibrary = 61008,
    kStrCannotPrint = 61009,
};

}  // namespace kz
