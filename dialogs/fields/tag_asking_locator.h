#pragma once
// The designers' file locator: besides the file-open dialog for a file a
// report names that moved, it answers the reader's question for a saved
// index tag that is gone with "DGetTag" in its "File Open" form, listing
// the index's tags as the record model reads them.
#include <functional>
#include <optional>
#include <string>

#include "document/file_locator.h"

class QWidget;

namespace kz {
class CKzComposite;
}

namespace kz::fields {

class TagAskingFileLocator : public doc::DialogFileLocator {
public:
    explicit TagAskingFileLocator(CKzComposite& model, std::function<std::string(unsigned)> filterText = {})
        : DialogFileLocator(std::move(filterText)), model_(model) {}
    // The window the question is centred over (none: where the dialog falls).
    void setOwner(QWidget* owner) { owner_ = owner; }

    // The chosen tag; an empty one when the tags could not be read (the box
    // is disabled and OK chooses none); nothing after Cancel.
    std::optional<std::string> chooseIndexTag(const std::string& indexPath, const std::string& missingTag,
                                              const std::string& status) override;

protected:
    // The status bar's prompt line: the text that says which tag is gone
    // while the question is open, empty afterwards. The default shows none.
    virtual void showStatus(const std::string& /*text*/) {}

private:
    CKzComposite& model_;
    QWidget* owner_ = nullptr;
};

}  // namespace kz::fields
