#pragma once
// Loading of the system's companion libraries (the output driver, the export
// drivers) with their interface version: a library exports getAPIVersion,
// answering its version; a library without it, or with an older version,
// is refused with a message and unloaded. Libraries are loaded only by an
// absolute path in the program's library folder or its registered folder.
#include <string>

#include "services/library_manager.h"

namespace kz {

// A loaded library (opaque; free it with freeModule).
using ModuleHandle = void*;
using GetApiVersionFn = int (*)();

// The loaded module, or null after a message: 624 "Cannot load printer
// library file %s" when it cannot be loaded (or lies outside the trusted
// folders), "Error Loading %s. Required Version: %d;  Actual version: %d"
// (captioned "Error Loading DLL") when the version check fails. The caller
// owns the module and frees it with freeModule.
ModuleHandle loadVersionedLibrary(const CExplicitLibraryManager& manager, const std::string& path, int required);

// Loads a library for its own sake (the /D switch): only from the library
// folder; null when it cannot be loaded. No message.
ModuleHandle loadPlainLibrary(const CExplicitLibraryManager& manager, const std::string& nameOrPath,
                              std::string* error = nullptr);

void* moduleSymbol(ModuleHandle module, const char* name);
void freeModule(ModuleHandle module);

}  // namespace kz
