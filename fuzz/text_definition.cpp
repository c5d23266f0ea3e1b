// Fuzz target: the input read as a text report definition (the wizard's
// script) into a new report over a small table of every field type.
#include <cstdint>
#include <cstring>
#include <string>

#include "document/kz_doc.h"
#include "document/report_script.h"
#include "fuzz/fuzz_support.h"
#include "model/composite.h"
#include "xbase/xbase_tables.h"

namespace {

// A dBASE III table without records: NAME C20, AMOUNT N10.2, PAID L1, DUE D8, QTY N5.
std::string ordersTable() {
    struct F {
        const char* name;
        char type;
        int len, dec;
    };
    const F fields[] = {
        {"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"PAID", 'L', 1, 0}, {"DUE", 'D', 8, 0}, {"QTY", 'N', 5, 0}};
    std::string b(32, '\0');
    b[0] = 0x03;
    const int headerLen = 32 + 32 * 5 + 1;
    int recordLen = 1;
    for (const auto& f : fields) recordLen += f.len;
    b[8] = static_cast<char>(headerLen & 0xFF);
    b[9] = static_cast<char>(headerLen >> 8);
    b[10] = static_cast<char>(recordLen);
    for (const auto& f : fields) {
        std::string d(32, '\0');
        std::memcpy(d.data(), f.name, std::strlen(f.name));
        d[11] = f.type;
        d[16] = static_cast<char>(f.len);
        d[17] = static_cast<char>(f.dec);
        b += d;
    }
    return b + "\x0D\x1A";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    static const std::string table = ordersTable();
    std::string tablePath =
        kz::fuzz::writeInput("ORDERS.DBF", reinterpret_cast<const std::uint8_t*>(table.data()), table.size()).string();
    const auto script = kz::fuzz::writeInput("kzscript.spt", data, size);
    kz::CKzComposite model;
    kz::XbaseTables& tables = kz::XbaseTables::attach(model);
    int slot = -1;
    if (tables.openTable(tablePath, slot, true, nullptr) != kz::EngineError::Ok) std::abort();
    kz::CKzDoc doc;
    doc.NewEmptyReport();
    kz::doc::ModelScriptHost host(doc, model);
    kz::doc::ScriptResult result;
    kz::doc::ReadReportScript(doc, script, host, &result);
    return 0;
}
