#pragma once
// The viewer's preview: the held pages of a preview job in the preview
// window until the user ends it. With a picture file named, the window
// shows the first page, saves a picture of itself there and closes (the
// demo's and the tests' way of looking at a preview with nobody there).
#include <string>

#include "viewer/document_report_service.h"

namespace kz {

class ViewerPreviewer : public viewer::Previewer {
public:
    explicit ViewerPreviewer(std::string screenshot = {}) : screenshot_(std::move(screenshot)) {}
    run::PreviewEnd show(run::PageOutput& out, KzPageContext& ctx, const viewer::OutputRequest& request) override;
    bool screenshotSaved() const { return saved_; }

private:
    std::string screenshot_;
    bool saved_ = false;
};

}  // namespace kz
