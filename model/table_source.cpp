#include "model/table_source.h"

#include "model/engine_errors.h"

namespace kz {

int TableSource::openTable(std::string& /*path*/, int& /*slotIndex*/, bool /*newSlot*/, const char* /*alias*/) {
    return kEngCannotOpenTable;
}

}  // namespace kz
