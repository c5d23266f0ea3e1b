#pragma once
// Connects the report's text-file change to the record model's own reader
// of text files (its blocks become memo fields of the pseudo-table 252).
namespace kz {
class CKzComposite;
}

namespace kz::expr {

// Makes the model's text file service open and close files with the
// record model's text-file reader.
void useModelTextFileReader(CKzComposite& model);

}  // namespace kz::expr
