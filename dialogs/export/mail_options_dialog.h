#pragma once
// Mail Options (template "10074"): whether the whole report or one part per
// group is mailed, to whom (typed addresses, or the field whose value each
// group's records carry), with which subject and message. The settings are
// stored with the report, and only once OK's checks have passed.
#include <functional>

#include "platform/dialogs/dialog_runner.h"

namespace kz {
class CKzDoc;
struct FieldEntry;
}  // namespace kz

namespace kz::exportdlg {

enum MailOptionsItem : int {
    kIdEntireReport = 1030,
    kIdBurstReport = 1031,
    kIdAutoSend = 1032,
    kIdSendToField = 1033,
    kIdBurstLevel = 1034,
    kIdSendToText = 1035,
    kIdBurstLevelLabel = 1036,
    kIdSendToLabel = 1037,
    kIdSubject = 1015,
    kIdMessage = 1039,
    kIdAddressFile = 1022,
};

// The fields that can hold addresses: character fields that are not
// memos, totals (unless pre-processed), duplicates or fields the table no
// longer has.
bool mailAddressFilter(const FieldEntry& e);

// The most of an address file that becomes the Send To text.
inline constexpr std::size_t kAddressFileLimit = 511;

// Shows a field's prompt in the main window's status bar (-1: none).
using FieldPrompt = std::function<void(int field)>;

DialogProc mailOptionsProcedure(CKzDoc& doc, bool burstAllowed, FieldPrompt prompt = {});
// Runs the dialog: true when OK stored the settings. The Send To list
// shows its selected field's prompt whenever it is filled.
bool runMailOptionsDialog(CKzDoc& doc, bool burstAllowed, FieldPrompt prompt = {});

}  // namespace kz::exportdlg
