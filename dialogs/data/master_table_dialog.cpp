/*
 * Runs the modal dialog that picks a report's master table, its index and tag, and the range of
 * records to read. The constructor copies the model's current settings into one request and fills
 * the controls from it. The button handlers then change that request and the controls together,
 * while the texts and parameter choices are collected when OK is pressed. OK hands the request to
 * masterTableOk, which makes the change or names the input to correct, and the dialog stays open
 * until it is accepted or cancelled. A container session runs alongside: Cancel restores it, and
 * an accepted OK writes the container's name into the document.
 */
#include "dialogs/data/master_table_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogs/data/container_mode.h"
#include "dialogs/data/container_tables.h"
#include "dialogs/data/data_strings.h"
#include "dialogs/data/engine_error_box.h"
#include "dialogs/data/master_table.h"
#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/key_expression.h"
#include "dialogs/fields/qt_calc_prompts.h"
#include "document/kz_doc.h"
#include "document/report_formats.h"
#include "model/composite.h"
#include "model/containers.h"
#include "model/master_request.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/string_table.h"
#include "platform/ui/color_list.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"
#include "xbase/file_names.h"

namespace kz::data {

namespace {

using fields::item;
using fields::onClick;

// The numbers must match the ids in the "Database" dialog template, since item() finds the
// controls by them.
enum MasterItem : int {
    kIdTableName = 200,
    kIdAlias = 201,
    kIdIndexName = 202,
    kIdStartLimit = 203,
    kIdStartValue = 204,
    kIdStartText = 205,
    kIdStartParameter = 206,
    kIdStartParameters = 207,
    kIdEndLimit = 208,
    kIdEndValue = 209,
    kIdEndText = 210,
    kIdEndParameter = 211,
    kIdEndParameters = 212,
    kIdTag = 213,
    kIdTable = 214,
    kIdIndex = 215,
    // The four Data Type buttons take 216 to 219, reached as this id plus the MasterDataType
    // value: kTypeDateTime (3) is button 219, just below kIdClearIndex.
    kIdFirstDataType = 216,
    kIdClearIndex = 220,
    kIdHint = 221,
    kIdDataTypeGroup = 223,
    kIdKey = 224,
    kIdClearTable = 226,
    kIdUseIndex = 234,
};
// Applied twice: as the edit's maximum length and again in accept(), where the converted string is
// cut, because its length may differ from the number of characters typed.
constexpr int kAliasLimit = 8;
constexpr int kScopeTextLimit = 250;

// "data/sales.dbf" gives "sales.dbf"; an empty path gives an empty string.
std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The cast to unsigned char is needed because std::tolower is undefined for a negative char, which
// a byte above 127 can be.
std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One side of the scope: the limit button (beginning or end of table),
// the value button with its text, the parameter button with its list.
struct ScopeSide {
    // These are control ids, not widgets, so a side can be copied freely into the handlers.
    int limit, value, text, parameter, parameters;
};
// fillParameterLists tells the sides apart by the address of these two constants, so loops must go
// over pointers to them and not over copies.
constexpr ScopeSide kStart{kIdStartLimit, kIdStartValue, kIdStartText, kIdStartParameter, kIdStartParameters};
constexpr ScopeSide kEnd{kIdEndLimit, kIdEndValue, kIdEndText, kIdEndParameter, kIdEndParameters};

class MasterTableDialog {
public:
    // Fills the controls before connecting them. The order inside matters too: setKeyTypes and
    // updateHint read the date settings and descending_, so both are set first.
    MasterTableDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model,
                      std::function<void(std::string_view)> status = {})
        : doc_(doc),
          model_(model),
          status_(std::move(status)),
          dialog_(ui::loadDialogTemplate("Database", owner)),
          prompts_(dialog_.get()),
          container_(model) {
        // Without the template no control exists and the request stays unfilled; exec() makes the
        // same test and returns false.
        if (!dialog_) return;
        QDialog* d = dialog_.get();
        model.GetMasterTableSettings(request_);
        request_.dateSettings = dateTimeTextSettings(doc::intlWithFormats(doc.programIntl, doc.content.formats));
        // Kept apart from the request, whose alias the user may change, so that OK can rename the
        // old alias in the export specifications.
        oldAlias_ = request_.alias;
        // The descending bit counts only with an index; record number order is treated as
        // ascending.
        descending_ = !request_.indexPath.empty() && (request_.keyType & kKeyDescending) != 0;
        item<QLineEdit>(d, kIdAlias)->setMaxLength(kAliasLimit);
        item<QLineEdit>(d, kIdStartText)->setMaxLength(kScopeTextLimit);
        item<QLineEdit>(d, kIdEndText)->setMaxLength(kScopeTextLimit);
        // Container mode: the table's structural index, and no other.
        item<QWidget>(d, kIdUseIndex)->setEnabled(container_.active());
        if (!request_.tablePath.empty()) {
            item<QCheckBox>(d, kIdUseIndex)->setChecked(container_.active() && !request_.indexPath.empty());
            label(kIdTableName)->setText(ui::toQt(tableName(request_.tablePath)));
            item<QLineEdit>(d, kIdAlias)->setText(ui::toQt(request_.alias));
            showIndexName();
            setKeyTypes(request_.keyType, request_.allowedKeyTypes);
            fillTagList(request_.tag);
            const bool indexed = !request_.indexPath.empty();
            item<QWidget>(d, kIdClearIndex)->setEnabled(indexed);
            item<QWidget>(d, kIdDataTypeGroup)->setEnabled(indexed);
            item<QWidget>(d, kIdClearTable)->setEnabled(!masterTableLinked());
            // The lists are filled before showScopeSide checks a Parameter button, so that the
            // side's stored parameter is already selected when its list is enabled.
            fillParameterLists();
            item<QLineEdit>(d, kIdStartText)->setText(ui::toQt(request_.lowText));
            item<QLineEdit>(d, kIdEndText)->setText(ui::toQt(request_.highText));
            showScopeSide(kStart, request_.startParameter, request_.lowText);
            showScopeSide(kEnd, request_.endParameter, request_.highText);
            // Repeated here because the hint depends on the Value buttons, which were not yet set
            // when setKeyTypes updated it above.
            updateHint();
        } else {
            setKeyTypes(0, 0);
            enableControls(false);
        }
        // Needed after both branches: the one with a table does not go through enableControls,
        // which otherwise keeps this button off in container mode.
        if (container_.active()) enable(kIdIndex, false);
        connectCommands();
    }

    // Returns true only for an accepted OK. The size is adjusted before centering because the
    // position is worked out from it.
    bool exec() {
        if (!dialog_) return false;
        if (QWidget* owner = dialog_->parentWidget()) {
            dialog_->adjustSize();
            ui::centerOnFrame(dialog_.get(), owner);
        }
        if (dialog_->exec() == QDialog::Accepted) return true;
        // Cancel: the container list and its mode as they were found.
        container_.restore();
        return false;
    }

private:
    QLabel* label(int id) const { return item<QLabel>(dialog_.get(), id); }
    QRadioButton* radio(int id) const { return item<QRadioButton>(dialog_.get(), id); }
    QComboBox* combo(int id) const { return item<QComboBox>(dialog_.get(), id); }
    void enable(int id, bool on) const { item<QWidget>(dialog_.get(), id)->setEnabled(on); }

    void connectCommands() {
        QDialog* d = dialog_.get();
        onClick(d, kIdTable, d, [this] { chooseTable(); });
        onClick(d, kIdIndex, d, [this] { chooseIndex(); });
        onClick(d, kIdClearIndex, d, [this] { clearIndex(); });
        QObject::connect(item<QCheckBox>(d, kIdUseIndex), &QCheckBox::clicked, d, [this](bool on) { useIndex(on); });
        // Empties the request alone; the model keeps its table until OK. The Table button stays
        // enabled, so another table can be chosen straight away.
        onClick(d, kIdClearTable, d, [this] {
            request_.tablePath.clear();
            request_.indexPath.clear();
            request_.alias.clear();
            enableControls(false);
        });
        QObject::connect(combo(kIdTag), &QComboBox::activated, d, [this] { tagChanged(); });
        for (int i = 0; i < 4; ++i)
            QObject::connect(radio(kIdFirstDataType + i), &QRadioButton::clicked, d, [this, i] {
                dataType_ = i;
                // The key type must be stored before fillParameterLists runs, because the
                // parameters are filtered by it.
                request_.keyType = keyTypeOfDataType(i);
                updateHint();
                fillParameterLists();
            });
        for (const ScopeSide* side : {&kStart, &kEnd}) {
            // The side is copied because the handlers run long after this loop and its pointer
            // variable are gone.
            const ScopeSide s = *side;
            // Text and list selection are both dropped, so that accept() reads an empty bound and
            // no parameter for this side.
            QObject::connect(radio(s.limit), &QRadioButton::clicked, d, [this, s] {
                item<QLineEdit>(dialog_.get(), s.text)->clear();
                combo(s.parameters)->setCurrentIndex(-1);
                enable(s.text, false);
                enable(s.parameters, false);
                updateHint();
            });
            QObject::connect(radio(s.value), &QRadioButton::clicked, d, [this, s] {
                enable(s.text, true);
                item<QWidget>(dialog_.get(), s.text)->setFocus();
                combo(s.parameters)->setCurrentIndex(-1);
                enable(s.parameters, false);
                updateHint();
            });
            QObject::connect(radio(s.parameter), &QRadioButton::clicked, d, [this, s] { parameterChosen(s); });
        }
        // OK goes to this class's accept() and not straight to QDialog::accept, so a refused
        // request keeps the dialog open.
        onClick(d, fields::kIdOk, d, [this] { accept(); });
        fields::connectCloseAndHelp(d, 1003);
    }

    // The container's name of a table in container mode, else its file name.
    std::string tableName(const std::string& path) const {
        const std::string name = containerTableName(model_, path);
        return name.empty() ? fileNameOf(path) : name;
    }

    // The index's file name (its table's name in container mode), or
    // "Record number order" without one.
    void showIndexName() {
        // The cases are tested in this order: no index first, then container mode, where the index
        // is shown under its table's name, and last the plain file name.
        label(kIdIndexName)
            ->setText(ui::toQt(request_.indexPath.empty() ? stringTableString(kStrRecordNumberOrder)
                               : container_.active()      ? tableName(request_.tablePath)
                                                          : fileNameOf(request_.indexPath)));
    }

    // "&Use Index": a container table's structural index (its path with
    // "cdx"), or none.
    void useIndex(bool on) {
        // Turning the box off takes the same path as Clear Index, so the request, tag box, data
        // types and parameter lists are reset in one place.
        if (!on) {
            clearIndex();
            return;
        }
        // (Named in any letter case, as the table.)
        request_.indexPath =
            resolveFileCase(std::filesystem::path(request_.tablePath).replace_extension("cdx").string());
        // The tag belonged to the former index. The first readKeyTypes call below runs with an
        // empty tag and finds out whether one is needed; refreshTags then chooses it.
        request_.tag.clear();
        showIndexName();
        enable(kIdDataTypeGroup, true);
        std::uint32_t allowed = 0;
        bool tagNeeded = false;
        if (readKeyTypes(allowed, tagNeeded)) {
            refreshTags(tagNeeded);
            fillParameterLists();
        }
        // For a container table the check box takes the index away, so the Clear Index button
        // stays off.
        enable(kIdClearIndex, false);
    }

    // masterDlgSetKeyTypes: the types and the allowed ones stored; the data
    // type follows the types; only the allowed buttons act; the limit
    // buttons read by the order.
    void setKeyTypes(std::uint32_t types, std::uint32_t allowed) {
        request_.keyType = types;
        request_.allowedKeyTypes = allowed;
        // Qt does not let the checked button of an exclusive group be unchecked by
        // setChecked(false). Exclusiveness is therefore lifted while the marks are set, or the
        // case without allowed types would leave one button checked.
        for (int i = 0; i < 4; ++i) radio(kIdFirstDataType + i)->setAutoExclusive(false);
        if (allowed != 0) {
            // The current data type is passed as the fallback for types that name no single
            // button. With nothing allowed, dataType_ keeps its last value although no button
            // shows it.
            dataType_ = dataTypeOfKeyTypes(types, dataType_);
            for (int i = 0; i < 4; ++i) radio(kIdFirstDataType + i)->setChecked(i == dataType_);
        } else {
            for (int i = 0; i < 4; ++i) radio(kIdFirstDataType + i)->setChecked(false);
        }
        for (int i = 0; i < 4; ++i) {
            radio(kIdFirstDataType + i)->setAutoExclusive(true);
            // Each button is tested against its own bit: with the numeric and date bits allowed,
            // buttons 0 and 1 are enabled and 2 and 3 are not.
            radio(kIdFirstDataType + i)->setEnabled((allowed & keyTypeOfDataType(i)) != 0);
        }
        // In a descending order the two captions change places, so descending_ must be up to date
        // before this method is called.
        radio(kIdStartLimit)->setText(ui::toQt(stringTableString(descending_ ? kStrEndOfTable : kStrBeginningOfTable)));
        radio(kIdEndLimit)->setText(ui::toQt(stringTableString(descending_ ? kStrBeginningOfTable : kStrEndOfTable)));
        updateHint();
    }

    // Shows the hint while at least one side has its Value button checked and blanks it otherwise.
    // An index counts as typed when it has allowed key types, so callers update those and
    // dataType_ first.
    void updateHint() {
        const bool asking = radio(kIdStartValue)->isChecked() || radio(kIdEndValue)->isChecked();
        const std::string picture = dateOrderPicture(request_.dateSettings.dateOrder);
        label(kIdHint)->setText(
            asking ? ui::toQt(masterScopeHint(request_.allowedKeyTypes != 0, dataType_, descending_, picture))
                   : QString());
    }

    // The tags of the index (the given one selected, else the first) and
    // the key expression of the chosen tag; a file without tags leaves the
    // box disabled.
    void fillTagList(const std::string& tag) {
        QComboBox* box = combo(kIdTag);
        box->clear();
        std::vector<std::string> tags;
        if (!request_.indexPath.empty() && fields::indexTagNames(model_, request_.indexPath, tags) && !tags.empty()) {
            box->setEnabled(true);
            for (const auto& t : tags) box->addItem(ui::toQt(t));
            int at = 0;
            // The match is a case-blind test of the start of each name, taken in list order:
            // "cust" against ORDER, CUSTNO and ZIP selects 1. An empty or unmatched tag leaves 0,
            // the first.
            for (int i = 0; i < int(tags.size()); ++i)
                if (!tag.empty() &&
                    QString::fromStdString(tags[std::size_t(i)]).startsWith(ui::toQt(tag), Qt::CaseInsensitive)) {
                    at = i;
                    break;
                }
            box->setCurrentIndex(at);
            // The name as the file spells it replaces the one asked for, so the key expression and
            // key types are then read for the tag that is shown.
            request_.tag = tags[std::size_t(at)];
        } else {
            box->setEnabled(false);
        }
        showKeyExpression();
    }

    // The label is more than display: accept() reads it back as the request's key expression, so
    // the lowercased text is what OK receives. It is cleared first so that a failed read leaves no
    // expression of another index behind.
    void showKeyExpression() {
        label(kIdKey)->clear();
        if (request_.indexPath.empty()) return;
        std::string error;
        if (const auto key = fields::indexKeyExpression(model_, request_.indexPath, request_.tag, &error))
            label(kIdKey)->setText(ui::toQt(lowered(*key)));
        else if (!error.empty())
            prompts_.error(error);
    }

    // The index's allowed types: false after the engine's message.
    bool readKeyTypes(std::uint32_t& allowed, bool& tagNeeded) {
        // Uses the index path and tag now in the request, so both must be set before the call. The
        // message is shown here, and callers have only to stop.
        const EngineError code = model_.GetIndexKeyTypes(request_.indexPath, request_.tag, allowed, tagNeeded);
        if (code == EngineError::Ok) return true;
        showEngineError(model_, prompts_, code);
        return false;
    }

    // After an index was chosen: its tags, then its types with the tag.
    void refreshTags(bool tagNeeded) {
        // Runs before the types are read again because it stores the selected tag in the request,
        // and the engine's answer is for that tag.
        fillTagList(tagNeeded ? request_.tag : std::string());
        std::uint32_t allowed = 0;
        bool needed = false;
        if (tagNeeded && !readKeyTypes(allowed, needed)) return;
        if (!tagNeeded) readKeyTypes(allowed, needed);
        // Set before setKeyTypes, which words the limit buttons by it. The allowed types also
        // serve as the chosen ones, so the data type is picked afresh from the new index.
        descending_ = (allowed & kKeyDescending) != 0;
        setKeyTypes(allowed, allowed);
    }

    // The new tag goes into the request first, because the key types and the key expression are
    // both read through it. The parameter lists come last, as they depend on the new key type.
    void tagChanged() {
        request_.tag = ui::fromQt(combo(kIdTag)->currentText()).substr(0, 32);
        std::uint32_t allowed = 0;
        bool needed = false;
        if (!readKeyTypes(allowed, needed)) return;
        descending_ = (allowed & kKeyDescending) != 0;
        showKeyExpression();
        setKeyTypes(allowed, allowed);
        fillParameterLists();
    }

    // The report's parameters that fit the key type, the side's chosen one
    // selected; a Parameter button left without parameters gives way.
    void fillParameterLists() {
        parameters_.clear();
        int index = 0;
        for (const auto& up : model_.fields) {
            const FieldEntry& e = *up;
            // The counter moves on for skipped entries too, since the stored number must be the
            // field's index in the model: if of fields 0, 1 and 2 only the last two fit, the list
            // holds 1 and 2.
            const int i = index++;
            if ((e.optionFlags & 0x10) && !e.name.empty() && scopeParameterFits(e, request_.keyType))
                parameters_.push_back(i);
        }
        for (const ScopeSide* side : {&kStart, &kEnd}) {
            QComboBox* box = combo(side->parameters);
            const FieldEntry* chosen = side == &kStart ? request_.startParameter : request_.endParameter;
            // Saved before clear() so that the selection can survive refilling.
            const QString keep = box->currentText();
            box->clear();
            for (int f : parameters_) box->addItem(ui::toQt(model_.GetFieldEntry(f)->name), f);
            // The request's parameter is looked for first, by field index; the text shown before
            // is tried when that gives nothing. If neither is in the new list, -1 leaves the box
            // without a selection.
            int at = chosen ? box->findData(model_.GetFieldIndex(chosen)) : -1;
            if (at < 0 && !keep.isEmpty()) at = box->findText(keep);
            box->setCurrentIndex(at);
            if (radio(side->parameter)->isChecked() && box->count() == 0) fallBackFromParameter(*side);
        }
    }

    // Uses click() and not setChecked() so that the connected handler runs and puts the text, the
    // list and the hint in order. A side with the text "100" goes to Value, an empty one to the
    // limit.
    void fallBackFromParameter(const ScopeSide& s) {
        const bool text = !item<QLineEdit>(dialog_.get(), s.text)->text().isEmpty();
        radio(text ? s.value : s.limit)->click();
    }

    void parameterChosen(const ScopeSide& s) {
        // Tested before the text is cleared: a refused choice can then fall back to Value with the
        // typed bound still there.
        if (combo(s.parameters)->count() == 0) {
            prompts_.error(kNoParameterFields);
            fallBackFromParameter(s);
            return;
        }
        item<QLineEdit>(dialog_.get(), s.text)->clear();
        enable(s.text, false);
        enable(s.parameters, true);
        if (combo(s.parameters)->currentIndex() < 0) combo(s.parameters)->setCurrentIndex(0);
        combo(s.parameters)->setFocus();
        updateHint();
    }

    // Shows a stored bound. A parameter wins over a text; without one, "" checks the limit button
    // and "100" the Value button. setChecked() does not emit clicked, so the enabling is done here
    // by hand.
    void showScopeSide(const ScopeSide& s, const FieldEntry* parameter, const std::string& text) {
        if (parameter) {
            radio(s.parameter)->setChecked(true);
            enable(s.parameters, true);
            enable(s.text, false);
            return;
        }
        radio(text.empty() ? s.limit : s.value)->setChecked(true);
        enable(s.parameters, false);
        enable(s.text, !text.empty());
    }

    // masterDlgEnableControls.
    void enableControls(bool on) {
        // Turning off also empties the controls and puts both sides on their limits. Turning on
        // leaves the contents alone and does not enable the four Data Type buttons, because
        // setKeyTypes decides which of them are allowed.
        QDialog* d = dialog_.get();
        if (!on) {
            for (int id : {kIdTableName, kIdIndexName, kIdKey}) label(id)->clear();
            item<QLineEdit>(d, kIdAlias)->clear();
            combo(kIdTag)->clear();
            for (int i = 0; i < 4; ++i) enable(kIdFirstDataType + i, false);
        }
        for (int id : {kIdAlias, kIdTableName, kIdIndexName, kIdKey, kIdTag}) enable(id, on);
        enable(kIdClearTable, on && !masterTableLinked());
        enable(kIdIndex, on && !container_.active());
        enable(kIdClearIndex, on && !request_.indexPath.empty() && !container_.active());
        if (!on) {
            // No clicked handler runs for setChecked(), hence the texts, lists and hint are
            // cleared explicitly below.
            radio(kIdStartLimit)->setChecked(true);
            radio(kIdEndLimit)->setChecked(true);
            for (int id : {kIdStartText, kIdEndText}) {
                item<QLineEdit>(d, id)->clear();
                enable(id, false);
            }
            label(kIdHint)->clear();
            for (int id : {kIdStartParameters, kIdEndParameters, kIdTag}) {
                combo(id)->clear();
                enable(id, false);
            }
        }
        for (int id : {kIdStartLimit, kIdStartValue, kIdStartParameter, kIdEndLimit, kIdEndValue, kIdEndParameter})
            enable(id, on);
    }

    // The data:: prefix is required: inside the class the plain name finds this member, which
    // would call itself without end.
    bool masterTableLinked() const { return data::masterTableLinked(model_); }

    // Empty for a report without a file path; otherwise the folder that both file dialogs start
    // in.
    std::string reportFolder() const {
        const std::string report(doc_.Paths().get(kPathReportFile));
        return report.empty() ? std::string() : std::filesystem::path(report).parent_path().string();
    }

    // A file dialog with the file it replaces named on the status bar for
    // as long as it is open.
    FileDialogAnswer askShowing(const FileDialogRequest& r, const std::string& current) {
        // The callback is optional, and calling an empty std::function throws, so it is tested
        // before each use.
        if (status_) status_(current);
        FileDialogAnswer answer = fileDialogs().ask(r);
        if (status_) status_({});
        return answer;
    }

    // Throughout the switch an empty path means that nothing was chosen: refusals clear it, and
    // the block after the switch, which changes the request, is then skipped.
    void chooseTable() {
        FileDialogRequest r;
        r.title = stringTableString(kStrMasterTableTitle);
        r.filter = doc_.GetFilterText(kStrTableFilter);
        r.defaultExtension = container_.active() ? "DBC" : "DBF";
        r.initialDirectory = reportFolder();
        r.helpContext = 1044;
        const FileDialogAnswer answer = askShowing(r, request_.tablePath);
        if (answer.path) {
            std::string path = *answer.path;
            switch (masterFileChoice(model_, path)) {
            case MasterFileChoice::Take:
                // Taking a plain table leaves container mode at once, but the document is not
                // touched yet. The flag carries the change to commitContainer, and a container
                // picked earlier in this dialog is forgotten.
                if (container_.active()) {
                    container_.end();
                    containerEnded_ = true;
                    pendingContainer_.clear();
                }
                break;
            case MasterFileChoice::NeedDbcTable:
                prompts_.error(stringTableString(kStrSelectDbcTable));
                path.clear();
                break;
            case MasterFileChoice::NeedDbf:
                prompts_.error(stringTableString(kStrSelectADbf));
                path.clear();
                break;
            case MasterFileChoice::OpenContainer: {
                // The container's tables are offered; the one chosen is
                // opened from the container (container mode).
                DatabaseContainer container;
                const ContainerResult read = container.read(path);
                // Kept because path is reused on the next line for the table chosen from the
                // container.
                const std::string dbc = path;
                path = read.status == ContainerStatus::Ok ? runContainerTableList(dialog_.get(), container) : "";
                if (read.status != ContainerStatus::Ok) prompts_.error(read.message());
                // The container is opened only once a table has been chosen. Success also
                // withdraws an earlier change to a plain table, so the last choice is the one
                // committed.
                if (!path.empty() && container_.open(dbc).status == ContainerStatus::Ok) {
                    pendingContainer_ = dbc;
                    containerEnded_ = false;
                } else {
                    path.clear();
                }
                break;
            }
            }
            if (!path.empty()) {
                request_.tablePath = path;
                label(kIdTableName)->setText(ui::toQt(tableName(path)));
                auto* use = item<QCheckBox>(dialog_.get(), kIdUseIndex);
                use->setEnabled(container_.active());
                use->setChecked(false);
                // In container mode an index left from the previous table cannot stay, as the
                // structural index is the only one offered there; the user turns it on again with
                // Use Index.
                if (container_.active() && !request_.indexPath.empty()) clearIndex();
                model_.MakeDefaultAlias(path, request_.alias);
                auto* alias = item<QLineEdit>(dialog_.get(), kIdAlias);
                alias->setText(ui::toQt(request_.alias));
                // Must come before setFocus(): with no table so far the alias edit is disabled,
                // and a disabled widget does not take the focus.
                enableControls(true);
                alias->setFocus();
                alias->selectAll();
            }
        }
        okDefault();
    }

    void chooseIndex() {
        // The extension from the model's settings comes first, the string table's default when
        // that is empty. It serves the file dialog, the proposed name and a name typed without an
        // extension.
        const std::string ext =
            model_.settings.indExt.empty() ? stringTableString(kStrDefaultIndexExtension) : model_.settings.indExt;
        FileDialogRequest r;
        r.title = stringTableString(kStrMasterIndexTitle);
        r.filter = doc_.GetFilterText(kStrIndexFilter);
        r.defaultExtension = ext;
        r.initialDirectory = reportFolder();
        // Proposes the current index, or else a name made from the table: "sales.dbf" with the
        // extension "ntx" gives "sales.ntx".
        r.initialName = request_.indexPath.empty()
                            ? std::filesystem::path(fileNameOf(request_.tablePath)).replace_extension(ext).string()
                            : fileNameOf(request_.indexPath);
        r.helpContext = 1043;
        const FileDialogAnswer answer = askShowing(r, request_.indexPath);
        if (answer.path) {
            request_.indexPath = *answer.path;
            if (std::filesystem::path(request_.indexPath).extension().empty()) request_.indexPath += "." + ext;
            showIndexName();
            // A tag of the former index must not be used on the new file; refreshTags selects one
            // from the new file's own list.
            request_.tag.clear();
            enable(kIdClearIndex, true);
            enable(kIdDataTypeGroup, true);
            std::uint32_t allowed = 0;
            bool tagNeeded = false;
            if (readKeyTypes(allowed, tagNeeded)) {
                refreshTags(tagNeeded);
                fillParameterLists();
            }
        }
        okDefault();
    }

    void clearIndex() {
        request_.indexPath.clear();
        request_.tag.clear();
        showIndexName();
        // Reset before setKeyTypes so that the limit buttons return to their ascending captions.
        // The zero key type then makes fillParameterLists offer numeric parameters, which can
        // stand for record numbers.
        descending_ = false;
        setKeyTypes(0, 0);
        fillParameterLists();
        enable(kIdClearIndex, false);
        enable(kIdDataTypeGroup, false);
        // Emptying the label and disabling the tag box also matters for OK, which takes the key
        // expression from the one and sends no tag when the other is disabled.
        label(kIdKey)->clear();
        combo(kIdTag)->clear();
        enable(kIdTag, false);
        okDefault();
    }

    // In a Qt dialog a push button that gets the focus can become the default. Choosing a file or
    // clearing the index therefore hands the role back, so that Enter means OK.
    void okDefault() {
        if (auto* ok = item<QPushButton>(dialog_.get(), fields::kIdOk)) ok->setDefault(true);
    }

    // The list's item data is the field's index in the model. An empty selection has no valid data
    // and gives null, as does a side whose Parameter button is not checked.
    FieldEntry* chosenParameter(const ScopeSide& s) const {
        if (!radio(s.parameter)->isChecked()) return nullptr;
        const QVariant f = combo(s.parameters)->currentData();
        return f.isValid() ? model_.GetFieldEntry(f.toInt()) : nullptr;
    }

    // Collects what the handlers do not track, above all the edits, and then asks masterTableOk.
    // That call may change the request, so alias and bounds are shown again even after a refusal.
    void accept() {
        QDialog* d = dialog_.get();
        request_.alias = ui::fromQt(item<QLineEdit>(d, kIdAlias)->text()).substr(0, kAliasLimit);
        request_.lowText = ui::fromQt(item<QLineEdit>(d, kIdStartText)->text());
        request_.highText = ui::fromQt(item<QLineEdit>(d, kIdEndText)->text());
        // A disabled box means an index without tags or no index, so an empty tag is sent whatever
        // the request held before.
        request_.tag = combo(kIdTag)->isEnabled() ? ui::fromQt(combo(kIdTag)->currentText()).substr(0, 32) : "";
        request_.keyExpression = ui::fromQt(label(kIdKey)->text()).substr(0, 511);
        request_.startParameter = chosenParameter(kStart);
        request_.endParameter = chosenParameter(kEnd);
        const MasterOkResult r = masterTableOk(doc_, model_, request_, dataType_, oldAlias_, prompts_, &container_);
        // What OK filled in or widened shows.
        item<QLineEdit>(d, kIdAlias)->setText(ui::toQt(request_.alias));
        item<QLineEdit>(d, kIdStartText)->setText(ui::toQt(request_.lowText));
        item<QLineEdit>(d, kIdEndText)->setText(ui::toQt(request_.highText));
        if (r.accepted) {
            commitContainer();
            d->accept();
            return;
        }
        // Help is the starting value, so kStayOnHelp (-2), which has no case below, ends there,
        // while kStayOnOk (-1) goes to the OK button.
        int focus = fields::kIdHelp;
        switch (r.focus) {
        case kLocusTable: focus = kIdTable; break;
        case kLocusAlias: focus = kIdAlias; break;
        case kLocusIndex: focus = kIdIndex; break;
        case kLocusLowScope: focus = kIdStartText; break;
        case kLocusHighScope: focus = kIdEndText; break;
        case kStayOnOk: focus = fields::kIdOk; break;
        default: break;
        }
        item<QWidget>(d, focus)->setFocus();
        // The refused alias is selected so that typing replaces it.
        if (focus == kIdAlias) item<QLineEdit>(d, kIdAlias)->selectAll();
    }

    // After an accepted OK: the report names the container it now takes
    // its master table from, or none once a plain table file was taken.
    void commitContainer() {
        // Three outcomes: a plain table taken from container mode clears both names; a container
        // picked in this dialog stores its path and table name; with neither, the document keeps
        // what it had. chooseTable keeps the flag and the pending path from being set together.
        if (containerEnded_) {
            doc_.content.containerPath.reset();
            doc_.content.containerMasterName.reset();
        }
        if (container_.active() && !pendingContainer_.empty()) {
            doc_.content.containerPath = pendingContainer_;
            doc_.content.containerMasterName = containerTableName(model_, request_.tablePath);
        }
    }

    CKzDoc& doc_;
    CKzComposite& model_;
    std::function<void(std::string_view)> status_;
    // Declared before prompts_, which is built from this pointer; members are initialized in the
    // order of declaration, so the two must not change places.
    std::unique_ptr<QDialog> dialog_;
    fields::QtCalcPrompts prompts_;
    ContainerModeSession container_;
    // The container picked in this dialog, empty if none was; it reaches the document only through
    // commitContainer.
    std::string pendingContainer_;
    bool containerEnded_ = false;
    MasterTableRequest request_;
    std::string oldAlias_;
    // The starting value stands until an index with allowed types or a click on a Data Type button
    // replaces it.
    int dataType_ = kTypeCharacter;
    bool descending_ = false;
    // Model field indexes in the same order as the rows of both parameter boxes; refilled whenever
    // the key type changes what fits.
    std::vector<int> parameters_;
};

}  // namespace

// The dialog object lives for this one call, so a new run starts from the model's settings at that
// time.
bool runMasterTableDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, const fields::EditorSettings& settings) {
    MasterTableDialog dialog(owner, doc, model, settings.status);
    return dialog.exec();
}

}  // namespace kz::data
