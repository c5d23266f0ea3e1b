/*
 * Rewrites names inside stored expression texts when a field, alias or user function is renamed or
 * a field changes its table. Compiled code, which refers by number, tells which texts are
 * affected; such a text is then read again with the compiler's tokenizer, which yields a list of
 * edits applied to the stored text. Reading works only while the model still knows the old names,
 * so renameInExpressions puts them back for that time. The prescanned text in the compile state is
 * shared with the compiler and is restored after each reading.
 */
#include "expr/definitions/expr_text_rename.h"

#include <utility>
#include <vector>

#include "services/space_dot.h"
#include "expr/compile/code_analysis.h"
#include "expr/run/code_format.h"
#include "expr/compile/compile.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/udf.h"
#include "expr/run/work_area.h"
#include "model/composite.h"

namespace kz::expr {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct Edit {
    // Offset in the stored text. A length of 0 inserts without replacing anything.
    std::size_t at;
    std::size_t length;  // bytes replaced
    std::string with;
};

// One token of the prescanned text: where it starts, where the name read
// from there ends and the name itself.
struct ScannedToken {
    int tok = 0;
    TokenValue v;
    int start = 0;
    int nameEnd = 0;
    std::string name;
};

// Walks the tokens of the compile state's prescanned text (check flag
// clear). onToken(token, pos) may move pos on; the walk always advances.
template <class F>
void forEachToken(CKzComposite& model, F&& onToken) {
    CompileState& cs = compileState(model);
    int pos = 0;
    // The bound ends the walk after 4096 tokens even if a callback fails to move the position on.
    for (int guard = 0; guard < 4096; ++guard) {
        while (pos < cs.text.length && isBlank(cs.text.text[pos])) ++pos;
        ScannedToken t;
        t.start = pos;
        int size = 0;
        t.tok = getToken(model, pos, t.v, size, false);
        if (t.tok == TokEnd) break;
        // The name is scanned again from the token's start, because getToken reports what the
        // token means but not the span of its name.
        t.nameEnd = scanName(cs.text.text, t.start, cs.text.length, t.name);
        onToken(t, pos);
    }
}

// Reads the tokens of the text (check flag clear) into edits. The compile
// state's working copy is borrowed and given back.
std::vector<Edit> collectEdits(CKzComposite& model, const std::string& stored, int mode, std::string_view newText,
                               int fieldNumber, int number) {
    CompileState& cs = compileState(model);
    const bool sql = cs.sqlEdition;
    const std::string_view qualifier = sql ? "." : "->";
    std::vector<Edit> edits;

    PrescannedText saved = cs.text;
    const bool savedAliasFirst = cs.aliasFirst;
    const int savedRoom = cs.textRoom, savedUdfRoom = cs.udfTextRoom;
    if (prescanExpression(stored, cs.text, sql) != 0) {
        cs.text = saved;
        return edits;
    }
    cs.aliasFirst = false;
    forEachToken(model, [&](const ScannedToken& t, int& pos) {
        const int tok = t.tok, start = t.start, nameEnd = t.nameEnd;
        const TokenValue& v = t.v;
        // Positions found in the prescanned text are applied to the stored one, which holds only
        // as long as prescanning keeps every character in its place.
        std::string_view original(stored.data() + start, std::size_t(nameEnd - start));
        std::size_t sep = sql ? std::string_view::npos : original.find(qualifier);
        FieldEntry* f = tok == TokField ? model.GetFieldEntry(v.code) : nullptr;
        if (sql && f && !sameName(t.name, f->name)) {
            // alias.name: a name with a point is qualified only when the
            // whole name is not the field's own (the reader splits it at
            // its first point).
            sep = original.find('.');
        }
        bool qualified = sep != std::string_view::npos;

        if (tok == TokField) {
            if (mode == RenameField && v.code == fieldNumber) {
                // An empty new name asks for qualification instead of a rename: a bare mention
                // gets its table's alias in front, and one already qualified stays. Without an
                // alias to use, nothing is inserted.
                if (newText.empty()) {
                    if (!qualified && f) {
                        int t = f->tableSlot;
                        std::string alias;
                        if (const TableSlot* slot = model.Slot(t))
                            alias = slot->alias;
                        else if (t == kClassTextFile)
                            alias = exprState(model).textFileAlias;
                        if (!alias.empty()) edits.push_back({std::size_t(start), 0, alias + std::string(qualifier)});
                    }
                } else {
                    // Only the part after the qualifier is replaced. In cust->city the separator
                    // is at 4, so the name starts at 6 and 4 characters are exchanged; cust->
                    // stays.
                    std::size_t nameStart = qualified ? sep + qualifier.size() : 0;
                    edits.push_back(
                        {std::size_t(start) + nameStart, original.size() - nameStart, std::string(newText)});
                }
            } else if ((mode == RenameAlias && f && f->tableSlot == number && qualified) ||
                       (mode == RenameFieldMove && v.code == fieldNumber && qualified)) {
                // Here the new text is an alias: the characters before the separator are replaced
                // and the separator itself is kept. Unqualified mentions need no edit.
                edits.push_back({std::size_t(start), sep, std::string(newText)});
            }
        } else if (tok == TokAlias && mode == RenameAlias && v.code == number) {
            edits.push_back({std::size_t(start), original.size(), std::string(newText)});
        } else if (tok == TokFunction && mode == RenameUdf && v.code == -number) {
            // Function tokens carry a user function's id negated, so function 7 is found as -7.
            edits.push_back({std::size_t(start), original.size(), std::string(newText)});
        }
        // A token that left the position where it was would be read again and again; the walk
        // steps over its name, or over one character if there is none.
        if (pos <= start && tok == TokUnrecognized) pos = nameEnd > start ? nameEnd : start + 1;
        if (pos <= start) ++pos;
    });
    cs.text = saved;
    cs.aliasFirst = savedAliasFirst;
    cs.textRoom = savedRoom;
    cs.udfTextRoom = savedUdfRoom;
    return edits;
}

// The edits must be in ascending order, as the token walk produces them. They are applied from the
// last to the first, so a change of length does not shift the offsets still to come. With 3 spare
// blanks, cust->city fills 13 characters; renaming city to cities makes 12, and one blank is added
// back.
bool applyEdits(std::string& text, std::size_t contentLength, std::vector<Edit>& edits) {
    if (edits.empty()) return false;
    const std::size_t oldLength = text.size();
    std::string content = text.substr(0, contentLength);
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) content.replace(it->at, it->length, it->with);
    // Pad back to the old length: a text that grows uses its spare room;
    // one that outgrows it is made longer rather than cut.
    if (content.size() < oldLength) content.append(oldLength - content.size(), ' ');
    text = std::move(content);
    return true;
}

// Returning false from the visitor stops the walk, so nothing is read after the first match.
template <class F>
bool codeMatches(const std::vector<std::uint8_t>& code, F&& match) {
    bool found = false;
    walkCode(code.data(), code.size(), [&](const std::uint8_t* ip) {
        found = match(ip);
        return !found;
    });
    return found;
}

}  // namespace

bool rewriteNamesInText(CKzComposite& model, std::string& text, int mode, std::string_view oldText,
                        std::string_view newText, int fieldNumber, int number) {
    (void)oldText;
    std::size_t content = text.size();
    while (content > 0 && isBlank(text[content - 1])) --content;
    // A blank text, or one at or over the length limit, is left as it is and reported as
    // unchanged.
    if (content == 0 || content >= std::size_t(kExprTextLimit)) return false;
    std::string trimmed = text.substr(0, content);
    std::vector<Edit> edits = collectEdits(model, trimmed, mode, newText, fieldNumber, number);
    return applyEdits(text, content, edits);
}

void renameInExpressions(CKzComposite& model, int mode, int fieldNumber, int number, std::string_view oldNameView,
                         std::string_view newNameView) {
    // Copies: a caller may pass the stored name itself, which is swapped below.
    const std::string oldName(oldNameView), newName(newNameView);
    // An empty new name passes this test because it stands for qualifying the mentions.
    if (!newName.empty() && sameName(oldName, newName)) return;
    ExprState& es = exprState(model);
    FieldEntry* renamed = model.GetFieldEntry(fieldNumber);
    if (mode == RenameField && newName.empty() && renamed && (renamed->tableSlot & 0x80)) return;

    // The stored name goes back to the old text while the texts are read.
    std::string* storedName = nullptr;
    // The tokenizer finds fields and aliases by their stored names. If the caller has already
    // stored the new name, the old one in the texts would no longer be found, so no edit would be
    // made.
    if (mode == RenameField && renamed)
        storedName = &renamed->name;
    else if (mode == RenameAlias) {
        if (TableSlot* slot = model.Slot(number))
            storedName = &slot->alias;
        else if (number == kClassTextFile)
            storedName = &es.textFileAlias;
    }
    std::string keep;
    if (storedName && !oldName.empty()) {
        keep = *storedName;
        *storedName = std::string(oldName);
    }
    // A moved field is read in its old table, where the texts still find it.
    std::uint8_t movedTable = 0;
    // In this mode number is the old table. It must fit the one-byte table slot, or the field is
    // read where it is now.
    const bool moving = mode == RenameFieldMove && renamed && number >= 0 && number < 256;
    if (moving) {
        movedTable = renamed->tableSlot;
        renamed->tableSlot = std::uint8_t(number);
    }

    // The test relies on numbers in the code, so it does not depend on which name is stored. For
    // an alias, both a field of that table and a mention of the table itself count. Texts without
    // compiled code give no match and are not rewritten.
    auto refers = [&](const std::vector<std::uint8_t>& code) {
        return codeMatches(code, [&](const std::uint8_t* ip) {
            if (*ip == OpPushField || *ip == OpPushPreviousField) {
                int idx = readI32(ip + 1);
                if (mode == RenameAlias) {
                    const FieldEntry* f = model.GetFieldEntry(idx);
                    return f && f->tableSlot == number;
                }
                return mode != RenameUdf && idx == fieldNumber;
            }
            if (*ip == OpPushTable) return mode == RenameAlias && readI32(ip + 1) == number;
            if (*ip == OpCallUdf) return mode == RenameUdf && int(readU32(ip + 1) & kFunctionCodeMask) == number;
            return false;
        });
    };

    for (auto& up : model.fields) {
        FieldEntry* e = up.get();
        if (e->isDuplicate()) continue;
        // The renamed field's own expression is passed over unless its option bit 0x10 is set.
        if (mode == RenameField && e == renamed && !(e->optionFlags & 0x10)) continue;
        if ((e->fieldFlags & kFfCalculation) && refers(e->code))
            rewriteNamesInText(model, e->exprText, mode, oldName, newName, fieldNumber, number);
        if (e->isTotal() && refers(e->totalCondCode))
            rewriteNamesInText(model, e->totalCondText, mode, oldName, newName, fieldNumber, number);
        // A parameter's validation expression.
        if (ValidationSlot* v = validationSlot(model, e); v && refers(v->code))
            rewriteNamesInText(model, v->text, mode, oldName, newName, fieldNumber, number);
    }

    // The borrowed table and name go back only here, so a return added between the swap and this
    // point would leave the old values in the model.
    if (moving) renamed->tableSlot = movedTable;
    if (storedName && !oldName.empty()) *storedName = keep;
}

// Puts the alias before each unqualified field name, whatever table the field belongs to, and
// returns the resulting length including padding. With alias ord, qty * price becomes ord->qty *
// ord->price, growing from 11 to 21 characters when there are no spare blanks.
std::size_t setAliasInExpression(CKzComposite& model, std::string& text, std::string_view alias) {
    std::size_t content = text.size();
    while (content > 0 && isBlank(text[content - 1])) --content;
    if (content == 0 || content >= std::size_t(kExprTextLimit)) return text.size();
    CompileState& cs = compileState(model);
    const std::string_view qualifier = cs.sqlEdition ? "." : "->";
    std::string trimmed = text.substr(0, content);

    std::vector<Edit> edits;
    PrescannedText saved = cs.text;
    // If the text cannot be prescanned the edit list stays empty and the text is left unchanged.
    if (prescanExpression(trimmed, cs.text, cs.sqlEdition) == 0) {
        forEachToken(model, [&](const ScannedToken& t, int& pos) {
            if ((t.tok == TokField || t.tok == TokAmbiguousField) &&
                t.name.find(cs.sqlEdition ? "." : "::") == std::string::npos)
                edits.push_back({std::size_t(t.start), 0, std::string(alias) + std::string(qualifier)});
            // An ambiguous name is stepped over as a whole, so that no part of it is read as a
            // further token and given a second alias.
            if (t.tok == TokAmbiguousField) pos = t.nameEnd;
            if (pos <= t.start) pos = t.nameEnd > t.start ? t.nameEnd : t.start + 1;
        });
    }
    cs.text = saved;
    applyEdits(text, content, edits);
    return text.size();
}

}  // namespace kz::expr
