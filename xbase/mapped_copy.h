#pragma once
// A copy out of a file mapping that survives the file being cut short by
// another program: touching a mapped page past a file's end raises SIGBUS,
// which would end the process. The copy answers false instead, and the
// caller reads the file itself. The handler is installed on first use and
// hands any SIGBUS not raised inside such a copy to the handler before it.
#include <cstddef>

namespace kz {

bool copyFromMapping(void* to, const void* from, std::size_t count);

}  // namespace kz
