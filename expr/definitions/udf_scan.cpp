/*
 * Builds function prototypes for display and traces who calls a user-defined function. The scans
 * leave their answers as bits in the type words of functions and the flags of fields, so a later
 * scan can overwrite what an earlier one left. Two of them look for callers, one a single level
 * deep and one through chains of functions; the third goes the other way, from used fields down to
 * the functions they need. The chained scans repeat until a pass adds no mark, and they end
 * because marks are only added during the repetition.
 */
#include <algorithm>

#include "expr/builtins/builtin_table.h"
#include "expr/definitions/udf.h"
#include "model/composite.h"
#include "platform/codepage/codepage.h"

namespace kz::expr {

namespace {

constexpr std::uint32_t kMarkChanged = 0x10;
constexpr std::uint32_t kMarkWork = 0x20;

// A function without compiled code has an empty vector and counts as calling nothing.
bool calls(const std::vector<std::uint8_t>& code, std::int32_t id) {
    return codeCallsUdf(code.data(), code.size(), id);
}

// The calculation code and total condition code of an entry.
template <typename F>
void forEachCode(FieldEntry& e, F f) {
    // The two tests are independent, so f can run twice for one entry and must tolerate that.
    if (e.fieldFlags & kFfCalculation) f(e.code);
    if (e.isTotal()) f(e.totalCondCode);
}

}  // namespace

std::string formatFunctionPrototype(std::string_view name, const UdfList& udfs, Edition edition) {
    int code = findBuiltinExact(name, edition);
    if (code >= 0) {
        const BuiltinFuncEntry* row = builtinEntry(code, edition);
        return formatPrototype(row->name, row->argumentList);
    }
    const UdfEntry* last = nullptr;
    // Runs to the end so that the last function of the name wins, unlike findByName, which gives
    // the first.
    for (std::size_t i = 0; i < udfs.size(); ++i)
        if (codepage::equalNoCase(udfs.at(i).name, name)) last = &udfs.at(i);
    if (!last) return {};
    return formatPrototype(last->name, last->argumentTypes.empty() ? nullptr : last->argumentTypes.data());
}

bool markUdfUsers(CKzComposite& model, UdfList& udfs, std::int32_t id) {
    bool any = false;
    // Old marks are cleared on all fields before the scan, so what is set afterwards belongs to
    // this id alone.
    for (auto& f : model.fields) f->fieldFlags &= ~(kMarkChanged | kMarkWork);
    for (std::size_t i = 0; i < udfs.size(); ++i) {
        UdfEntry& u = udfs.at(i);
        u.typeWord &= ~(kMarkChanged | kMarkWork);
        // The function itself is marked but does not count as a user, even when it calls itself.
        if ((u.id & 0x7FFF) == (id & 0x7FFF)) {
            u.typeWord |= kMarkChanged | kMarkWork;
        } else if (calls(u.code, id)) {
            u.typeWord |= kMarkChanged | kMarkWork;
            any = true;
        }
    }
    for (auto& f : model.fields)
        forEachCode(*f, [&](const std::vector<std::uint8_t>& code) {
            if (calls(code, id)) {
                f->fieldFlags |= kMarkChanged | kMarkWork;
                any = true;
            }
        });
    return any;
}

bool markUdfDependents(CKzComposite& model, UdfList& udfs, std::int32_t id) {
    bool any = false;
    for (std::size_t i = 0; i < udfs.size(); ++i) {
        UdfEntry& u = udfs.at(i);
        u.typeWord &= ~kMarkWork;
        if ((u.id & 0x7FFF) == (id & 0x7FFF)) u.typeWord |= kMarkWork;
    }
    // Repeating makes the result independent of list order. With C calling B and B calling A,
    // listed as C, B, A, the first pass marks B, the second C, and the third finds nothing new.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < udfs.size(); ++i) {
            UdfEntry& u = udfs.at(i);
            if (u.typeWord & kMarkWork) continue;
            for (std::size_t k = 0; k < udfs.size(); ++k)
                if ((udfs.at(k).typeWord & kMarkWork) && calls(u.code, udfs.at(k).id)) {
                    u.typeWord |= kMarkWork;
                    changed = any = true;
                    break;
                }
        }
    }
    // Functions are settled by now, so one pass over the calculations catches indirect dependence
    // too. Total conditions are not looked at here.
    for (auto& f : model.fields) {
        if (!(f->fieldFlags & kFfCalculation)) continue;
        for (std::size_t k = 0; k < udfs.size(); ++k)
            if ((udfs.at(k).typeWord & kMarkWork) && calls(f->code, udfs.at(k).id)) {
                f->fieldFlags |= kMarkChanged;
                any = true;
                break;
            }
    }
    return any;
}

void markUsedUdfs(CKzComposite& model, UdfList& udfs) {
    // Clearing first drops the bit from functions that are no longer reached.
    for (std::size_t i = 0; i < udfs.size(); ++i) udfs.at(i).typeWord &= ~kUdfUsed;
    for (auto& f : model.fields) {
        if (!(f->fieldFlags & kFfUsed) || f->isDuplicate()) continue;
        forEachCode(*f, [&](const std::vector<std::uint8_t>& code) {
            for (std::size_t k = 0; k < udfs.size(); ++k)
                if (calls(code, udfs.at(k).id)) udfs.at(k).typeWord |= kUdfUsed;
        });
    }
    // Spreads the bit from callers to callees. A callee later in the list is handled in the same
    // pass, an earlier one in the next.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < udfs.size(); ++i) {
            UdfEntry& u = udfs.at(i);
            if (!(u.typeWord & kUdfUsed)) continue;
            for (std::size_t k = 0; k < udfs.size(); ++k) {
                UdfEntry& callee = udfs.at(k);
                if (!(callee.typeWord & kUdfUsed) && calls(u.code, callee.id)) {
                    callee.typeWord |= kUdfUsed;
                    changed = true;
                }
            }
        }
    }
}

}  // namespace kz::expr
