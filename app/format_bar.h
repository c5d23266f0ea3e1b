#pragma once
// The format bar: the typeface and point-size boxes and the buttons that
// format the design view's selection (bold, italic, underline, the four
// alignments, trimming, the record-line suppression and compression). Its
// buttons are the frame's actions; what they may do comes from its
// command target, which works on the selection through SelectionFormat.
#include <QToolBar>
#include <functional>

#include "platform/dialogs/command_target.h"
#include "platform/dialogs/selection_format.h"

class QComboBox;

namespace kz {

class CKzDoc;

// The format commands 20202 to 20209, 20213 and 20214.
class FormatCommands : public CommandTarget {
public:
    FormatCommands(std::function<CKzDoc*()> document, std::function<SelectionFormat&()> selection)
        : document_(std::move(document)), selection_(std::move(selection)) {}
    bool handles(int id) const override;
    bool canAct(int id) const override;
    bool checked(int id) const override;
    bool mixed(int id) const override;
    void act(int id) override;

private:
    std::function<CKzDoc*()> document_;
    std::function<SelectionFormat&()> selection_;
};

class FormatBar : public QToolBar {
    Q_OBJECT
public:
    FormatBar(std::function<CKzDoc*()> document, std::function<SelectionFormat&()> selection, QWidget* parent);
    QComboBox* typefaceBox() const { return typeface_; }
    QComboBox* sizeBox() const { return size_; }
    // The boxes shown again from the selection: the common face and size
    // selected, nothing when they differ; enabled only with text objects.
    void UpdateBoxes();
    // Applies the size box's text (typed or chosen): false, with a beep,
    // when it is no size the selection takes.
    bool ApplySizeText(const QString& text);

Q_SIGNALS:
    // The selection changed through the bar; the frame refreshes.
    void formatChanged();
    // The bar is done: the keyboard goes back to the layout.
    void focusBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFace(int index);
    std::function<CKzDoc*()> document_;
    std::function<SelectionFormat&()> selection_;
    QComboBox* typeface_;
    QComboBox* size_;
    bool updating_ = false;
};

}  // namespace kz
