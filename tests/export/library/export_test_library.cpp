// A small export library: its interactive entry keeps a specification in
// the report and marks the entry used; its run-time entry writes the
// report's exportable fields and their values into the output file. An
// entry named "Run..." has the host export instead: AMOUNT then CITY (or,
// for "RunSum...", CITY and the sum of AMOUNT by CITY) into the output
// file, as text ("...Text"), dBASE ("...Dbase") or a worksheet; the answer
// of the host's export goes to the output file's name with ".rc". Called
// from the export type list, such an entry exports into the file that
// KZEXPTEST_OUTPUT names.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "expr/run/callbacks.h"

using kz::expr::ExportCallbackTable;

namespace {

// The alias of the exportable field of that name ("" when none).
std::string aliasOf(const ExportCallbackTable* table, const char* wanted) {
    char alias[9], field[130], description[256];
    std::uint32_t key = 0;
    for (int rc = table->getFirstExportField(alias, field, description, &key); rc == 0;
         rc = table->getNextExportField(alias, field, description, &key))
        if (std::strcmp(field, wanted) == 0) return alias;
    return {};
}

int hostExport(int index, const ExportCallbackTable* table, const std::string& name, const char* output) {
    const bool summary = name.rfind("RunSum", 0) == 0;
    const unsigned format = name.find("Text") != std::string::npos    ? 0x1
                            : name.find("Dbase") != std::string::npos ? 0x4
                                                                      : 0x2;
    table->setExportEntryFlags(index, 0x7F);
    table->setExportRunOptions(index, format | (summary ? 0x20000 : 0x10000));
    const std::string city = aliasOf(table, "CITY"), amount = aliasOf(table, "AMOUNT");
    if (summary) {
        table->setExportSelectionField(index, city.c_str(), "CITY", nullptr, nullptr, 10);
        table->addExportSelectionField(index, amount.c_str(), "AMOUNT", nullptr, nullptr, 1);
    } else {
        table->setExportSelectionField(index, amount.c_str(), "AMOUNT", nullptr, nullptr, 0);
        table->addExportSelectionField(index, city.c_str(), "CITY", nullptr, nullptr, 0);
    }
    table->setExportOutputFile(index, output);
    const int rc = table->runExport(index);
    if (std::FILE* f = std::fopen((std::string(output) + ".rc").c_str(), "w")) {
        std::fprintf(f, "%d", rc);
        std::fclose(f);
    }
    return rc;
}

}  // namespace

extern "C" int KZEXP_InteractiveEntry(int index, void*, void*, const ExportCallbackTable* table, int count,
                                      const char* name) {
    if (!table || count != 13) return 1;
    if (std::strncmp(name, "Run", 3) == 0) {
        const char* output = std::getenv("KZEXPTEST_OUTPUT");
        return output ? hostExport(index, table, name, output) : 1;
    }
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
    if (std::strncmp(name, "Run", 3) == 0) return hostExport(index, table, name, output);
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
