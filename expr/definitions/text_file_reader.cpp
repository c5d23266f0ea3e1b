/*
 * Installs two capture-free callbacks in the model's text file service, each forwarding to the
 * model it is handed at call time.
 */
#include "expr/definitions/text_file_reader.h"

#include "expr/definitions/field_dictionary.h"
#include "model/composite.h"

namespace kz::expr {

void useModelTextFileReader(CKzComposite& model) {
    TextFileService& service = textFileService(model);
    service.open = [](CKzComposite& m, const std::string& path, const std::string& baseName) {
        return m.OpenTextFile(path, baseName);
    };
    service.close = [](CKzComposite& m) { m.CloseTextFile(); };
}

}  // namespace kz::expr
