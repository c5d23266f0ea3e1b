#pragma once
// The Tandem build's progress dialog on Qt (template BuildIndex, caption
// "Tandem Build in Progress"): modeless over the main window, the table
// and the index it builds, the record counted before each is read, and a
// Cancel that makes the build fail (the old index stays as it was: the new
// one is written only once every key is read).
#include <QPointer>
#include <chrono>

#include "model/tandem.h"

class QDialog;
class QWidget;

namespace kz {

class TandemProgressDialog : public TandemProgress {
public:
    explicit TandemProgressDialog(QWidget* owner = nullptr) : owner_(owner) {}
    ~TandemProgressDialog() override { end(); }
    TandemProgressDialog(const TandemProgressDialog&) = delete;
    TandemProgressDialog& operator=(const TandemProgressDialog&) = delete;

    void begin(std::string_view tableName, std::string_view alias) override;
    // Shows "%d of %d" and lets events through, at most fifty times a
    // second; true once Cancel was pressed.
    bool recordRead(std::uint32_t current, std::uint32_t count) override;
    void end() override;

    // The dialog while a build runs (for tests), else null.
    QDialog* dialog() const { return dialog_.data(); }

private:
    QWidget* owner_;
    QPointer<QDialog> dialog_;
    bool cancelled_ = false;
    std::chrono::steady_clock::time_point shown_{};
};

}  // namespace kz
