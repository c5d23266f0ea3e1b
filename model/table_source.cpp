#include "model/table_source.h"

#include "model/engine_errors.h"

namespace kz {

EngineError TableSource::openTable(std::string& /*path*/, int& /*slotIndex*/, bool /*newSlot*/, const char* /*alias*/) {
    return EngineError::CannotOpenTable;
}

}  // namespace kz
