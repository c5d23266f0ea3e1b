#pragma once
// The report's text file as a data source: the open file, its path, the
// name a file without blocks gives its one field, the first field its
// blocks made, and how its text is encoded. The record model keeps one.
#include <string>

#include "platform/files/xb_file.h"

namespace kz {

struct FieldEntry;

struct TextFileState {
    XbFile file;            // read with writes by others denied
    std::string path;       // empty: no text file
    std::string baseName;   // the one field of a file without blocks
    FieldEntry* firstTextField = nullptr;
    bool hasBlocks = false;
    bool ansi = true;       // Windows ANSI text; false: DOS OEM text to convert
};

}  // namespace kz
