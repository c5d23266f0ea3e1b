#include "document/file_locator.h"

namespace kz::doc {

std::optional<std::string> FileLocator::locate(const kz::LocateRequest&) { return std::nullopt; }

FileLocator& noFileLocator() {
    static FileLocator none;
    return none;
}

}  // namespace kz::doc
