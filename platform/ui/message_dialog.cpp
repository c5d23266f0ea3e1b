/*
 * Builds and runs a modal message box from a table row that fixes the icon, buttons and default
 * button of its type. installMessageHandler ties the box to the core, which then passes a type and
 * a text; the caption is the core's own or else the installed window title. The help handler and
 * the title function are held in static slots shared by the whole program, and a new install
 * replaces the earlier one. With a test hook active the same box is built and run, but a timer
 * answers it and the result is recorded.
 */
#include "platform/ui/message_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/dialogs/help_topics.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/dialogs/message_look.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/test_hook.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"

namespace kz::ui {

namespace {

constexpr int kHelpContextMessage = 1062;

std::function<void(int)>& helpSlot() {
    // A static inside the function is made at its first use, so it is ready whatever order the
    // program's globals are set up in.
    static std::function<void(int)> h;
    return h;
}

struct TypeInfo {
    const char* name;
    QStyle::StandardPixmap icon;
    std::vector<int> buttons;
    int defaultButton;
};

const TypeInfo& info(int type) {
    // The row number is the type, so the order of the rows matters; the buttons of a row stand in
    // the order shown.
    static const TypeInfo kTypes[9] = {
        {"DEx_Mess", QStyle::SP_MessageBoxWarning, {1, 300}, 1},
        {"DYNY_Mess", QStyle::SP_MessageBoxQuestion, {6, 7}, 6},
        {"DYNN_Mess", QStyle::SP_MessageBoxQuestion, {6, 7}, 7},
        {"DYNC_Mess", QStyle::SP_MessageBoxQuestion, {6, 7, 2}, 6},
        {"DInfo_Mess", QStyle::SP_MessageBoxInformation, {1}, 1},
        {"DEx_Mess", QStyle::SP_MessageBoxCritical, {1, 300}, 1},
        {"DOk_Can", QStyle::SP_MessageBoxWarning, {1, 2}, 2},
        {"DIgnore", QStyle::SP_MessageBoxCritical, {1, 2, 300}, 1},
        {"DYNCH_Mess", QStyle::SP_MessageBoxQuestion, {6, 7, 300}, 6},
    };
    // A type outside 0 to 8 gets row 5, the error box with OK and Help.
    return kTypes[type < 0 || type > 8 ? 5 : type];
}

const char* buttonText(int type, int id) {
    switch (id) {
    case 1: return "OK";
    case 6: return "&Yes";
    case 7: return "&No";
    // Both texts share id 2, so a caller gets 2 for Ignore as for Cancel and must tell them apart
    // by the type.
    case 2: return type == 7 ? "&Ignore" : "Cancel";
    case 300: return "&Help";
    default: return "";
    }
}

// A box of buttons alone answers the letter of a button's access key
// without Alt too ("N" for "&No"), as message boxes do.
class AccessLetters : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift and the keypad do not change which letter is meant; with Ctrl or Alt held the key
        // is left to Qt's own handling.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (mods != Qt::NoModifier || key->text().size() != 1 || !key->text().at(0).isLetterOrNumber())
            return QObject::eventFilter(watched, event);
        // "N" gives "&n", which is found in "&no", the lower-case form of "&No".
        const QString mark = QLatin1Char('&') + key->text().toLower();
        // The buttons searched are those of the parent, so the filter has to be created with the
        // dialog as its parent.
        auto* dlg = qobject_cast<QDialog*>(parent());
        for (QPushButton* b : dlg ? dlg->findChildren<QPushButton*>() : QList<QPushButton*>())
            if (b->isEnabled() && b->text().toLower().contains(mark)) {
                b->click();
                // The key stops here. Passed on, it could go from the button to the dialog, which
                // has the same filter, and click a second time.
                return true;
            }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

const char* messageTemplateName(int type) { return info(type).name; }
std::vector<int> messageButtons(int type) { return info(type).buttons; }
int messageDefaultButton(int type) { return info(type).defaultButton; }

void setHelpHandler(std::function<void(int)> handler) { helpSlot() = std::move(handler); }
void showHelp(int helpContext) {
    if (helpSlot())
        helpSlot()(helpContext);
    else
        helpTopics().showTopic(helpContext);
}

int messageDialog(QWidget* owner, int type, std::string_view text, std::string_view caption) {
    // Widgets need a QApplication; without one the caller gets the answer of a cancelled box.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return kIdCancel;
    const bool withIcon = (type & kMsgNoIcon) == 0;
    // The flag has to be off before the type picks its row, or the wrong row would be used.
    type &= ~kMsgNoIcon;
    const TypeInfo& t = info(type);
    const MessageLook look = messageLook();
    std::vector<int> shownButtons = t.buttons;
    if (!look.help) std::erase(shownButtons, 300);
    // The look may lend the icon of another type, while name and buttons stay those of the box's
    // own; a value outside 0 to 8 leaves the icon as it is.
    const int iconType = look.iconType >= 0 && look.iconType <= 8 ? look.iconType : type;
    QDialog dlg(owner);
    dlg.setObjectName(QString::fromLatin1(t.name));
    dlg.setWindowTitle(toQt(caption));
    dlg.setModal(true);

    auto* frame = new QFrame(&dlg);
    frame->setObjectName("id202");
    frame->setFrameShape(QFrame::Box);
    auto* icon = new QLabel(frame);
    icon->setObjectName("id201");
    const int iconSize = dlg.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dlg);
    icon->setPixmap(dlg.style()->standardIcon(info(iconType).icon, nullptr, &dlg).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    icon->setVisible(withIcon);
    auto* label = new QLabel(frame);
    label->setObjectName("id200");
    label->setTextFormat(Qt::PlainText);  // no prefix or markup processing
    label->setWordWrap(true);
    label->setText(toQt(messageLines(text)));
    // Wider than half the desktop, the text wraps.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        label->setMaximumWidth(screen->availableGeometry().width() / 2);
    label->setMinimumHeight(iconSize);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->addWidget(icon);
    frameLayout->addWidget(label, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    std::vector<QPushButton*> pushButtons;
    for (int id : shownButtons) {
        auto* b = new QPushButton(QString::fromLatin1(buttonText(type, id)), &dlg);
        b->setObjectName(QStringLiteral("id%1").arg(id));
        // An auto-default button becomes the default when it gets the focus; turned off, the
        // default stays the one the type names.
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, &dlg, [&dlg, id] {
            if (id == 300)
                showHelp(kHelpContextMessage);
            else
                dlg.done(id);
        });
        buttons->addWidget(b);
        pushButtons.push_back(b);
        if (id == t.defaultButton) {
            b->setDefault(true);
            b->setFocus();
        }
    }
    buttons->addStretch(1);
    // The buttons together are never wider than the text area allows, and
    // each line of the text keeps to one line of the box unless it is
    // wider than the box may be: a sentence is not broken where the label
    // would choose to.
    int buttonsWidth = 0;
    for (auto* b : pushButtons) buttonsWidth += b->sizeHint().width() + 10;
    int widestLine = 0;
    const QFontMetrics metrics(label->font());
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        widestLine = std::max(widestLine, metrics.horizontalAdvance(line) + 2 * metrics.averageCharWidth());
    // Two buttons of 80 pixels need 2 x 90 + 5 = 185; a widest line of 300 raises the width to
    // 300, and the label's maximum caps either.
    label->setMinimumWidth(std::min(std::max(buttonsWidth + 5, widestLine), label->maximumWidth()));

    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // A short text does not make the box narrower than its caption: the
    // window manager would cut the title ("Batchs...uncher"). Title bars
    // set their text in bold, and keep room for the window icon and the
    // buttons beside it.
    QFont titleFont = dlg.font();
    titleFont.setBold(true);
    const QFontMetrics titleMetrics(titleFont);
    // A title 200 pixels wide in a bold font 15 high asks for 200 + 8 x 15 = 320.
    dlg.setMinimumWidth(titleMetrics.horizontalAdvance(dlg.windowTitle()) + 8 * titleMetrics.height());
    // The box takes its size before it is placed, as centring depends on it.
    dlg.adjustSize();
    // The viewers' boxes stand in the middle of the screen, as their
    // dialogs do: their main window is hidden or minimised during a run.
    if (dialogsCentredOnScreen())
        placeCentredOnScreen(&dlg);
    else
        centerOnFrame(&dlg, owner);

    installHelpKey(&dlg);
    auto* letters = new AccessLetters(&dlg);
    dlg.installEventFilter(letters);
    // A key press goes to the focused button first, so the buttons need the filter as well as the
    // box.
    for (QPushButton* b : pushButtons) b->installEventFilter(letters);
    TestHook* hook = TestHook::active();
    ShownWindow record;
    if (hook) {
        record.kind = ShownWindow::Message;
        record.name = t.name;
        record.type = type;
        record.icon = withIcon;
        record.caption = std::string(caption);
        record.text = std::string(text);
        record.iconType = iconType;
        record.buttons = shownButtons;
        record.defaultButton = t.defaultButton;
        auto answer = hook->next();
        // Without a scripted answer the default button is pressed.
        int button = answer ? answer->button : t.defaultButton;
        QPointer<QDialog> guard(&dlg);
        // The timer fires from the event loop that exec starts, and the guard is null if the box
        // is gone by then.
        QTimer::singleShot(0, &dlg, [guard, button] {
            if (!guard) return;
            // A button the box lacks cannot be clicked, and Help would leave the box open, so both
            // end it directly with their number.
            if (auto* b = guard->findChild<QPushButton*>(QStringLiteral("id%1").arg(button)); b && button != 300)
                b->click();
            else
                guard->done(button);
        });
    }
    beginModal();
    int result = dlg.exec();
    endModal();
    // Escape and the close box give 0, which becomes Cancel even where the box has no such button.
    if (result < 1) result = kIdCancel;
    if (hook) {
        record.result = result;
        hook->record(std::move(record));
    }
    return result;
}

namespace {
std::function<std::string()>& installedTitle() {
    static std::function<std::string()> title;
    return title;
}
}  // namespace

// The title is asked for anew at each call, so it follows a window whose title changes.
std::string programTitle() { return installedTitle() ? installedTitle()() : std::string(); }

void installMessageHandler(std::function<QWidget*()> owner, std::function<std::string()> windowTitle) {
    // The title function is copied here first, because the handler below moves it away.
    installedTitle() = windowTitle;
    kz::setMessageHandler(
        [owner = std::move(owner), windowTitle = std::move(windowTitle)](int type, std::string_view text) {
            std::string caption(kz::messageCaption());
            if (caption.empty() && windowTitle) caption = windowTitle();
            // Every box of the program sounds the system beep first.
            if (!TestHook::active()) QApplication::beep();
            return messageDialog(owner ? owner() : nullptr, type, text, caption);
        });
}

}  // namespace kz::ui
