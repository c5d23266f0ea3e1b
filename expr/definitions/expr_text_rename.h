#pragma once
// Rewriting stored expression texts when a table alias, a field or a user
// function is renamed, and qualifying field names with an alias.
#include <string>
#include <string_view>

namespace kz {
class CKzComposite;
}

namespace kz::expr {

// What a rename changes in the stored texts.
enum RenameMode : int {
    RenameAlias = 0,       // an alias of a table (table number)
    RenameField = 1,       // a field (field number); empty new name: qualify it
    RenameFieldMove = -1,  // a field moved to another table: its qualified references
                           // (number: the old table, which the field has while the texts are read)
    RenameUdf = 2,         // a user function (its id)
};

// Rewrites the matching names of one stored text in place; the text keeps
// its old length (padded with blanks), or grows when the new names do not
// fit in its spare room. Answers whether something changed.
bool rewriteNamesInText(CKzComposite& model, std::string& text, int mode, std::string_view oldText,
                        std::string_view newText, int fieldNumber, int number);

// Renames in every calculation, total condition and user function body of
// the record model whose code refers to the field, table or function. The
// stored name must already be the new one; it is set back to the old one
// while the texts are read.
void renameInExpressions(CKzComposite& model, int mode, int fieldNumber, int number, std::string_view oldName,
                         std::string_view newName);

// Puts the alias and "->" before every unqualified field reference of the
// text; answers the new length.
std::size_t setAliasInExpression(CKzComposite& model, std::string& text, std::string_view alias);

}  // namespace kz::expr
