#pragma once
// The shortcut maker's window "K&Z Report Shortcut Maker" (Form1): the
// report, title, shortcut, control file and group boxes, the edition,
// destination and prompt choices, the program folder's lists, the four
// buttons and the menus. It shows the ShortcutMaker's values and hands
// every change and command to it; nothing is decided here.
#include <QMainWindow>

#include "programs/kzicon/shortcut_maker.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace kz::kzicon {

class ShortcutWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ShortcutWindow(ShortcutMaker& maker, QWidget* parent = nullptr);
    // Shows the maker's values again (after a command changed them).
    void refresh();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs a command of the maker, then shows its values.
    template <typename Fn>
    void command(Fn fn);
    void showFolder(const QString& folder);

    ShortcutMaker& maker_;
    bool refreshing_ = false;
    QLineEdit *repDisp_, *title_, *shortcut_, *control_, *group_;
    QRadioButton *versionXbase_, *versionSql_, *outputPreview_, *outputPrint_, *outputPrompt_;
    QCheckBox *check1_, *check2_, *check3_;
    QLabel* progText_;
    QListWidget* dir1_;
    QComboBox* drive1_;
    QAction *changeAction_, *saveAction_, *restoreAction_;
};

}  // namespace kz::kzicon
