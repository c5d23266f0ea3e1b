// A small export library: its interactive entry keeps a specification in
// the report and marks the entry used; its run-time entry writes the
// report's exportable fields and their values into the output file.
#include <cstdio>
#include <cstring>

#include "expr/run/callbacks.h"

using kz::expr::ExportCallbackTable;

extern "C" int KZEXP_InteractiveEntry(int index, void*, void*, const ExportCallbackTable* table, int count,
                                      const char* name) {
    if (!table || count != 13) return 1;
    const char spec[] = "spec of ";
    char text[64];
    std::snprintf(text, sizeof text, "%s%s", spec, name);
    table->setExportSpec(index, static_cast<unsigned short>(std::strlen(text)), text);
    table->setExportEntryValue(index, 1, 1);
    return 0;
}

extern "C" int KZEXP_RuntimeEntry(int index, void*, void*, const ExportCallbackTable* table, int count,
                                  const char* name, int mode, const char*, const char* output) {
    if (!table || count != 13) return 1;
    std::FILE* f = std::fopen(output, "w");
    if (!f) return 1;
    std::fprintf(f, "%s mode %d\n", name, mode);
    const void* spec = nullptr;
    unsigned short length = 0;
    if (table->getExportSpec(index, &length, &spec) == 0 && spec)
        std::fprintf(f, "%.*s\n", static_cast<int>(length), static_cast<const char*>(spec));
    table->setExportEntryFlags(index, 0x7F);  // every kind of field
    char alias[9], field[130], description[256];
    std::uint32_t key = 0;
    for (int rc = table->getFirstExportField(alias, field, description, &key); rc == 0;
         rc = table->getNextExportField(alias, field, description, &key))
        std::fprintf(f, "%s.%s\n", alias, field);
    std::fclose(f);
    return 0;
}
