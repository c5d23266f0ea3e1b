#pragma once
// The file dialogs answered in turn with the paths a test gives (nothing:
// Cancel), keeping each request asked.
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs/file_dialog.h"

namespace kz {

struct ScriptedFileDialogs : FileDialogs {
    std::vector<std::optional<std::string>> answers;
    std::vector<FileDialogRequest> asked;
    FileDialogAnswer ask(const FileDialogRequest& request) override {
        asked.push_back(request);
        FileDialogAnswer a;
        a.shown = true;
        if (!answers.empty()) a.path = answers.front(), answers.erase(answers.begin());
        return a;
    }
};

}  // namespace kz
