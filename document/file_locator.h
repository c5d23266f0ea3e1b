#pragma once
// The user's turn when a file a report names is found nowhere the search
// looks: the designers install a locator that asks with the file dialog;
// the viewers keep the default, which asks nobody, so the load fails with
// the message of the failure.
#include <functional>
#include <optional>
#include <string>

#include "services/file_locations.h"

namespace kz::doc {

class FileLocator {
public:
    virtual ~FileLocator() = default;
    // The path the user chose for the request, or nothing when the user
    // cancelled (the default: nobody is asked).
    virtual std::optional<std::string> locate(const kz::LocateRequest& request);
    // Another tag of an index file whose saved tag is gone (status: the
    // text that says so); nothing when the user chose none (the default).
    virtual std::optional<std::string> chooseIndexTag(const std::string& /*indexPath*/,
                                                      const std::string& /*missingTag*/,
                                                      const std::string& /*status*/) {
        return std::nullopt;
    }
    // The status bar's text while the user is told of a file and asked
    // where it is: its path; empty once that is over. The default shows none.
    virtual void showPath(const std::string& /*path*/) {}
};

// The locator that asks nobody.
FileLocator& noFileLocator();

// The designers' locator: the installed file-open dialog with the request's
// title, filter, folder and name; nothing when it cannot be shown.
class DialogFileLocator : public FileLocator {
public:
    // filterText: the filter of a text id (the settings may replace some).
    explicit DialogFileLocator(std::function<std::string(unsigned)> filterText = {})
        : filterText_(std::move(filterText)) {}
    std::optional<std::string> locate(const kz::LocateRequest& request) override;

private:
    std::function<std::string(unsigned)> filterText_;
};

}  // namespace kz::doc
