#pragma once
// Typing into a list of numbers (the query's month and day lists): the
// digits typed in a row read as one number, leading zeros and all, so that
// "01" finds the day "1" and "1" finds the month "01", where a list's own
// search would only match the items' leading characters.
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QComboBox;

namespace kz::data {

class NumberListKeys : public QObject {
public:
    // The list's item at position number + offset shows the number, for
    // the numbers 1 to last.
    NumberListKeys(QComboBox* list, int last, int offset);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* list_;
    int last_;
    int offset_;
    QString typed_;
    QElapsedTimer since_;
};

}  // namespace kz::data
