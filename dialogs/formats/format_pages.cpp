/*
 * Builds the property sheet's format pages from dialog templates and ties their controls to the
 * matching parts of a PropertySheetModel. makeFormatPage loads the template and hands it to one
 * builder, which fills the controls, connects them and sets the page's callbacks. A user action
 * goes to the model first, and the controls are then redrawn from what the model holds, with
 * signals blocked where a redraw would otherwise report back as a new action. The callbacks keep
 * references into the model and plain pointers to the controls, so the model must outlive the
 * pages and a page's leave must not run once its widget is gone.
 */
#include "dialogs/formats/format_pages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "dialogs/formats/format_strings.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/string_table.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::formats {

namespace {

template <typename T>
T* item(QWidget* page, int id) {
    // A control of another type comes back as null, just like a null item, which is why the
    // builders test their pointers before use.
    return qobject_cast<T*>(ui::dialogItem(page, id));
}

void setCheck(QCheckBox* box, int state) {
    if (!box) return;
    const QSignalBlocker block(box);
    // Setting the partial state also makes Qt treat the box as tristate, so a later click may
    // cycle it to a state the model did not choose. The click handlers therefore call this again
    // with the model's answer.
    box->setCheckState(state == kMixed ? Qt::PartiallyChecked : state == 1 ? Qt::Checked : Qt::Unchecked);
}

// Checks one radio button of a group, or none (-1).
void checkRadio(QWidget* page, int firstId, int count, int index) {
    for (int i = 0; i < count; ++i) {
        auto* b = item<QRadioButton>(page, firstId + i);
        if (!b) continue;
        const QSignalBlocker block(b);
        // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
        // lifted around the change. Without that, an index of -1 could not clear the group.
        b->setAutoExclusive(false);
        b->setChecked(i == index);
        b->setAutoExclusive(true);
    }
}

void selectRow(QListWidget* list, int row) {
    if (!list) return;
    const QSignalBlocker block(list);
    list->setCurrentRow(row);
    // A negative row means no choice, so the highlight is removed as well as the current row.
    if (row < 0) list->clearSelection();
}

// A click on a check box goes to the model, which decides the new state.
void onClick(QCheckBox* box, std::function<void()> act) {
    // Qt emits clicked for a user's click but not for setCheckState, so redrawing the box does not
    // call act again. The box is also the connection's context, which ends the connection with it.
    if (box) QObject::connect(box, &QAbstractButton::clicked, box, [act = std::move(act)](bool) { act(); });
}

// The sheet hands a page its first focus as a Tab would, which selects an
// edit's whole text: the edit takes that one as a plain focus, so its caret
// stays where the page put it.
class PlainFirstFocus : public QObject {
public:
    using QObject::QObject;
    // Acts on the first FocusIn alone, whatever its reason. A Tab focus is replaced by one with
    // another reason, and returning true keeps the original from the edit; other events pass
    // through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn) return false;
        // Removed before the replacement is sent, so that event goes straight to the edit and
        // later Tabs select the text as usual.
        watched->removeEventFilter(this);
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::TabFocusReason) return false;
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(watched, &plain);
        return true;
    }
};

// Gives -1 for a null edit, an empty text and a number too large for long. toLong returns 0 on
// failure, so ok is needed to tell that from a typed 0.
long numberOf(QLineEdit* e) {
    bool ok = false;
    const long v = e ? e->text().trimmed().toLong(&ok) : -1;
    return ok ? v : -1;
}

// Every handler here changes the model and then calls show, which redraws the controls and the
// sample together, since one setting can affect others, such as whether leading zeros are
// available.
FormatPage numericPage(PropertySheetModel& m, QDialog* p) {
    FormatPage page;
    NumericPageModel& n = m.numeric;
    const FormatContext& c = m.selection().context;
    auto* integers = item<QLineEdit>(p, 200);
    auto* decimals = item<QLineEdit>(p, 202);
    auto* styles = item<QListWidget>(p, 207);
    auto* showZero = item<QCheckBox>(p, 205);
    auto* leading = item<QCheckBox>(p, 204);
    fillStyleList(styles);
    filterNumberEdit(integers);
    filterNumberEdit(decimals);
    auto show = [=, &n, &c] {
        // The text is rewritten only when its number differs from the model's. A typed "05" reads
        // as 5 and stays as it is, and the caret does not jump while the user types.
        if (integers && numberOf(integers) != n.integers()) integers->setText(QString::number(n.integers()));
        if (decimals && numberOf(decimals) != n.decimals()) decimals->setText(QString::number(n.decimals()));
        selectRow(styles, n.style());
        setCheck(showZero, n.showZero());
        setCheck(leading, n.leadingZeros());
        if (leading) leading->setEnabled(n.leadingZerosAvailable());
        setSampleText(p, 208, n.sample(c));
    };
    show();
    for (QLineEdit* e : {integers, decimals})
        if (e)
            QObject::connect(e, &QLineEdit::textEdited, p, [=, &n] {
                if (e == integers)
                    n.setIntegers(numberOf(e));
                else
                    n.setDecimals(numberOf(e));
                show();
            });
    if (styles)
        QObject::connect(styles, &QListWidget::currentRowChanged, p, [=, &n](int row) {
            n.setStyle(row);
            show();
        });
    onClick(showZero, [=, &n] {
        n.clickShowZero();
        show();
    });
    onClick(leading, [=, &n] {
        n.clickLeadingZeros();
        show();
    });
    // A step moves to its box, the caret at its start.
    auto stepped = [](QLineEdit* e) {
        if (!e) return;
        e->setFocus();
        e->setCursorPosition(0);
    };
    // d is 1 or -1, as connectStepSpin passes on just the direction. The focus moves to the box
    // even when the model reports no change.
    connectStepSpin(ui::dialogItem(p, 201), [=, &n](int d) {
        if (n.stepIntegers(d)) show();
        stepped(integers);
    });
    connectStepSpin(ui::dialogItem(p, 203), [=, &n](int d) {
        if (n.stepDecimals(d)) show();
        stepped(decimals);
    });
    // Returning false keeps the user on the page, after a message and with the focus on the edit
    // to correct: decimals when there are too many of them, integers for other invalid entries.
    page.leave = [=, &n] {
        switch (n.check()) {
        case NumericPageModel::Entry::Valid: return true;
        case NumericPageModel::Entry::TooManyDecimals:
            showMessage(kMsgError, stringTableString(kStrMaxDecimals));
            if (decimals) decimals->setFocus();
            return false;
        case NumericPageModel::Entry::Invalid: break;
        }
        showMessage(kMsgError, stringTableString(kStrInvalidDigits));
        if (integers) integers->setFocus();
        return false;
    };
    page.helpContext = 1022;
    return page;
}

// The unit labels are chosen once from the context's inches setting, while the choice between
// measure and characters stays live. Choosing a unit or stepping may change the width text, so
// those handlers redraw; typing just stores the text, which is already on screen.
FormatPage widthPage(PropertySheetModel& m, QDialog* p) {
    FormatPage page;
    WidthPageModel& w = m.width;
    const bool inches = m.selection().context.inches;
    auto* measure = item<QRadioButton>(p, 202);
    auto* characters = item<QRadioButton>(p, 203);
    auto* edit = item<QLineEdit>(p, 200);
    if (measure) measure->setText(ui::toQt(stringTableString(inches ? kStrInches : kStrCentimeters)));
    filterNumberEdit(edit, m.selection().context.intl.decimal);
    if (auto* prompt = item<QLabel>(p, 204))
        prompt->setText(ui::toQt(stringTableString(inches ? kStrWidthPromptInches : kStrWidthPromptCentimeters)));
    auto show = [=, &w] {
        // Objects that differ in unit leave both radio buttons unchecked.
        checkRadio(p, 202, 2, w.unitChoice() == kMixed ? -1 : w.unitChoice());
        // Comparing first avoids a needless setText, which would move the caret.
        if (edit && ui::fromQt(edit->text()) != w.text()) edit->setText(ui::toQt(w.text()));
    };
    show();
    auto refocus = [edit] {
        if (!edit) return;
        edit->setFocus();
        // With the whole width selected, the next key typed replaces it.
        edit->selectAll();
    };
    if (characters)
        QObject::connect(characters, &QAbstractButton::clicked, p, [=, &w] {
            w.chooseCharacters();
            show();
            refocus();
        });
    if (measure)
        QObject::connect(measure, &QAbstractButton::clicked, p, [=, &w] {
            w.chooseMeasure();
            show();
            refocus();
        });
    if (edit)
        QObject::connect(edit, &QLineEdit::textEdited, p, [=, &w](const QString& t) { w.setText(ui::fromQt(t)); });
    connectStepSpin(ui::dialogItem(p, 201), [=, &w](int d) {
        w.step(d);
        show();
        if (edit) {
            edit->setFocus();
            edit->setCursorPosition(0);
        }
    });
    // Reads the width again on leaving because the input filter lets unfinished entries through,
    // an empty one included.
    page.leave = [=, &w] {
        if (w.widthValue()) return true;
        showMessage(kMsgError, stringTableString(kStrInvalidWidth));
        if (edit) edit->setFocus();
        return false;
    };
    page.helpContext = 1006;
    return page;
}

FormatPage commentPage(PropertySheetModel& m, QDialog* p) {
    FormatPage page;
    CommentPageModel& cm = m.comment;
    auto* edit = item<QPlainTextEdit>(p, 200);
    if (edit) {
        // Filled before the connection is made, so the initial text is not taken for an edit.
        // Unlike textEdited on a line edit, textChanged also fires for changes made by code.
        edit->setPlainText(ui::toQt(cm.text()));
        edit->setReadOnly(cm.readOnly());
        edit->setEnabled(!cm.readOnly());
        QObject::connect(edit, &QPlainTextEdit::textChanged, p, [edit, &cm] {
            const std::string text = ui::fromQt(edit->toPlainText());
            cm.setText(text);
            // The length is that of the converted std::string, which need not equal the number of
            // characters in the edit. Over the limit, the edit is refilled from the model with
            // signals blocked, or this handler would run again inside itself; the caret then goes
            // to the end because setPlainText resets it.
            if (text.size() > CommentPageModel::kMaxComment) {
                const QSignalBlocker block(edit);
                edit->setPlainText(ui::toQt(cm.text()));
                edit->moveCursor(QTextCursor::End);
            }
        });
    }
    // The note shows only while the comment cannot be edited.
    if (auto* note = ui::dialogItem(p, 201)) note->setVisible(cm.readOnly());
    page.helpContext = 1085;
    return page;
}

// The list row is used directly as the date position, which works because fillDateList adds the
// layouts in position order. The sample is drawn once here and again on each row change, from the
// position the model then holds.
FormatPage datePage(PropertySheetModel& m, QDialog* p) {
    FormatPage page;
    DatePageModel& d = m.date;
    const FormatContext& c = m.selection().context;
    auto* list = item<QListWidget>(p, 200);
    fillDateList(list);
    selectRow(list, d.position());
    setSampleText(p, 201, dateSample(d.position(), c));
    if (list)
        QObject::connect(list, &QListWidget::currentRowChanged, p, [=, &d, &c](int row) {
            d.setPosition(row);
            setSampleText(p, 201, dateSample(d.position(), c));
        });
    page.helpContext = 1008;
    return page;
}

FormatPage dateTimePage(PropertySheetModel& m, QDialog* p) {
    FormatPage page;
    DateTimePageModel& dt = m.dateTime;
    const FormatContext& c = m.selection().context;
    auto* dates = item<QListWidget>(p, 200);
    auto* times = item<QListWidget>(p, 202);
    auto* showDate = item<QCheckBox>(p, 203);
    auto* showTime = item<QCheckBox>(p, 204);
    fillDateList(dates);
    fillTimeList(times);
    auto show = [=, &dt, &c] {
        setCheck(showDate, dt.showDate() ? 1 : 0);
        setCheck(showTime, dt.showTime() ? 1 : 0);
        if (dates) dates->setEnabled(dt.showDate());
        if (times) times->setEnabled(dt.showTime());
        // A part that is switched off shows no selected row. selectRow blocks signals, so this -1
        // never reaches setDatePosition or setTimePosition, and the model's position is there to
        // select when the part is switched on again.
        selectRow(dates, dt.showDate() ? dt.datePosition() : -1);
        selectRow(times, dt.showTime() ? dt.timePosition() : -1);
        setSampleText(p, 201, dateTimeSample(dt.datePosition(), dt.timePosition(), dt.showDate(), dt.showTime(), c));
    };
    show();
    if (dates)
        QObject::connect(dates, &QListWidget::currentRowChanged, p, [=, &dt](int row) {
            dt.setDatePosition(row);
            show();
        });
    if (times)
        QObject::connect(times, &QListWidget::currentRowChanged, p, [=, &dt](int row) {
            dt.setTimePosition(row);
            show();
        });
    // The sheet's OK follows whether anything is shown.
    auto confirm = page.canConfirm;
    // The handle is copied because page is a local that goes away on return. It is dereferenced at
    // the click, so the function behind it can be set after this builder has finished, but must be
    // in place by then.
    onClick(showDate, [=, &dt] {
        dt.clickShowDate();
        show();
        (*confirm)(dt.canLeave());
    });
    onClick(showTime, [=, &dt] {
        dt.clickShowTime();
        show();
        (*confirm)(dt.canLeave());
    });
    // Makes the same test as the clicks report, so leaving the page and the OK button agree.
    page.leave = [&dt] { return dt.canLeave(); };
    page.helpContext = 1104;
    return page;
}

// Works like datePage, with rows as time positions in the order fillTimeList adds them; the last
// row is the regional setting.
FormatPage timePage(PropertySheetModel& m, QDialog* p) {
    FormatPage page;
    TimePageModel& t = m.time;
    const FormatContext& c = m.selection().context;
    auto* list = item<QListWidget>(p, 202);
    fillTimeList(list);
    selectRow(list, t.position());
    setSampleText(p, 201, timeSample(t.position(), c));
    if (list)
        QObject::connect(list, &QListWidget::currentRowChanged, p, [=, &t, &c](int row) {
            t.setPosition(row);
            setSampleText(p, 201, timeSample(t.position(), c));
        });
    page.helpContext = 1105;
    return page;
}

FormatPage alignmentPage(PropertySheetModel& m, QDialog* p) {
    FormatPage page;
    AlignmentPageModel& a = m.alignment;
    auto* wrap = item<QCheckBox>(p, 203);
    auto show = [=, &a] {
        // A position outside 0 to 2 leaves all three buttons unchecked.
        checkRadio(p, 200, 3, a.position());
        checkRadio(p, 208, 2, a.trim() == kMixed ? -1 : a.trim());
        setCheck(wrap, a.wordWrap());
        if (wrap) wrap->setEnabled(a.wordWrapAvailable());
        // Wrapped text aligns left, right or justified.
        const bool wrapped = a.wordWrapAvailable() && a.wordWrap() == 1;
        // The buttons keep their positions and change their meaning: position 1 is centre for
        // plain text but right for wrapped text, and position 2 is right or justified. A mixed
        // wrap box counts as plain here, since only a state of 1 sets wrapped.
        if (auto* b = item<QRadioButton>(p, 201))
            b->setText(ui::toQt(stringTableString(wrapped ? kStrRight : kStrCenter)));
        if (auto* b = item<QRadioButton>(p, 202))
            b->setText(ui::toQt(stringTableString(wrapped ? kStrJustified : kStrRight)));
    };
    show();
    for (int i = 0; i < 3; ++i)
        if (auto* b = item<QRadioButton>(p, 200 + i))
            QObject::connect(b, &QAbstractButton::clicked, p, [=, &a] {
                // i is captured by value, so each button keeps its own position after the loop
                // ends.
                a.setPosition(i);
                show();
            });
    for (int i = 0; i < 2; ++i)
        if (auto* b = item<QRadioButton>(p, 208 + i))
            QObject::connect(b, &QAbstractButton::clicked, p, [=, &a] {
                a.setTrim(i);
                show();
            });
    onClick(wrap, [=, &a] {
        a.clickWordWrap();
        show();
    });
    page.helpContext = 1002;
    return page;
}

FormatPage textPage(PropertySheetModel& m, QDialog* p) {
    FormatPage page;
    TextPageModel& t = m.text;
    if (auto* old = item<QLabel>(p, 200)) old->setText(ui::toQt(t.oldText()));
    if (auto* edit = item<QLineEdit>(p, 201)) {
        // Set before the text, so the limit also applies to the initial text, which Qt cuts to
        // this length.
        edit->setMaxLength(static_cast<int>(kMaxTextObjectLength));
        edit->setText(ui::toQt(t.text()));
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
        // The edit owns the filter and deletes it. The filter is what keeps the caret at the end
        // when the sheet gives this edit its first focus through page.focus.
        edit->installEventFilter(new PlainFirstFocus(edit));
        page.focus = edit;
        QObject::connect(edit, &QLineEdit::textEdited, p, [&t](const QString& s) { t.setText(ui::fromQt(s)); });
    }
    page.helpContext = 1059;
    return page;
}

FormatPage exportPage(PropertySheetModel& m, QDialog* p) {
    FormatPage page;
    ExportPageModel& e = m.exportPage;
    auto* box = item<QCheckBox>(p, 1153);
    setCheck(box, e.keepBrackets());
    // Qt has already toggled the box by the time this runs, so its state is set again from the
    // model.
    onClick(box, [box, &e] {
        e.click();
        setCheck(box, e.keepBrackets());
    });
    page.helpContext = 1018;
    return page;
}

// A new PageKind needs a case here and another in makeFormatPage. The empty name after the switch
// is reached only by a value outside the enumeration.
const char* templateOf(PageKind kind) {
    switch (kind) {
    case PageKind::Width: return "10019";
    case PageKind::Comment: return "10046";
    case PageKind::Numeric: return "10024";
    case PageKind::Date: return "10023";
    case PageKind::DateTime: return "10027";
    case PageKind::Time: return "10028";
    case PageKind::Alignment: return "10018";
    case PageKind::Text: return "10045";
    case PageKind::Export: return "10056";
    }
    return "";
}

}  // namespace

// Turns a spin box into a pair of step arrows. It rests at 0, so a positive value means up and a
// negative one down: a jump to -10 still calls step(-1) once. The range leaves room on both sides
// of 0, and other widget types are ignored.
void connectStepSpin(QWidget* spin, std::function<void(int)> step) {
    auto* s = qobject_cast<QSpinBox*>(spin);
    if (!s) return;
    s->setRange(-100, 100);
    s->setValue(0);
    QObject::connect(s, &QSpinBox::valueChanged, s, [s, step = std::move(step)](int v) {
        if (v == 0) return;
        {
            // Back to 0 before step runs, so the next press is again measured from rest. Blocking
            // keeps the reset from being signalled as a change.
            const QSignalBlocker block(s);
            s->setValue(0);
        }
        step(v < 0 ? -1 : 1);
    });
}

// Accepts leading spaces and digits, plus one decimal character with more digits when decimal is
// not 0. With '.' it takes "12.5" but refuses "1.2.3" and "-3"; refused input beeps. Empty text
// passes, so a page must still check its value on leaving.
void filterNumberEdit(QWidget* edit, char decimal) {
    auto* e = qobject_cast<QLineEdit*>(edit);
    if (!e) return;
    QString pattern = QStringLiteral(" *[0-9]*");
    // Escaped because a plain '.' in a pattern would match any character.
    if (decimal) pattern += QStringLiteral("(%1[0-9]*)?").arg(QRegularExpression::escape(QString(QChar(decimal))));
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    QObject::connect(e, &QLineEdit::inputRejected, e, [] { QApplication::beep(); });
}

void setSampleText(QWidget* page, int id, const std::string& text) {
    if (auto* l = item<QLabel>(page, id)) l->setText(ui::toQt(text));
}

// Appends to whatever the list holds, so it must start empty for row and date position to agree.
void fillDateList(QWidget* list) {
    auto* l = qobject_cast<QListWidget*>(list);
    if (!l) return;
    for (int i = 0; i < static_cast<int>(kDateCodes.size()); ++i) l->addItem(ui::toQt(dateCodeName(i)));
}

void fillTimeList(QWidget* list) {
    auto* l = qobject_cast<QListWidget*>(list);
    if (!l) return;
    for (int i = 0; i < static_cast<int>(kTimeCodes.size()); ++i) l->addItem(ui::toQt(timeCodeName(i)));
}

void fillStyleList(QWidget* list) {
    auto* l = qobject_cast<QListWidget*>(list);
    if (!l) return;
    for (int i = 0; i < static_cast<int>(kNumericStyleCodes.size()); ++i) l->addItem(ui::toQt(numericStyleName(i)));
}

// Returns an empty page, without a widget, when the template cannot be loaded, so callers must
// check for that. The name label is filled here because it is handled alike for all kinds.
FormatPage makeFormatPage(PageKind kind, PropertySheetModel& model) {
    std::unique_ptr<QDialog> widget = ui::loadDialogTemplate(templateOf(kind), nullptr);
    if (!widget) return {};
    QDialog* p = widget.get();
    ui::makeSheetPage(p);
    if (auto* name = item<QLabel>(p, 310)) name->setText(ui::toQt(model.name()));
    FormatPage page;
    switch (kind) {
    case PageKind::Width: page = widthPage(model, p); break;
    case PageKind::Comment: page = commentPage(model, p); break;
    case PageKind::Numeric: page = numericPage(model, p); break;
    case PageKind::Date: page = datePage(model, p); break;
    case PageKind::DateTime: page = dateTimePage(model, p); break;
    case PageKind::Time: page = timePage(model, p); break;
    case PageKind::Alignment: page = alignmentPage(model, p); break;
    case PageKind::Text: page = textPage(model, p); break;
    case PageKind::Export: page = exportPage(model, p); break;
    }
    // Moved in last, because the assignment in the switch replaces the whole page. The move does
    // not relocate the dialog, so the pointers the builders captured stay valid.
    page.widget = std::move(widget);
    return page;
}

}  // namespace kz::formats
