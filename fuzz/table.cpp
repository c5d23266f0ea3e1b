// Fuzz target: a table file opened into a record model and every record
// decoded. The same bytes stand as the table's memo file of each kind, so
// that memo headers and blocks are read too.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "xbase/xbase_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    std::string path = kz::fuzz::writeInput("FUZZ.DBF", data, size).string();
    kz::fuzz::writeInput("FUZZ.DBT", data, size);
    kz::fuzz::writeInput("FUZZ.FPT", data, size);
    for (const int ansi : {1, 0}) {
        kz::CKzComposite model;
        model.compare.dbCharsAnsi = ansi;
        kz::XbaseTables& tables = kz::XbaseTables::attach(model);
        int slotIndex = -1;
        std::string p = path;
        if (tables.mfopen(p, slotIndex, true, nullptr) != kz::EngineError::Ok) return 0;
        kz::TableSlot& slot = *model.Slot(slotIndex);
        if (model.PrepareRecordAccess(0) != kz::EngineError::Ok) return 0;
        // Tables may claim millions of records; the first ones show the decoding.
        const std::uint32_t last = slot.recordCount < 2000 ? slot.recordCount : 2000;
        for (std::uint32_t n = 1; n <= last; ++n) {
            slot.recordNumber = n;
            tables.IsRecordDeleted(slot, n);
            tables.lmfrdflds(slot);
        }
        model.EndRecordAccess();
    }
    return 0;
}
