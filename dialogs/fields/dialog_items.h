#pragma once
// What every Calculations dialog does with its template's controls: finds
// them by id, and wires the buttons every one of them has (Close or
// Cancel ends it, Help opens its topic).
#include <QDialog>
#include <QPushButton>

#include "platform/ui/color_list.h"
#include "platform/ui/template_dialog.h"

namespace kz::fields {

// The ids every template shares.
enum CommonItem : int { kIdOk = 1, kIdCancel = 2, kIdHelp = 300 };

// The controls of the definition lists (Calculated Fields, Total Fields,
// User Functions); a list has those of its kind.
enum ListItem : int {
    kIdEdit = 201,
    kIdNew = 202,
    kIdDelete = 203,
    kIdText = 204,
    kIdEditReset = 205,
    kIdComment = 206,
    kIdCopy = 207,
    kIdAddToDictionary = 301,
    kIdList = 401,
};

// The controls of the Total and Auto Total dialogs.
enum TotalItem : int {
    kIdTotalFields = 200,
    kIdTotalReset = 201,
    kIdAccumulation = 202,
    kIdRunning = 203,
    kIdPreprocessed = 204,
    kIdTotalName = 205,
    kIdOptions = 206,
    kIdFirstKind = 207,
    kIdEndOfReport = 214,
    kIdCondition = 215,
    kIdConditionText = 216,
    kIdTotalNameLabel = 217,
};

// A control of the dialog by its id; null when the template has none of
// that id and class.
template <class T>
T* item(QDialog* d, int id) {
    return qobject_cast<T*>(ui::dialogItem(d, id));
}

// Runs action when the button is clicked (nothing when there is none).
template <class Action>
void onClick(QDialog* d, int id, QObject* context, Action action) {
    if (auto* b = item<QPushButton>(d, id)) QObject::connect(b, &QPushButton::clicked, context, action);
}

// Cancel (or Close) rejects the dialog; Help opens its topic.
inline void connectCloseAndHelp(QDialog* d, int helpContext) {
    onClick(d, kIdCancel, d, [d] { d->reject(); });
    onClick(d, kIdHelp, d, [d, helpContext] { ui::showDialogHelp(d, helpContext); });
}

}  // namespace kz::fields
