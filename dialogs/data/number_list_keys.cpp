#include "dialogs/data/number_list_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

namespace kz::data {

NumberListKeys::NumberListKeys(QComboBox* list, int last, int offset)
    : QObject(list), list_(list), last_(last), offset_(offset) {
    list_->installEventFilter(this);
    if (list_->view()) list_->view()->installEventFilter(this);
}

bool NumberListKeys::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (text.size() != 1 || !text.at(0).isDigit() || (key->modifiers() & ~Qt::KeypadModifier)) {
        typed_.clear();
        return false;
    }
    // Digits typed after a pause start a new number, as a list's own
    // search does.
    if (!since_.isValid() || since_.elapsed() > QApplication::keyboardInputInterval()) typed_.clear();
    since_.start();
    typed_ += text;
    int number = typed_.toInt();
    if (number > last_ || typed_.size() > 2) {
        typed_ = text;
        number = typed_.toInt();
    }
    // A lone zero waits for the digit after it.
    if (number >= 1 && number + offset_ < list_->count()) {
        if (list_->view() && list_->view()->isVisible())
            list_->view()->setCurrentIndex(list_->model()->index(number + offset_, 0));
        else {
            list_->setCurrentIndex(number + offset_);
            Q_EMIT list_->activated(number + offset_);  // as a choice made with the keys
        }
    }
    return true;
}

}  // namespace kz::data
