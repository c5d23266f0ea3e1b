#pragma once
// The size controls the Object Properties and Picture dialogs share: the
// size group captioned with the unit, a width and a height edit that take
// numbers, an up-down arrow beside each, and the three display-mode buttons
// (zoom, crop, stretch). Either dialog's model serves: it holds widthText,
// heightText and mode, and steps a size with step(width, direction).
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <string>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/formats/format_pages.h"
#include "platform/ui/text.h"

namespace kz::layout {

// The ids of the size controls in a dialog's template.
struct SizeControlIds {
    int group = 0;
    int width = 0, widthStep = 0;
    int height = 0, heightStep = 0;
    int zoom = 0;  // crop and stretch follow it
};

template <class Model>
class SizeControls {
public:
    static constexpr int kModes = 3;

    SizeControls(QDialog* dialog, const SizeControlIds& ids, Model& model)
        : dialog_(dialog),
          ids_(ids),
          model_(model),
          width_(fields::item<QLineEdit>(dialog, ids.width)),
          height_(fields::item<QLineEdit>(dialog, ids.height)) {
        if (auto* group = fields::item<QGroupBox>(dialog, ids.group)) group->setTitle(ui::toQt(model.sizeCaption()));
        if (width_) formats::filterNumberEdit(width_, '.');
        if (height_) formats::filterNumberEdit(height_, '.');
    }

    // False when the template lacks an edit: the dialog cannot run.
    bool found() const { return width_ && height_; }
    QLineEdit* width() const { return width_; }

    // The model's size and mode into the controls.
    void show() const {
        width_->setText(ui::toQt(model_.widthText));
        height_->setText(ui::toQt(model_.heightText));
        for (int m = 0; m < kModes; ++m)
            if (auto* b = fields::item<QRadioButton>(dialog_, ids_.zoom + m)) b->setChecked(model_.mode == m);
    }

    // The edits back into the model.
    void read() const {
        model_.widthText = ui::fromQt(width_->text());
        model_.heightText = ui::fromQt(height_->text());
    }

    // A mode button sets the mode; an arrow reads the whole dialog
    // (readAll), steps its size and shows the new text.
    template <class ReadAll>
    void connect(ReadAll readAll) const {
        for (int m = 0; m < kModes; ++m)
            if (auto* b = fields::item<QRadioButton>(dialog_, ids_.zoom + m))
                QObject::connect(b, &QRadioButton::clicked, dialog_, [&model = model_, m] { model.mode = m; });
        connectArrow(ids_.widthStep, width_, true, readAll);
        connectArrow(ids_.heightStep, height_, false, readAll);
    }

private:
    template <class ReadAll>
    void connectArrow(int id, QLineEdit* edit, bool isWidth, ReadAll readAll) const {
        Model& model = model_;
        formats::connectStepSpin(ui::dialogItem(dialog_, id), [&model, edit, isWidth, readAll](int direction) {
            readAll();
            model.step(isWidth, direction);
            edit->setText(ui::toQt(isWidth ? model.widthText : model.heightText));
            edit->deselect();
        });
    }

    QDialog* dialog_;
    SizeControlIds ids_;
    Model& model_;
    QLineEdit* width_;
    QLineEdit* height_;
};

}  // namespace kz::layout
