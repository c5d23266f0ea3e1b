// Mail Options: the burst and auto-send states, the burst level list (the
// groups that start a new page), the Send To field list and the typed
// addresses, subject and message.
#include "dialogs/export/mail_options_dialog.h"

#include <algorithm>
#include <fstream>
#include <memory>

#include "dialogs/export/export_dialog_texts.h"
#include "dialogs/fields/field_kinds.h"
#include "dialogs/fields/field_list.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/help_topics.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"

namespace kz::exportdlg {

namespace {

// Edits a report's mail settings, working on the dialog's controls until OK has checked them and
// then storing them in one step. MailProcedure keeps two states, burst and auto-send, and show()
// derives from them which controls are visible and enabled. Two lists are mirrored in memory, the
// burst levels in levels_ and the Send To lines in sendTo_, and a row number is looked up there,
// so each must match what its control shows. The procedure needs a document with a record model.
constexpr int kHelpContext = 1131;
constexpr std::uint8_t kGroupResetsPage = 0x02;
constexpr std::size_t kMaxSendTo = 511;
constexpr std::size_t kMaxSubject = 255;
// The message control gets no typing limit in init, so this length takes effect only when ok()
// cuts the text.
constexpr std::size_t kMaxMessage = 31999;

std::string cut(std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

class MailProcedure {
public:
    // The field list is built from the dereferenced record model, so the model must exist before
    // this runs. runMailOptionsDialog checks that; a caller of mailOptionsProcedure has to do so
    // itself.
    MailProcedure(CKzDoc& doc, bool burstAllowed, FieldPrompt prompt)
        : doc_(doc),
          burstAllowed_(burstAllowed),
          prompt_(std::move(prompt)),
          sendTo_(*doc.RecordModel(), {}, [](const FieldEntry& e) { return mailAddressFilter(e); }) {}

    bool handle(DialogHost& h, DialogEvent event, int id, std::intptr_t value) {
        if (event == DialogEvent::Init) {
            init(h);
            return true;
        }
        if (event == DialogEvent::Focus) {
            if (id == kIdSendToField) sendToFocused(h);
            return true;
        }
        switch (id) {
        case kIdEntireReport:
            // Choosing the whole report also turns auto-send off. It can be turned on again with
            // its own check box, which then enables the typed addresses.
            burst_ = autoSend_ = false;
            h.setChecked(kIdEntireReport, true);
            h.setChecked(kIdBurstReport, false);
            h.setChecked(kIdAutoSend, false);
            show(h);
            return true;
        case kIdBurstReport:
            burst_ = autoSend_ = true;
            h.setChecked(kIdBurstReport, true);
            h.setChecked(kIdEntireReport, false);
            h.setChecked(kIdAutoSend, true);
            show(h);
            return true;
        case kIdAutoSend:
            // A burst report always sends by itself.
            autoSend_ = burst_ || h.isChecked(kIdAutoSend);
            // Written back because the click has already changed the box: under burst, an attempt
            // to clear it is undone here.
            h.setChecked(kIdAutoSend, autoSend_);
            show(h);
            return true;
        case kIdSendToField: sendToChanged(h, static_cast<int>(value)); return true;
        case kIdAddressFile: readAddressFile(h); return true;
        case kIdDlgOk: ok(h); return true;
        case kIdDlgHelp: helpTopics().showTopic(kHelpContext); return true;
        default: return false;
        }
    }

private:
    // A reference into the document's content, so an assignment through it changes the report's
    // settings directly.
    doc::MailOptions& mail() { return doc_.Content().mail; }

    void init(DialogHost& h) {
        autoSend_ = mail().sendAuto != 0;
        // A stored burst setting counts only where bursting is allowed. Otherwise the dialog opens
        // as for the entire report, and OK stores it that way.
        burst_ = mail().sendBurst != 0 && burstAllowed_;
        for (int id : {kIdEntireReport, kIdBurstReport, kIdBurstLevel, kIdBurstLevelLabel})
            h.showItem(id, burstAllowed_);
        h.setChecked(kIdBurstReport, burst_);
        h.setChecked(kIdEntireReport, !burst_);
        // The box shows checked for a burst report even if the stored auto-send is 0. OK reads the
        // box, so it then stores 1.
        h.setChecked(kIdAutoSend, autoSend_ || burst_);
        h.setItemLimit(kIdSendToText, static_cast<int>(kMaxSendTo));
        h.setItemLimit(kIdSubject, static_cast<int>(kMaxSubject));
        h.setItemText(kIdSendToText, mail().recipients);
        h.setItemText(kIdSubject, mail().subject);
        h.setItemText(kIdMessage, mail().message);
        if (burstAllowed_) fillBurstLevels(h);
        // Without a stored address field the list is filled with -2 rather than -1, so opening the
        // dialog does not touch the status bar prompt.
        fillSendTo(h, mail().addressField < 0 ? -2 : mail().addressField);
        show(h);
    }

    void show(DialogHost& h) {
        // The field list and the typed addresses take turns: burst shows the list, the entire
        // report shows the text with its file button.
        h.showItem(kIdSendToField, burst_);
        h.showItem(kIdSendToText, !burst_);
        h.showItem(kIdAddressFile, !burst_);
        h.enableItem(kIdSendToText, autoSend_);
        h.enableItem(kIdAddressFile, autoSend_);
        h.enableItem(kIdSendToLabel, autoSend_ || burst_);
        h.enableItem(kIdBurstLevel, burst_);
        h.enableItem(kIdBurstLevelLabel, burst_);
    }

    void fillBurstLevels(DialogHost& h) {
        const CKzComposite& model = *doc_.RecordModel();
        h.clearList(kIdBurstLevel);
        levels_.clear();
        int selected = -1;
        for (int g = 0; g < 8; ++g) {
            const doc::GroupLevel& level = doc_.groups[static_cast<std::size_t>(g)];
            // The field index is checked before it is used on the model, so a group without a
            // field, or with one beyond the model's fields, is passed over like one that does not
            // start a new page.
            if (level.field < 0 || level.field >= static_cast<int>(model.fields.size()) ||
                (level.flags1 & kGroupResetsPage) == 0)
                continue;
            const FieldEntry& e = *model.fields[static_cast<std::size_t>(level.field)];
            h.addListItem(kIdBurstLevel, fields::formatFieldLine(' ', e, fields::LineText::Name, {}));
            // The line's row is the size of levels_ before the push. If groups 0 and 2 qualify,
            // levels_ becomes {0, 2} and row 1 stands for group 2. If two groups use the stored
            // field, the later one is selected; if none does, nothing is.
            if (level.field == mail().burstField) selected = static_cast<int>(levels_.size());
            levels_.push_back(g);
        }
        h.setCurrentIndex(kIdBurstLevel, selected);
        h.enableItem(kIdBurstReport, !levels_.empty());
    }

    // current: the field to select; -1 none, -2 none and the status-bar
    // prompt left alone. The list is shown again only when its lines or
    // its selection changed: a list rebuilt while it is open (the focus
    // comes back to it from its own drop-down) loses the line clicked.
    void fillSendTo(DialogHost& h, int current) {
        // A copy, because fill() is about to change the lines it will be compared with.
        const std::vector<fields::FieldListLine> shown = sendTo_.lines();
        const int shownLine = h.currentIndex(kIdSendToField);
        sendTo_.fill(current);
        if (sendTo_.selectedLine() < 0) {
            int headings = 0;
            for (const auto& line : sendTo_.lines()) headings += line.field < 0 ? 1 : 0;
            sendTo_.select(headings == 1 ? 1 : 0);
        }
        const auto same = [](const fields::FieldListLine& a, const fields::FieldListLine& b) {
            return a.text == b.text && a.field == b.field;
        };
        // The sizes are compared before std::equal, which reads as many lines from the second list
        // as the first one has.
        const bool unchanged = shownLine == sendTo_.selectedLine() && shown.size() == sendTo_.lines().size() &&
                               std::equal(shown.begin(), shown.end(), sendTo_.lines().begin(), same);
        if (!unchanged) showSendTo(h);
        if (current != -2 && prompt_) {
            const int line = sendTo_.selectedLine();
            prompt_(sendTo_.fieldAt(line) ? sendTo_.lines()[static_cast<std::size_t>(line)].field : -1);
        }
    }

    // Getting the focus refills the list around its selected field (a
    // heading or nothing: around none, the prompt left alone). The field
    // becomes the report's only at OK.
    void sendToFocused(DialogHost& h) {
        const int line = h.currentIndex(kIdSendToField);
        // A list row is turned into a field only after fieldAt has confirmed that the row holds
        // one.
        const int field = sendTo_.fieldAt(line) ? sendTo_.lines()[static_cast<std::size_t>(line)].field : -1;
        fillSendTo(h, field >= 0 ? field : -2);
    }

    void showSendTo(DialogHost& h) {
        // Clearing and refilling the control can report selection changes back through handle().
        // The flag makes sendToChanged ignore them, so that a refill does not fold or unfold a
        // table.
        filling_ = true;
        h.clearList(kIdSendToField);
        for (const auto& line : sendTo_.lines()) h.addListItem(kIdSendToField, line.text);
        h.setCurrentIndex(kIdSendToField, sendTo_.selectedLine());
        filling_ = false;
    }

    void sendToChanged(DialogHost& h, int line) {
        if (filling_) return;
        // A table heading folds or unfolds its table.
        if (sendTo_.selectionChanged(line)) showSendTo(h);
    }

    void readAddressFile(DialogHost& h) {
        FileDialogRequest r;
        r.title = messageText(kStrAddressFileTitle);
        r.filter = messageText(kStrTextFilesFilter) + "|*.txt|All Files (*.*)|*.*|";
        r.defaultExtension = "txt";
        const FileDialogAnswer a = fileDialogs().ask(r);
        if (!a.path) return;
        // Opened as binary, so the bytes reach the text without line end conversion.
        std::ifstream in(files::resolvePath(*a.path), std::ios::binary);
        std::string text(kAddressFileLimit, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        // The buffer starts at the full limit and is trimmed to what was read: a 40-byte file
        // gives 40 characters, a longer one its first 511, and one that cannot be opened an empty
        // text.
        text.resize(static_cast<std::size_t>(in.gcount()));
        h.setItemText(kIdSendToText, text);
    }

    void ok(DialogHost& h) {
        const bool burst = h.isChecked(kIdBurstReport);
        int burstGroup = -1;
        int sendToField = -1;
        if (burst) {
            const int row = h.currentIndex(kIdBurstLevel);
            // A refusal returns without ending the dialog, so the user can correct the choice. The
            // settings are still untouched at this point.
            if (row < 0 || row >= static_cast<int>(levels_.size())) {
                showMessage(kMsgError, messageText(kStrSelectBurstField));
                return;
            }
            burstGroup = levels_[static_cast<std::size_t>(row)];
            const int line = h.currentIndex(kIdSendToField);
            const FieldEntry* e = sendTo_.fieldAt(line);
            if (!e) {
                showMessage(kMsgError, messageText(kStrSelectSendToField));
                return;
            }
            sendToField = sendTo_.lines()[static_cast<std::size_t>(line)].field;
        }
        // Every check passed: the settings change together.
        doc::MailOptions m = mail();
        m.sendBurst = burst ? 1 : 0;
        m.sendAuto = h.isChecked(kIdAutoSend) ? 1 : 0;
        m.recipients = cut(h.itemText(kIdSendToText), kMaxSendTo);
        m.subject = cut(h.itemText(kIdSubject), kMaxSubject);
        m.message = cut(h.itemText(kIdMessage), kMaxMessage);
        // m began as a copy of the stored settings, so for an entire report the earlier burst
        // field, level and address field stay as they were.
        if (burst) {
            m.burstField = doc_.groups[static_cast<std::size_t>(burstGroup)].field;
            // The level is stored as 10 plus the group's index, so group 2 gives 12.
            m.burstLevel = 10 + burstGroup;
            m.addressField = sendToField;
        }
        // This refers to the same object that is assigned below, so the comparison has to come
        // before the assignment.
        const doc::MailOptions& old = mail();
        const bool changed = old.sendBurst != m.sendBurst || old.sendAuto != m.sendAuto ||
                             old.recipients != m.recipients || old.subject != m.subject || old.message != m.message ||
                             old.burstField != m.burstField || old.burstLevel != m.burstLevel ||
                             old.addressField != m.addressField;
        mail() = m;
        // In viewer mode the new settings are still stored in the document, but it is not marked
        // as modified.
        if (changed && !doc_.viewerMode) doc_.modified = true;
        h.endDialog(kIdDlgOk);
    }

    CKzDoc& doc_;
    bool burstAllowed_;
    FieldPrompt prompt_;
    bool burst_ = false;
    bool autoSend_ = false;
    bool filling_ = false;
    std::vector<int> levels_;  // the group of each burst level line
    fields::FieldList sendTo_;
};

}  // namespace

bool mailAddressFilter(const FieldEntry& e) {
    if (e.valueType() != 0) return false;  // character fields only
    // A field derived from a total is treated like a total; either passes only with the
    // kKfPreTotal flag.
    if ((fields::isTotal(e) || (e.fieldFlags & kFfTotalDerived) != 0) && (e.kindFlags & kKfPreTotal) == 0) return false;
    if ((e.fieldFlags & 0x2803u) != 0) return false;
    return (e.useFlags & 0x100u) == 0;
}

DialogProc mailOptionsProcedure(CKzDoc& doc, bool burstAllowed, FieldPrompt prompt) {
    // The returned function can be copied, and the copies share this one procedure, so the
    // dialog's state lives as long as any of them.
    auto p = std::make_shared<MailProcedure>(doc, burstAllowed, std::move(prompt));
    return [p](DialogHost& h, DialogEvent e, int id, std::intptr_t v) { return p->handle(h, e, id, v); };
}

bool runMailOptionsDialog(CKzDoc& doc, bool burstAllowed, FieldPrompt prompt) {
    if (!doc.RecordModel()) return false;
    // Only an ending with the OK id counts as stored; any other result answers false.
    return runDialog("10074", mailOptionsProcedure(doc, burstAllowed, std::move(prompt))) == kIdDlgOk;
}

}  // namespace kz::exportdlg
