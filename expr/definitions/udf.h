#pragma once
// User-defined functions: the record model's list of loaded functions.
// Compiled code calls a function by its id (OpCallUdf, low 15 bits).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/edition.h"

namespace kz::expr {

// One user-defined function: its id, name, declaration and body, argument
// and result types, and its compiled code.
struct UdfEntry {
    std::int32_t id = 0;
    // Result value-type bits (character 0, numeric 4, logical 0x100, date
    // 0x200, memo 0x2000, date-time 0x10000, time 0x20000), the attribute
    // bit 0x1000, work marks 0x10/0x20 and the used bit 0x8000.
    std::uint32_t typeWord = 0;
    std::uint8_t resultType = 0;  // 1, 4, 7, 22, 23 or 65 (logical)
    std::int32_t argumentCount = 0;
    std::int32_t value16 = -1;     // the library's record 7, -1 when absent
    std::uint8_t libraryFlag = 0;  // 0 user library, 1 system library
    std::string name;              // at most 20 characters
    std::string declaration;       // at most 256 characters
    // Count byte, then one type code per argument (1, 4, 7, 9 memo, 22, 23,
    // 65; 0x20 added when the body reads the argument's previous value). A
    // function without arguments: {1, 6}.
    std::vector<std::uint8_t> argumentTypes;
    std::string body;                // padded with the rename reserve
    std::vector<std::uint8_t> code;  // empty: could not be compiled

    bool hasCode() const { return !code.empty(); }
};

// Value-type bits of a function result.
constexpr std::uint32_t kUdfTypeMask = 0x32304;
constexpr std::uint32_t kUdfAttribute = 0x1000;
constexpr std::uint32_t kUdfUsed = 0x8000;

// The user-defined functions loaded into a record model, in load order.
class UdfList {
public:
    // Appends an empty function with the highest id in the list plus 1.
    UdfEntry& add();
    // Removes a function (its id is not reused while a higher one exists).
    void remove(const UdfEntry* entry);
    void clear() { entries_.clear(); }

    // The function whose id equals id in the low 15 bits; nullptr if none.
    const UdfEntry* findById(std::int32_t id) const;
    UdfEntry* findById(std::int32_t id);
    // First function of that name, case ignored (exact), or the first whose
    // name begins with the given name (abbreviation).
    const UdfEntry* findByName(std::string_view name) const;
    const UdfEntry* findByAbbreviation(std::string_view name) const;

    std::size_t size() const { return entries_.size(); }
    UdfEntry& at(std::size_t i) { return *entries_[i]; }
    const UdfEntry& at(std::size_t i) const { return *entries_[i]; }

private:
    std::vector<std::unique_ptr<UdfEntry>> entries_;
};

// Walks code from its first instruction to the end opcode and answers
// whether it calls the given built-in (OpCallBuiltin) or user function
// (OpCallUdf), comparing the low 15 bits of the function word.
bool codeCallsBuiltin(const std::uint8_t* code, std::size_t length, int builtinCode);
bool codeCallsUdf(const std::uint8_t* code, std::size_t length, std::int32_t udfId);

// Whether a used calculation or any of the used functions calls PREVIOUS:
// the report run then keeps the previous record's values. codes: the
// compiled codes of the used calculations and total conditions.
bool usesPreviousFunction(const std::vector<const std::vector<std::uint8_t>*>& codes, const UdfList& udfs);

}  // namespace kz::expr

namespace kz {
class CKzComposite;
}

namespace kz::expr {

// The prototype of a function for the calculation editor: built-in rows
// first (exact name, case ignored), then the last user function of that
// name; empty when none.
std::string formatFunctionPrototype(std::string_view name, const UdfList& udfs, Edition edition);

// Scans of callers over the record model's calculations (their code) and
// totals (their condition code):
// markUdfUsers clears the work marks (0x10, 0x20) of all field entries and
// functions, marks the function, every function calling it directly and
// every calculation and total calling it (0x30); true when any caller.
bool markUdfUsers(CKzComposite& model, UdfList& udfs, std::int32_t id);
// markUdfDependents marks the function and, until nothing changes, every
// function calling a marked one (0x20); then every calculation calling a
// marked function gets 0x10. True when anything depends on it.
bool markUdfDependents(CKzComposite& model, UdfList& udfs, std::int32_t id);
// markUsedUdfs sets the used bit (0x8000) of every function called,
// directly or through others, by a used (0x8000), non-duplicate
// calculation or total.
void markUsedUdfs(CKzComposite& model, UdfList& udfs);

}  // namespace kz::expr
