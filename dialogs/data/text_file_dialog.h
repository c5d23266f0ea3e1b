#pragma once
// Insert > Text File ("DTextFile"): the report's text file, its alias and
// character set; Select File... chooses one, Detach File removes it at
// once. A refused OK keeps the dialog open with the message and the focus
// on the control at fault, and the report as it was.
class QWidget;

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::data {

class TextFileModel;

// Runs it over the owner: true when a change was made (OK or Detach File).
bool runTextFileDialog(QWidget* owner, TextFileModel& model, const CKzDoc& doc);

}  // namespace kz::data
