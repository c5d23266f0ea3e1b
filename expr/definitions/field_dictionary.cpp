/*
 * Finds which calculations and totals use which fields by walking their compiled code, keeps the
 * field numbers in that code right after a delete, and purges unused definitions. The purge and
 * the text file change share two mark bits on the entries. A text file change takes two steps:
 * checkTextFileChange prepares it and notes it in TextFileState, then applyTextFileChange
 * completes it or cancelTextFileChange undoes it. The marks must stay untouched between the steps,
 * because apply deletes what check marked.
 */
#include "expr/definitions/field_dictionary.h"

#include <cmath>
#include <limits>
#include <vector>

#include "services/space_dot.h"
#include "expr/compile/code_analysis.h"
#include "expr/run/code_format.h"
#include "expr/compile/compile.h"
#include "expr/definitions/expr_text_rename.h"
#include "expr/definitions/field_definition.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/engine_errors.h"

namespace kz::expr {

namespace {

// Both opcodes carry the field index as a 32-bit integer right behind the opcode byte, so the
// walks below read it at ip + 1.
bool isFieldRef(std::uint8_t op) { return op == OpPushField || op == OpPushPreviousField; }

bool isParameter(const FieldEntry& e) { return (e.optionFlags & 0x10) != 0; }

}  // namespace

const std::vector<std::uint8_t>* entryCode(const FieldEntry& e) {
    if (e.isTotal()) return &e.totalCondCode;
    if (e.fieldFlags & kFfCalculation) return &e.code;
    return nullptr;
}

bool codeRefersToField(const std::uint8_t* code, std::size_t length, int fieldIndex) {
    bool found = false;
    walkCode(code, length, [&](const std::uint8_t* ip) {
        if (isFieldRef(*ip) && readI32(ip + 1) == fieldIndex) found = true;
        return !found;
    });
    return found;
}

bool codeRefersToField(const std::vector<std::uint8_t>& code, int fieldIndex) {
    return !code.empty() && codeRefersToField(code.data(), code.size(), fieldIndex);
}

// Entries already marked for removal do not count as users, so a caller can mark what will go and
// ask whether anything else needs the field.
FieldEntry* findFieldUser(CKzComposite& model, int fieldIndex) {
    for (auto& up : model.fields) {
        FieldEntry* e = up.get();
        if (e->isDuplicate() || (e->fieldFlags & (kFfWorkMark | kFfMarked))) continue;
        if ((e->fieldFlags & kFfCalculation) && codeRefersToField(e->code, fieldIndex)) return e;
        if (e->isTotal() && codeRefersToField(e->totalCondCode, fieldIndex)) return e;
    }
    return nullptr;
}

// Each code is walked twice: the first pass only looks for the deleted index, the second lowers
// the higher ones. With deleted = 5, a code naming 3 and 7 ends up naming 3 and 6, while a code
// naming 5 and 7 is emptied as a whole.
void renumberCodeRefs(CKzComposite& model, int deleted, const FieldEntry* deletedEntry) {
    auto renumber = [&](std::vector<std::uint8_t>& code) {
        if (code.empty()) return;
        bool refersToDeleted = false;
        walkCode(code.data(), code.size(), [&](const std::uint8_t* ip) {
            if (isFieldRef(*ip) && readI32(ip + 1) == deleted) refersToDeleted = true;
            return !refersToDeleted;
        });
        if (refersToDeleted) {
            code.clear();
            code.shrink_to_fit();
            return;
        }
        walkCode(code.data(), code.size(), [&](const std::uint8_t* ip) {
            if (isFieldRef(*ip)) {
                std::int32_t idx = readI32(ip + 1);
                // The index is overwritten with one of the same size, so the walk stays in step.
                // An index equal to deleted cannot occur here, since the first pass has ruled it
                // out.
                if (idx > deleted) writeU32(const_cast<std::uint8_t*>(ip + 1), std::uint32_t(idx - 1));
            }
            return true;
        });
    };
    for (auto& up : model.fields) {
        FieldEntry* e = up.get();
        if (e == deletedEntry) continue;
        if (e->fieldFlags & kFfCalculation) renumber(e->code);
        if (e->isTotal()) renumber(e->totalCondCode);
        if (ValidationSlot* v = validationSlot(model, e)) renumber(v->code);
    }
    // The deleted entry's validation goes with it (another entry may later
    // take its place in memory).
    if (deletedEntry) dropValidationSlot(model, deletedEntry);
    ExprState& es = exprState(model);
    // With deleted = 4, a queryEntry of 4 becomes -1 for none, 6 becomes 5, and 2 or -1 stays.
    if (es.queryEntry == deleted)
        es.queryEntry = -1;
    else if (es.queryEntry > deleted)
        --es.queryEntry;
}

bool valueIsNotBlank(CKzComposite& model, const FieldEntry& e, std::uint8_t* value) {
    if (!value) return false;
    std::uint32_t t = e.valueType();
    auto timeBlank = [](double v) { return isBlankNumber(v) || v == std::numeric_limits<double>::infinity(); };
    auto dateBlank = [](std::int32_t d) { return d == kBlankDate || d == kInvalidDate; };
    if (t & kFfNumeric) {
        double v = readDouble(value);
        // A numeric zero counts as blank, and so does positive infinity, which timeBlank treats
        // the same way.
        return v != 0 && !isBlankNumber(v) && v != std::numeric_limits<double>::infinity();
    }
    if (t & kFfLogical) return value[0] != 0;
    if (t & kFfDate) return !dateBlank(readI32(value));
    // The value is a 4-byte date followed at offset 4 by an 8-byte time; one part that is not
    // blank is enough.
    if (t & kFfDateTime) return !dateBlank(readI32(value)) || !timeBlank(readDouble(value + 4));
    if (t & kFfTime) return !timeBlank(readDouble(value));
    // The text is taken from the entry, so value only had to be non-null to get this far. Spaces,
    // tabs and line breaks alone are blank.
    if (t & kFfMemo) {
        // The memo's text follows its header; a value without text is blank.
        const char* text = e.textValue();
        if (!text) return false;
        for (const char* p = text; *p; ++p)
            if (!(*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) return true;
        return false;
    }
    // trimRight works on the caller's buffer, so value must be writable.
    char* text = reinterpret_cast<char*>(value);
    return spacedot::trimRight(text, static_cast<unsigned char>(model.compare.spaceDotChar)) > 0;
}

void clearWorkMarks(CKzComposite& model) {
    for (auto& e : model.fields) e->fieldFlags &= ~std::uint32_t(kFfWorkMark | kFfMarked);
}

void markDependentFields(CKzComposite& model) {
    // Who refers to whom, gathered once: then the marks spread in one walk,
    // however long the chains are.
    const int n = int(model.fieldCount());
    // users[r] lists the entries that refer to entry r, the reverse of what the code holds. If
    // calculation 5 uses field 2 and total 7 uses 5, a mark on 2 puts 2, 5 and 7 into the queue in
    // that order.
    std::vector<std::vector<int>> users(static_cast<std::size_t>(n));
    auto note = [&](int user, int ref) {
        // The range test keeps a bad index in a code from reaching outside users, and a
        // self-reference is dropped because it can mark nothing new.
        if (ref >= 0 && ref < n && ref != user) users[std::size_t(ref)].push_back(user);
    };
    for (int u = 0; u < n; ++u) {
        const FieldEntry* e = model.fields[std::size_t(u)].get();
        auto refs = [&](const std::vector<std::uint8_t>& code) {
            if (!code.empty())
                walkCode(code.data(), code.size(), [&](const std::uint8_t* ip) {
                    if (isFieldRef(*ip)) note(u, readI32(ip + 1));
                    return true;
                });
        };
        if (e->fieldFlags & kFfCalculation) refs(e->code);
        if (e->isTotal()) refs(e->totalCondCode);
        // Duplicates and totals also depend on the field in sourceIndex, so they go when that
        // field goes.
        if (e->isDuplicate() || e->isTotal()) note(u, e->sourceIndex);
    }
    std::vector<int> queue;
    for (int i = 0; i < n; ++i)
        if (model.fields[std::size_t(i)]->fieldFlags & (kFfWorkMark | kFfMarked)) queue.push_back(i);
    // The queue grows while it is walked, so it is read by index. An entry enters it at most once,
    // because a marked one is skipped; that also ends circular references.
    for (std::size_t q = 0; q < queue.size(); ++q)
        for (int u : users[std::size_t(queue[q])]) {
            FieldEntry* e = model.fields[std::size_t(u)].get();
            if (e->fieldFlags & (kFfWorkMark | kFfMarked)) continue;
            e->fieldFlags |= kFfMarked;
            queue.push_back(u);
        }
}

int getUnusedKinds(CKzComposite& model) {
    int kinds = 0;
    for (auto& up : model.fields) {
        const FieldEntry* e = up.get();
        if (e->isDuplicate() || (e->fieldFlags & kFfUsed)) continue;
        // The bits add up: an unused total and an unused parameter give 6. The parameter test
        // comes before the calculation test, so an entry with both flags counts as a parameter.
        if (e->isTotal())
            kinds |= 2;
        else if (isParameter(*e))
            kinds |= 4;
        else if (e->fieldFlags & kFfCalculation)
            kinds |= 1;
    }
    return kinds;
}

// Only unused entries of the wanted kinds start the marking, but the spread to dependents looks
// neither at kinds nor at kFfUsed, so the count can include other definitions. The marks stay set
// for purgeAndClearMarks.
int markUnusedForPurge(CKzComposite& model, int kinds) {
    clearWorkMarks(model);
    for (auto& up : model.fields) {
        FieldEntry* e = up.get();
        if (e->isDuplicate() || (e->fieldFlags & kFfUsed)) continue;
        bool want = e->isTotal()                       ? (kinds & 2) != 0
                    : isParameter(*e)                  ? (kinds & 4) != 0
                    : (e->fieldFlags & kFfCalculation) ? (kinds & 1) != 0
                                                       : false;
        if (want) e->fieldFlags |= kFfWorkMark;
    }
    markDependentFields(model);
    int count = 0;
    for (auto& up : model.fields)
        if (!up->isDuplicate() && (up->fieldFlags & (kFfWorkMark | kFfMarked))) ++count;
    return count;
}

void purgeAndClearMarks(CKzComposite& model) {
    exprState(model);  // the deletes renumber code through the language's hook
    // Walking from the end keeps the indexes still to be visited valid: in a forward walk with 3
    // and 4 marked, deleting 3 would move 4 into its place and it would be skipped.
    for (int i = int(model.fieldCount()) - 1; i >= 0; --i) {
        FieldEntry* e = model.fields[std::size_t(i)].get();
        if (e->fieldFlags & (kFfWorkMark | kFfMarked)) model.DeleteFieldEntry(e, 1);
    }
    clearWorkMarks(model);
}

// A which other than 0 or 1 is ignored here and reads back as an empty string from getScopeText.
void setScopeText(CKzComposite& model, std::string_view text, int which) {
    ExprState& es = exprState(model);
    if (which < 0 || which > 1) return;
    es.scopeText[which] = std::string(text);
}

std::string getScopeText(CKzComposite& model, int which) {
    ExprState& es = exprState(model);
    return which >= 0 && which <= 1 ? es.scopeText[which] : std::string();
}

void freeScopeTexts(CKzComposite& model) {
    ExprState& es = exprState(model);
    es.scopeText[0].clear();
    es.scopeText[1].clear();
}

}  // namespace kz::expr

// ---- The report's text file ----------------------------------------------------

namespace kz::expr {

namespace {

// Every expression that names the text file's fields or the text file
// through the old alias is rewritten to the new one.
void renameInExpressionsForAlias(CKzComposite& model, const std::string& oldAlias, const std::string& newAlias) {
    ExprState& es = exprState(model);
    es.textFileAlias = newAlias;
    renameInExpressions(model, RenameAlias, -1, kClassTextFile, oldAlias, newAlias);
}

// Kept with the model's ExprState: the data engine's open and close functions, plus what
// checkTextFileChange noted for the step that follows it.
struct TextFileState {
    TextFileService service;
    // -1 means that no change is prepared. 0 also stands for a request that repeats the file and
    // alias in place; hadFile tells that apart from a first attach.
    int pending = -1;  // 0 attach, 1 change, 2 detach
    bool aliasOnly = false;
    std::string oldPath;
    std::string oldAlias;
    int newAnsi = 1;
    bool hadFile = false;
    std::string newPath;
    std::string newAlias;
};

// Created on first use. ExprState holds the state without its type, so the cast is right only as
// long as nothing else is stored in textFileState.
TextFileState& textState(CKzComposite& model) {
    ExprState& es = exprState(model);
    if (!es.textFileState) es.textFileState = std::make_shared<TextFileState>();
    return *static_cast<TextFileState*>(es.textFileState.get());
}

// Such a character would split the alias when it stands in an expression: my-file is refused for
// its minus sign, my_file passes. An empty name passes too.
bool nameHasOperatorChar(std::string_view name) {
    for (char c : name)
        if (c == ' ' || c == '\t' || std::string_view("+-/*^%(),=#<>$!'\"[]{}.:").find(c) != std::string_view::npos)
            return true;
    return false;
}

bool isTextFileField(const FieldEntry& e, int table) {
    return e.tableSlot == table && !e.isUserDefined() && !e.isDuplicate();
}

// Removes the fields the text file gave (with what depends on them) and
// closes the file.
void dropTextFileFields(CKzComposite& model, TextFileState& ts) {
    for (auto& up : model.fields)
        if (isTextFileField(*up, kClassTextFile)) up->fieldFlags |= kFfMarked;
    purgeAndClearMarks(model);
    if (ts.service.close) ts.service.close(model);
}

// Marks the fields for removal and what depends on them; LinkFieldDelete
// when a linking field would go.
EngineError markForRemoval(CKzComposite& model, int& count) {
    markDependentFields(model);
    count = 0;
    for (auto& up : model.fields) {
        if (!(up->fieldFlags & (kFfWorkMark | kFfMarked)) || up->isDuplicate()) continue;
        int index = model.GetFieldIndex(up.get());
        // A table's linkField names a field by index, so that field must not go. On this error
        // count covers only the entries before it, and the marks stay set.
        for (int i = 1; i < kMaxTables; ++i)
            if (const TableSlot* s = model.Slot(i); s && s->linkField == index) return EngineError::LinkFieldDelete;
        ++count;
    }
    return EngineError::Ok;
}

}  // namespace

TextFileService& textFileService(CKzComposite& model) { return textState(model).service; }

TextFileInfo getTextFileInfo(CKzComposite& model) {
    const ExprState& es = exprState(model);
    TextFileInfo info;
    if (es.hasTextFile) {
        info.path = es.textFilePath;
        info.alias = es.textFileAlias;
        info.ansi = es.textFileAnsi;
    }
    return info;
}

// A detach only sets marks, a first attach opens the file at once, and a new file is opened after
// the old fields are parked. The path and alias in ExprState are not written here; apply does
// that, so an Ok must be followed by apply or cancel.
EngineError checkTextFileChange(CKzComposite& model, TextFileRequest& req, int& count) {
    ExprState& es = exprState(model);
    TextFileState& ts = textState(model);
    clearWorkMarks(model);
    req.fieldInError = 0;
    count = 0;
    ts.pending = 0;
    ts.aliasOnly = false;
    ts.hadFile = es.hasTextFile;
    ts.newPath = req.path;
    ts.newAlias = req.alias;
    ts.newAnsi = req.ansi;

    if (!req.path.empty()) {
        if (nameHasOperatorChar(req.alias)) {
            req.fieldInError = 2;
            return EngineError::InvalidAlias;
        }
        for (int i = 0; i < kMaxTables; ++i)
            if (const TableSlot* s = model.Slot(i); s && sameName(s->alias, req.alias)) {
                req.fieldInError = 2;
                return EngineError::DuplicateAlias;
            }
    }
    if (req.path.empty()) {
        if (!es.hasTextFile) return EngineError::Ok;
        // The file stays open and its fields keep their table until apply, so cancelling a detach
        // only has to clear the marks.
        ts.pending = 2;
        for (auto& up : model.fields)
            if (isTextFileField(*up, kClassTextFile)) up->fieldFlags |= kFfWorkMark;
        return markForRemoval(model, count);
    }
    if (!es.hasTextFile) {
        EngineError rc = ts.service.open ? ts.service.open(model, req.path, req.alias) : EngineError::Ok;
        if (rc != EngineError::Ok) {
            req.fieldInError = 1;
            return rc;
        }
        return EngineError::Ok;
    }
    ts.oldAlias = es.textFileAlias;
    ts.oldPath = es.textFilePath;
    // Pending is still 0 and hadFile is true, so apply will store nothing but req.ansi.
    if (req.path == es.textFilePath && sameName(req.alias, es.textFileAlias) && !req.reread) return EngineError::Ok;
    ts.pending = 1;
    if (sameName(req.path, es.textFilePath) && !req.reread) {
        ts.aliasOnly = true;
        return EngineError::Ok;
    }
    // A new file: the old fields wait under table 240 until the new file's
    // fields are known.
    if (ts.service.close) ts.service.close(model);
    // The old fields must leave kClassTextFile before the open, because the new file's fields come
    // in under that number and the two sets could not be told apart.
    for (auto& up : model.fields)
        if (isTextFileField(*up, kClassTextFile)) up->tableSlot = kClassNoTable;
    EngineError rc = ts.service.open ? ts.service.open(model, req.path, req.alias) : EngineError::Ok;
    if (rc != EngineError::Ok) {
        req.fieldInError = 1;
        for (auto& up : model.fields)
            if (isTextFileField(*up, kClassNoTable)) up->tableSlot = kClassTextFile;
        return rc;
    }
    // If the old file had NAME, CITY and ZIP and the new one has NAME and ZIP, only CITY is
    // marked. The unmarked ones are taken over by apply.
    for (auto& up : model.fields)
        if (isTextFileField(*up, kClassNoTable) && !findTextFileField(model, *up)) up->fieldFlags |= kFfWorkMark;
    return markForRemoval(model, count);
}

FieldEntry* findTextFileField(CKzComposite& model, const FieldEntry& entry) {
    for (auto& up : model.fields)
        if (up.get() != &entry && isTextFileField(*up, kClassTextFile) && sameName(up->name, entry.name))
            return up.get();
    return nullptr;
}

// Needs the same request that checkTextFileChange accepted, since path and alias are read from it
// and not from the state.
void applyTextFileChange(CKzComposite& model, TextFileRequest& req) {
    ExprState& es = exprState(model);
    TextFileState& ts = textState(model);
    if (ts.pending != 2) {
        es.textFileAnsi = req.ansi;
        model.textFile.ansi = req.ansi != 0;  // how the memo reader takes the file's text
    }
    if (ts.pending == 1 && ts.aliasOnly) {
        std::string old = es.textFileAlias;
        es.textFileAlias = req.alias;
        renameInExpressionsForAlias(model, old, req.alias);
    } else if (ts.pending == 1) {
        // Old fields with a namesake in the new file take its place.
        for (auto& up : model.fields) {
            FieldEntry* old = up.get();
            if (!isTextFileField(*old, kClassNoTable) || (old->fieldFlags & (kFfWorkMark | kFfMarked))) continue;
            if (FieldEntry* fresh = findTextFileField(model, *old)) {
                // The old entry survives because compiled code and table links name it by index.
                // It takes over the new entry's block bounds, and the new entry is marked so that
                // the purge removes it.
                old->blockStart = fresh->blockStart;
                old->blockEnd = fresh->blockEnd;
                old->tableSlot = kClassTextFile;
                fresh->fieldFlags |= kFfMarked;
            }
        }
        // Coming before the rename, the purge leaves only surviving expressions to rewrite.
        purgeAndClearMarks(model);
        std::string old = ts.oldAlias;
        es.textFilePath = req.path;
        es.hasTextFile = true;
        if (!sameName(old, req.alias)) {
            es.textFileAlias = old;
            renameInExpressionsForAlias(model, old, req.alias);
        }
        // Stored even when the names count as the same, so a different spelling of the alias is
        // kept.
        es.textFileAlias = req.alias;
    } else if (ts.pending == 2) {
        purgeAndClearMarks(model);
        if (ts.service.close) ts.service.close(model);
        es.hasTextFile = false;
        es.textFilePath.clear();
        es.textFileAlias.clear();
    } else if (!ts.hadFile) {
        es.hasTextFile = true;
        es.textFilePath = req.path;
        es.textFileAlias = req.alias;
    }
    ts.pending = -1;
    clearWorkMarks(model);
}

void cancelTextFileChange(CKzComposite& model) {
    TextFileState& ts = textState(model);
    ExprState& es = exprState(model);
    // The marks go first because dropTextFileFields purges whatever is marked, and that would
    // include the old fields that check had marked.
    clearWorkMarks(model);
    if (ts.pending == 1 && !ts.aliasOnly) {
        // Remove the new file's fields, reopen the old one, give the old
        // fields their table back.
        dropTextFileFields(model, ts);
        // The old fields may take their table back only now; before the purge they would have been
        // deleted along with the new ones.
        for (auto& up : model.fields)
            if (isTextFileField(*up, kClassNoTable)) up->tableSlot = kClassTextFile;
        es.textFileAlias = ts.oldAlias;
        es.textFilePath = ts.oldPath;
    } else if (ts.pending == 0 && !ts.hadFile) {
        dropTextFileFields(model, ts);
    }
    ts.pending = -1;
}

}  // namespace kz::expr
