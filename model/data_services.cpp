/*
 * Builds each fallback service on its first call, so even static initializers can use it.
 */
#include "model/data_services.h"

namespace kz {

DatabaseContainerService& noDatabaseContainer() {
    static DatabaseContainerService none;
    return none;
}

ReportDictionaryService& noReportDictionary() {
    static ReportDictionaryService none;
    return none;
}

}  // namespace kz
