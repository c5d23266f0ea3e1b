/*
 * Decodes a table into lines of text that can be compared with the output of a separate Python
 * reader. dumpTable opens the table in a model of its own, walks its records by number and turns
 * each field entry into a prefixed value with canonicalValue, whose choice follows the entry's
 * type flags. runOracle runs the Python script on a list of tables and splits its output file into
 * one section per table.
 */
#include "tests/xbase/table_dump.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "services/calendar.h"
#include "tests/support/test_support.h"
#include "tests/xbase/xbase_model.h"

namespace kz::test {

namespace {

std::string hex(const char* s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (; *s; ++s) {
        // Without the cast a byte above 0x7F could be negative and index before the digit table;
        // 0xE4 gives "e4".
        auto c = static_cast<unsigned char>(*s);
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

std::string number(double v) {
    char buf[64];
    // Fifteen significant digits hide the last-bit noise of a double: 0.1 + 0.2 is written as 0.3.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    return std::string(buf, r.ptr);
}

std::string isoDate(std::int32_t day) {
    DateRecord d = dateOfDay(day);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

// Null bits count from 1, and an n of 0 or less is not null: n = 9 is bit 0 of byte 1. Bits past
// the stored flags read as not null.
bool nullBitSet(const XbaseTableFiles& files, int n) {
    if (n <= 0 || files.nullFlags.empty()) return false;
    std::size_t byte = static_cast<std::size_t>(n - 1) / 8;
    return byte < files.nullFlags.size() && ((files.nullFlags[byte] >> ((n - 1) % 8)) & 1);
}

}  // namespace

std::string canonicalValue(const XbaseTables& tables, const TableSlot& slot, const FieldEntry& e) {
    if (nullBitSet(tables.files(slot), e.nullBit)) return "NULL";
    std::uint32_t type = e.valueType();
    if (type & kFfMemo) return "M@" + std::to_string(memoHeaderOf(e.value)->readOffset);
    if (type & kFfNumeric) {
        if (e.valueState & kVsBlank) return "INVALID_N";
        double v = e.numberValue();
        if (isBlankNumber(v)) return "BLANK";
        return "N:" + number(v);
    }
    if (type & kFfDate) {
        std::int32_t d = e.dayValue();
        if (d == kBlankDate) return "BLANK";
        if (d == kInvalidDate) return "INVALID";
        return "D:" + isoDate(d);
    }
    if (type & kFfDateTime) {
        std::int32_t d = e.dayValue();
        if (d == kBlankDate) return "BLANK";
        // The fraction of a second is cut off: 3723.9 seconds become 3723 and print as 01:02:03.
        auto secs = static_cast<long long>(e.timeValue() / 1e6);
        char buf[32];
        std::snprintf(buf, sizeof buf, " %02lld:%02lld:%02lld", secs / 3600, secs / 60 % 60, secs % 60);
        return "T:" + isoDate(d) + buf;
    }
    if (type & kFfLogical) return e.logicalValue() ? "L:1" : "L:0";
    return "S:" + hex(e.textValue());
}

TableDump dumpTable(const std::string& path, bool oem) {
    TableDump out;
    CKzComposite model;
    model.compare.dbCharsAnsi = oem ? 0 : 1;
    std::string p = path;
    int slotIndex = -1;
    out.openCode = xbase(model).mfopen(p, slotIndex, true, nullptr);
    if (out.openCode != EngineError::Ok) return out;
    TableSlot& slot = *model.Slot(slotIndex);
    for (auto& f : model.fields) out.fields.push_back("F " + f->name + " " + std::string(1, f->typeLetter));
    // The same code now carries the result of the preparation; on failure the field lines are kept
    // and the records stay empty.
    out.openCode = model.PrepareRecordAccess(0);
    if (out.openCode != EngineError::Ok) return out;
    for (std::uint32_t n = 1; n <= slot.recordCount; ++n) {
        // Cleared per record, so that recordErrors holds an error of this record and not one left
        // from before.
        model.engine.lastError = EngineError::Ok;
        slot.recordNumber = n;
        bool deleted = xbase(model).IsRecordDeleted(slot, n);
        xbase(model).lmfrdflds(slot);
        std::string line = std::string("R ") + (deleted ? "1" : "0") + "\t";
        bool first = true;
        for (auto& f : model.fields) {
            if (!first) line += "\t";
            first = false;
            line += canonicalValue(xbase(model), slot, *f);
        }
        out.records.push_back(line);
        out.recordErrors.push_back(model.engine.lastError);
    }
    model.EndRecordAccess();
    return out;
}

std::vector<std::pair<std::string, std::vector<std::string>>> runOracle(const std::vector<std::string>& paths) {
    TempDir dir;
    std::string outFile = (dir / "oracle.txt").string();
    std::string cmd = "/usr/bin/python3 '" + sourceFile("tests/xbase/dbf_oracle.py").string() + "' '" + outFile + "'";
    for (const auto& p : paths) cmd += " '" + p + "'";
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;
    // A failed run answers an empty list, not partial sections.
    if (std::system(cmd.c_str()) != 0) return sections;
    std::ifstream in(outFile);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("== ", 0) == 0)
            sections.push_back({line.substr(3), {}});
        else if (!sections.empty())
            sections.back().second.push_back(line);
    }
    return sections;
}

}  // namespace kz::test
