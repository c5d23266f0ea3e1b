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
    // The titles of the dialogs asked, in turn.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const FileDialogRequest& r : asked) out.push_back(r.title);
        return out;
    }
};

}  // namespace kz
