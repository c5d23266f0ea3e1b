#pragma once
// Smaller services of the record model over its field dictionary: who
// refers to a field, renumbering code after a delete, blank tests, marks
// and the Purge Calculations support, the scope texts.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/engine_errors.h"

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::expr {

// The code of an entry that can refer to other fields: a total's condition
// or a calculation's expression; nullptr for any other entry.
const std::vector<std::uint8_t>* entryCode(const FieldEntry& e);

// Whether a code refers to a field (plain or previous-value reference), as
// a vector or as bytes and a length.
bool codeRefersToField(const std::vector<std::uint8_t>& code, int fieldIndex);
bool codeRefersToField(const std::uint8_t* code, std::size_t length, int fieldIndex);

// The first calculation (by its code) or total (by its condition code)
// whose code refers to the field; duplicates and marked entries are
// skipped. nullptr when none.
FieldEntry* findFieldUser(CKzComposite& model, int fieldIndex);

// After entry `deleted` went away: references above it drop by one; a code
// that refers to the deleted field itself is freed (it must be compiled
// again). The deleted entry's own codes are left alone.
void renumberCodeRefs(CKzComposite& model, int deleted, const FieldEntry* deletedEntry = nullptr);

// Blank test by the entry's value type; a character value is cut in place
// to its length without trailing blanks and space-dot characters.
bool valueIsNotBlank(CKzComposite& model, const FieldEntry& entry, std::uint8_t* value);

// Clears the marks 0x10 and 0x20 of every entry.
void clearWorkMarks(CKzComposite& model);

// Purge support: bit 1 an unused calculation, 2 an unused total, 4 an
// unused parameter (duplicates not counted).
int getUnusedKinds(CKzComposite& model);
// Marks every unused definition of the kinds asked with 0x10 and the
// definitions that depend on them; answers the number marked.
int markUnusedForPurge(CKzComposite& model, int kinds);
// Deletes the marked entries (0x10 or 0x20) and clears the marks of the rest.
void purgeAndClearMarks(CKzComposite& model);

// Propagates the change mark 0x10 to every entry whose code refers to a
// marked one (as 0x20), repeatedly.
void markDependentFields(CKzComposite& model);

// ---- The report's text file (table number 252) ----------------------------

// What the data engine does for the text file: open it as a data source
// (its blocks become field entries of table 252), close it. Answers 0 or an
// engine code.
struct TextFileService {
    std::function<EngineError(CKzComposite&, const std::string& path, const std::string& alias)> open;
    std::function<void(CKzComposite&)> close;
};
// The record model's text file service (unset until the data engine fills
// it).
TextFileService& textFileService(CKzComposite& model);

// A change of the report's text file: attach, change or detach.
struct TextFileRequest {
    std::string path;  // empty: detach
    std::string alias;
    int ansi = 1;  // 1 Windows ANSI, 0 DOS OEM
    bool reread = false;
    int fieldInError = 0;  // out: 1 path, 2 alias
};

// The text file the report has now (empty path: none).
struct TextFileInfo {
    std::string path;
    std::string alias;
    int ansi = 1;
};
// The report's text file.
TextFileInfo getTextFileInfo(CKzComposite& model);
// Checks and prepares attaching, changing or detaching the text file;
// count gets the number of definitions the change removes. Ok, or
// InvalidAlias, DuplicateAlias, LinkFieldDelete (a linking field would go)
// or the opener's code.
EngineError checkTextFileChange(CKzComposite& model, TextFileRequest& request, int& count);
// Completes a checked change, or undoes its preparation.
void applyTextFileChange(CKzComposite& model, TextFileRequest& request);
void cancelTextFileChange(CKzComposite& model);
// The field of the newly attached text file named as the entry, or nullptr.
FieldEntry* findTextFileField(CKzComposite& model, const FieldEntry& entry);

// Scope texts of the master index (which 0 low, 1 high): set one, read
// one, forget both.
void setScopeText(CKzComposite& model, std::string_view text, int which);
std::string getScopeText(CKzComposite& model, int which);
void freeScopeTexts(CKzComposite& model);

}  // namespace kz::expr
