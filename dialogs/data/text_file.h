#pragma once
// Insert > Text File apart from its widgets: the report's text file as the
// dialog shows it, and OK's steps: the file name completed with the
// text-file extension and required to exist, the default alias for an
// empty one, the record model's check of the change, the question about
// definitions the change removes, then the change made and kept for the
// next save. Detach File empties name and alias and goes the same way.
#include <functional>
#include <optional>
#include <string>

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::fields {
class CalcPrompts;
}

namespace kz::data {

// The dialog's controls.
enum TextFileItem : int {
    kIdTextFileName = 200,
    kIdTextFileAlias = 201,
    kIdTextFileSelect = 202,
    kIdTextFileDetach = 203,
    kIdTextFileAnsi = 204,
    kIdTextFileDos = 205,
};

struct TextFileChoice {
    std::string path;
    std::string alias;
    bool ansi = true;  // Windows ANSI, else DOS (PC)
};

// Where OK stopped: the message shown and the control that gets the focus
// (kIdDlgOk when the user declined the dependency question).
struct TextFileRefusal {
    std::string message;  // empty: nothing to show
    int control = 0;
};

class TextFileModel {
public:
    // fileExists: whether a path names an existing file (the tests' own).
    TextFileModel(CKzDoc& doc, CKzComposite& model, std::string extension = "TXT",
                  std::function<bool(const std::string&)> fileExists = {});
    // The report's text file now (empty name and alias and Windows when none).
    TextFileChoice start() const;
    bool attached() const;
    // A chosen file's default alias.
    std::string defaultAlias(const std::string& path) const;
    // The name as OK reads it: the extension added when it has none.
    std::string completedName(const std::string& path) const;
    // OK (and Detach File with an empty choice): nothing when the change
    // was made; else where it stopped, the report as it was.
    std::optional<TextFileRefusal> apply(TextFileChoice choice, fields::CalcPrompts& prompts);

private:
    CKzDoc& doc_;
    CKzComposite& model_;
    std::string extension_;
    std::function<bool(const std::string&)> exists_;
};

}  // namespace kz::data
