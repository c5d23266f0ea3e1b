/*
 * Runs three dialogs over one record model: the list of relations, the form of a single relation
 * opened from it, and the order of a scan group. The list's rows count from 0 and the relations
 * from 1, and the list is filled again from the model after each accepted change. The relation
 * form keeps its state in a RelateForm, which the handlers update together with the widgets; at OK
 * the texts and check boxes are read once more and relateOk does the checks and the change. The
 * caller learns whether a relation was added, edited or deleted, or a scan group's order accepted.
 */
#include "dialogs/data/relations_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/data/container_mode.h"
#include "dialogs/data/container_tables.h"
#include "dialogs/data/data_strings.h"
#include "dialogs/data/engine_error_box.h"
#include "dialogs/data/master_table.h"
#include "dialogs/data/relations.h"
#include "dialogs/data/tandem_key.h"
#include "dialogs/data/tandem_progress_dialog.h"
#include "dialogs/fields/calc_editor_dialog.h"
#include "dialogs/fields/definition_list_dialog.h"
#include "dialogs/fields/dependency_question.h"
#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/field_list.h"
#include "dialogs/fields/key_expression.h"
#include "dialogs/fields/qt_calc_prompts.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/data_dictionary.h"
#include "model/relation_change.h"
#include "model/table_slot.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/string_table.h"
#include "platform/ui/color_list.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"

namespace kz::data {

namespace {

using fields::item;
using fields::onClick;

// Bounds the scan of the table slots, and is tested against a field's slot number before the slot
// is asked for.
constexpr int kMaxTables = 100;
constexpr int kAliasLimit = 8;
constexpr const char* kJoinHelpQuestion =
    "Do you want to view a report showing how these tables have been linked in other reports?";
constexpr const char* kJoinHelpCaption = "Join Help";

std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Looks at every slot, so that a gap between used slots does not end the count. The master table
// in slot 0 counts too: 1 with slot 0 in use means that there is no relation yet.
int openTables(const CKzComposite& model) {
    int n = 0;
    for (int s = 0; s < kMaxTables; ++s)
        if (model.Slot(s)) ++n;
    return n;
}

// Empty when the document has no report path; the file dialogs then get no starting folder.
std::string reportFolder(CKzDoc& doc) {
    const std::string report(doc.Paths().get(kPathReportFile));
    return report.empty() ? std::string() : std::filesystem::path(report).parent_path().string();
}

// The size is settled first, since the centred position depends on it. A dialog without a parent
// stays where it is.
void centre(QDialog* d) {
    if (QWidget* owner = d->parentWidget()) {
        d->adjustSize();
        ui::centerOnFrame(d, owner);
    }
}

// ---- the Relate dialog

// Edit Key's questions: the expression editor on an index key over the
// table's fields, and the build's progress dialog over the Relate dialog.
class RelateTandemHost : public TandemKeyHost {
public:
    // The settings are kept by reference and must outlive this host; RelateDialog passes its own
    // copy, declared ahead of the host.
    RelateTandemHost(QWidget* owner, CKzComposite& model, const fields::EditorSettings& settings)
        : owner_(owner), model_(model), settings_(settings), progress_(owner) {}
    // The editor works on a copy of the expression in the definition, so a cancelled edit leaves
    // the caller's key as it was.
    bool editKey(std::string& expression, const std::vector<std::string>& fieldLines) override {
        fields::CalcDefinition definition(model_, fields::EditorMode::IndexExpression);
        definition.conditionBuffer = expression;
        definition.indexedFields = fieldLines;
        fields::EditorSettings settings = settings_;
        fields::CalcEditorDialog editor(owner_, definition, fields::EditorMode::IndexExpression, settings, model_);
        const bool ok = editor.exec() == 1;
        // The status text is emptied whichever way the editor was closed.
        if (settings_.status) settings_.status({});
        if (ok) expression = definition.conditionBuffer;
        return ok;
    }
    TandemProgress& progress() override { return progress_; }

private:
    QWidget* owner_;
    CKzComposite& model_;
    const fields::EditorSettings& settings_;
    TandemProgressDialog progress_;
};

// One relation, new or edited. The constructor fills the form and the widgets and connects the
// handlers last; exec then runs the dialog, and the model's relation changes in accept. Setting a
// check box or radio button from code does not emit clicked, so wherever this class does so it
// also updates form_ or calls the handler itself.
class RelateDialog {
public:
    RelateDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, const fields::EditorSettings& settings, int edited)
        : doc_(doc),
          model_(model),
          settings_(settings),
          dialog_(ui::loadDialogTemplate("DRelate", owner)),
          prompts_(dialog_.get()),
          fields_(model, settings.lists, isLinkFieldCandidate),
          tandemHost_(dialog_.get(), model, settings_) {
        // Without its template nothing is filled or connected, and exec answers false.
        if (!dialog_) return;
        QDialog* d = dialog_.get();
        containerMode_ = inContainerMode(model);
        form_.edited = edited;
        item<QLineEdit>(d, kIdRelAlias)->setMaxLength(kAliasLimit);
        item<QLineEdit>(d, kIdRelPartialLength)->setMaxLength(3);
        RelationRequest request;
        // GetRelation answers 0 when it has filled the request.
        const bool editing = edited > 0 && model.GetRelation(request, edited) == 0;
        for (int id : {int(kIdRelEditKey), int(kIdRelJoinHelp)}) enable(id, false);
        if (editing) {
            form_.linkField = model.GetFieldIndex(request.linkField);
            form_.tablePath = request.tablePath;
            form_.alias = request.alias;
            form_.indexPath = request.indexPath;
            form_.tag = request.tag;
            form_.type = request.type;
            form_.failure = request.failure;
            // The request has no flag for a record-number link: it is told by the missing index,
            // and a Tandem relation is left out because its index is its own affair.
            form_.recordLink = request.indexPath.empty() && !request.tandem;
            tandem_ = request.tandem != 0;
            form_.tandem = tandem_;
            form_.tandemKey = request.tandemKey;
            // The alias before any editing. The user may type another, and relateOk hands both to
            // the refresh.
            oldAlias_ = request.alias;
            item<QCheckBox>(d, kIdRelTandem)->setChecked(tandem_);
            item<QCheckBox>(d, kIdRelRecordLink)->setChecked(form_.recordLink);
            const bool partial = request.partialLength > 0;
            radio(partial ? kIdRelPartial : kIdRelFull)->setChecked(true);
            if (partial) item<QLineEdit>(d, kIdRelPartialLength)->setText(QString::number(request.partialLength));
            enable(kIdRelPartialLength, partial);
            label(kIdRelTableName)->setText(ui::toQt(tableName(form_.tablePath)));
            // In container mode the index shows under its table's name, as it does after a choice
            // from the container's list.
            label(kIdRelIndexName)
                ->setText(ui::toQt(form_.indexPath.empty() ? ""
                                   : containerMode_        ? tableName(form_.tablePath)
                                                           : fileNameOf(form_.indexPath)));
            item<QLineEdit>(d, kIdRelAlias)->setText(ui::toQt(form_.alias));
            d->setWindowTitle(ui::toQt(stringTableString(kStrEditRelation)));
            // Needs indexPath set. It selects the stored tag and shows the index's key; the
            // record-number and Tandem cases below then undo what does not apply to them.
            fillTags(form_.tag);
            if (form_.recordLink) recordLinkChanged(true);
            if (tandem_) {
                // The index is the system's own: its key is the relation's.
                enable(kIdRelIndex, false);
                enable(kIdRelRecordLink, false);
                enable(kIdRelEditKey, true);
                combo(kIdRelTag)->clear();
                enable(kIdRelTag, false);
                // Comes after fillTags, which ends by replacing the key expression with the one
                // read from the index, or with nothing.
                form_.keyExpression = form_.tandemKey;
                item<QLineEdit>(d, kIdRelKey)->setText(ui::toQt(form_.tandemKey));
            }
        } else {
            radio(kIdRelFull)->setChecked(true);
            enable(kIdRelPartialLength, false);
            enable(kIdRelTag, false);
            d->setWindowTitle(ui::toQt(stringTableString(kStrNewRelation)));
            // With the master table alone the table to relate from is known before a field is
            // chosen.
            if (openTables(model) == 1 && model.Slot(0))
                label(kIdRelFromTable)->setText(ui::toQt(model.Slot(0)->alias));
        }
        // A container table relates through its structural index.
        if (containerMode_) enable(kIdRelIndex, false);
        help_ = editing ? 1049 : 1030;
        // Needs form_.linkField, and has to come before linkFieldSelected, which reads the field
        // back from the combo box.
        fillLinkFields();
        // The ids of each radio group follow one another in the order of the values: type 2 gives
        // 201 + 2 = 203, the scan button, and failure 0 gives 206, the blank one.
        radio(kIdRelExact + form_.type)->setChecked(true);
        radio(kIdRelBlank + form_.failure)->setChecked(true);
        if (editing) linkFieldSelected();
        enable(kIdRelJoinHelp, editing && joinHelpOffered());
        connectCommands();
    }

    bool exec() {
        if (!dialog_) return false;
        centre(dialog_.get());
        return dialog_->exec() == QDialog::Accepted;
    }
    // The alias as relateOk left it, by which the list finds the relation again.
    const std::string& alias() const { return form_.alias; }

private:
    QLabel* label(int id) const { return item<QLabel>(dialog_.get(), id); }
    QRadioButton* radio(int id) const { return item<QRadioButton>(dialog_.get(), id); }
    QComboBox* combo(int id) const { return item<QComboBox>(dialog_.get(), id); }
    void enable(int id, bool on) const {
        // The "Relate Through" group holds "Re&cord # Link", "Tandem" and
        // the index controls, each switched on its own: switching the
        // group itself would take the record-number box with it, and a
        // checked box could then never be cleared. The group stands for
        // its labels.
        if (id == kIdRelIndexGroup) {
            for (int labelId : {224, 220, 223})
                if (QWidget* w = ui::dialogItem(dialog_.get(), labelId)) w->setEnabled(on);
            return;
        }
        if (QWidget* w = ui::dialogItem(dialog_.get(), id)) w->setEnabled(on);
    }

    void connectCommands() {
        QDialog* d = dialog_.get();
        onClick(d, kIdRelTable, d, [this] { chooseTable(); });
        onClick(d, kIdRelIndex, d, [this] { chooseIndex(); });
        // activated comes from the user's choice and not from setCurrentIndex, so filling the box
        // again does not run the handler.
        QObject::connect(combo(kIdRelLinkField), &QComboBox::activated, d, [this] { linkFieldSelected(); });
        QObject::connect(combo(kIdRelTag), &QComboBox::activated, d, [this] {
            // The key shown belongs to one tag of the index, so it is read again for the new one.
            form_.tag = ui::fromQt(combo(kIdRelTag)->currentText()).substr(0, 32);
            showKey();
        });
        // The offset i is both the button's place in its group and the value stored: a click on
        // 203 stores type 2.
        for (int i = 0; i < 3; ++i) {
            QObject::connect(radio(kIdRelExact + i), &QRadioButton::clicked, d, [this, i] { form_.type = i; });
            QObject::connect(radio(kIdRelBlank + i), &QRadioButton::clicked, d, [this, i] { form_.failure = i; });
        }
        QObject::connect(radio(kIdRelPartial), &QRadioButton::clicked, d, [this] {
            enable(kIdRelPartialLength, true);
            item<QWidget>(dialog_.get(), kIdRelPartialLength)->setFocus();
        });
        QObject::connect(radio(kIdRelFull), &QRadioButton::clicked, d, [this] {
            // The length goes with the choice, so that going back to a partial match starts from
            // an empty box.
            item<QLineEdit>(dialog_.get(), kIdRelPartialLength)->clear();
            enable(kIdRelPartialLength, false);
        });
        QObject::connect(item<QCheckBox>(d, kIdRelRecordLink), &QCheckBox::clicked, d,
                         [this](bool on) { recordLinkChanged(on); });
        QObject::connect(item<QCheckBox>(d, kIdRelTandem), &QCheckBox::clicked, d,
                         [this](bool on) { tandemChanged(on); });
        onClick(d, kIdRelEditKey, d, [this] { editKey(); });
        onClick(d, kIdRelJoinHelp, d, [this] { joinHelp(); });
        onClick(d, kIdRelCalc, d, [this] { calculations(); });
        onClick(d, fields::kIdOk, d, [this] { accept(); });
        onClick(d, fields::kIdCancel, d, [d] { d->reject(); });
        onClick(d, fields::kIdHelp, d, [this] { ui::showDialogHelp(dialog_.get(), help_); });
    }

    void fillLinkFields() {
        fields_.setArrangement(fields::Arrangement::AtoZ);
        fields_.fill(-1);
        QComboBox* box = combo(kIdRelLinkField);
        box->clear();
        // Lines with a negative field number stand for no field and are left out. The first two
        // characters of a line's text are cut off, so each field line must have at least two. The
        // field's index travels as the item's data, which makes the sorted order harmless.
        for (const auto& line : fields_.lines())
            if (line.field >= 0) box->addItem(ui::toQt(line.text.substr(2)), line.field);
        // A field that is not in the list gives -1, and the box then shows no selection.
        box->setCurrentIndex(box->findData(form_.linkField));
    }

    // OnLinkFieldSelected: a numeric, date or time field matches only in
    // full and may link by record number only when numeric; the table
    // the field comes from shows.
    void linkFieldSelected() {
        const QVariant data = combo(kIdRelLinkField)->currentData();
        // An empty selection has no data and becomes -1.
        form_.linkField = data.isValid() ? data.toInt() : -1;
        const FieldEntry* f = model_.GetFieldEntry(form_.linkField);
        if (!f) return;
        const bool fullOnly = linkNeedsFullMatch(*f);
        if (fullOnly) {
            // The partial button is about to be disabled, so the choice has to move off it first;
            // otherwise a checked but disabled button would still count at OK.
            radio(kIdRelFull)->setChecked(true);
            item<QLineEdit>(dialog_.get(), kIdRelPartialLength)->clear();
        }
        enable(kIdRelPartial, !fullOnly);
        enable(kIdRelPartialLength, !fullOnly && radio(kIdRelPartial)->isChecked());
        const bool numeric = (f->fieldFlags & kFfNumeric) != 0;
        if (!numeric) {
            // A record number can be matched by a numeric field alone. Clearing the box does not
            // call its handler, so the index controls are brought back here when the link had been
            // by record number.
            item<QCheckBox>(dialog_.get(), kIdRelRecordLink)->setChecked(false);
            if (form_.recordLink) recordLinkChanged(false);
        }
        // A Tandem relation keeps the record-number box off even for a numeric field.
        enable(kIdRelRecordLink, numeric && !tandem_);
        // A slot number out of range or an empty slot belongs to no table, and the label is
        // emptied.
        const TableSlot* table = f->tableSlot < kMaxTables ? model_.Slot(f->tableSlot) : nullptr;
        label(kIdRelFromTable)->setText(table ? ui::toQt(table->alias) : QString());
        if (!form_.tablePath.empty()) enable(kIdRelJoinHelp, joinHelpOffered());
    }

    // "Calc...": the Calculated Fields list, so that a calculation made
    // there can link the table; the linking field chosen stays chosen
    // unless it was deleted there.
    void calculations() {
        // Kept as an address because indexes shift when calculations are added or deleted. The
        // entry may be gone when the list closes, so the pointer is compared below and not read
        // through.
        const FieldEntry* chosen = model_.GetFieldEntry(form_.linkField);
        fields::EditorSettings settings = settings_;
        fields::DefinitionListDialog list(dialog_.get(), doc_, model_, fields::DefinitionKind::Calculations, settings);
        list.exec();
        // Takes the mark bit off every field once the list has closed.
        for (const auto& e : model_.fields) e->fieldFlags &= ~kFfMarked;
        form_.linkField = -1;
        // Finds the field's new index: if it was 5 and an earlier entry was deleted, it is now 4.
        // When it was deleted itself, or none was chosen, the index stays -1.
        for (int i = 0; chosen && i < int(model_.fieldCount()); ++i)
            if (model_.GetFieldEntry(i) == chosen) form_.linkField = i;
        // The box is filled with the new indexes before linkFieldSelected reads from it.
        fillLinkFields();
        if (form_.linkField >= 0) linkFieldSelected();
    }

    // "&Join Help" needs the dictionary (the Dictionary option) and a
    // linking field of an open table.
    bool joinHelpOffered() const {
        // A field whose slot is out of range or empty has no table whose links could be looked up.
        const FieldEntry* f = model_.GetFieldEntry(form_.linkField);
        return doc_.dataDictionary && doc_.dataDictionary->settings().dictionaryOption && f &&
               f->tableSlot < kMaxTables && model_.Slot(f->tableSlot);
    }

    // The report of how the two tables have been linked in other reports,
    // from the dictionary's table-links viewer.
    void joinHelp() {
        const FieldEntry* f = model_.GetFieldEntry(form_.linkField);
        const TableSlot* from = f && f->tableSlot < kMaxTables ? model_.Slot(f->tableSlot) : nullptr;
        // Tested again at the click, since the viewer needs the dictionary and the paths of both
        // tables.
        if (!from || !doc_.dataDictionary || form_.tablePath.empty()) return;
        if (showMessageCaptioned(kMsgOkCancel, kJoinHelpQuestion, kJoinHelpCaption) != kIdOk) return;
        doc_.dataDictionary->StartTableLinksViewer(from->path, form_.tablePath);
    }

    // Tandem: the relation goes through an index built on a key expression
    // (Edit Key), in place of an index file or the record number.
    void tandemChanged(bool on) {
        // tandem_ and the form's flag change together; linkFieldSelected reads tandem_ to decide
        // about the record-number box, so it has to be set before that call.
        tandem_ = on;
        form_.tandem = on;
        // The index chosen before is not the one a Tandem relation uses,
        // nor a Tandem index one without: neither stays shown.
        form_.indexPath.clear();
        form_.tag.clear();
        form_.keyExpression.clear();
        label(kIdRelIndexName)->clear();
        item<QLineEdit>(dialog_.get(), kIdRelKey)->clear();
        // The tag list belonged to the index just dropped. It stays off until an index with tags
        // is chosen.
        combo(kIdRelTag)->clear();
        enable(kIdRelTag, false);
        if (on) {
            // The two kinds of link exclude each other, and the handler of the other box does not
            // run from here, so its flag is cleared too.
            item<QCheckBox>(dialog_.get(), kIdRelRecordLink)->setChecked(false);
            form_.recordLink = false;
            // A record-number link may have switched these off, so they are switched on again.
            for (int id : {int(kIdRelApproximate), int(kIdRelScan), int(kIdRelIndexGroup), int(kIdRelIndexName)})
                enable(id, true);
            enable(kIdRelIndex, false);
            enable(kIdRelRecordLink, false);
            enable(kIdRelEditKey, true);
        } else {
            for (int id : {int(kIdRelIndexGroup), int(kIdRelIndex), int(kIdRelIndexName), int(kIdRelRecordLink)})
                enable(id, true);
            enable(kIdRelEditKey, false);
            // Comes last: the loop above enables the record-number box for any field, and this
            // call takes it away again for one that is not numeric.
            linkFieldSelected();
        }
    }

    // "E&dit Key...": the key written in the editor and its index built.
    void editKey() {
        QDialog* d = dialog_.get();
        // The index is built under the alias, so the text in the box is taken over before the key
        // is edited. The form's alias is written back afterwards, as the edit works on the form
        // itself.
        form_.alias = ui::fromQt(item<QLineEdit>(d, kIdRelAlias)->text()).substr(0, kAliasLimit);
        const TandemKeyOutcome r = editTandemKey(model_, form_, tandemHost_, prompts_);
        item<QLineEdit>(d, kIdRelAlias)->setText(ui::toQt(form_.alias));
        showTandemIndex();
        if (r.built) return;
        if (QWidget* w = ui::dialogItem(d, r.focus)) w->setFocus();
        if (r.focus == kIdRelAlias) item<QLineEdit>(d, kIdRelAlias)->selectAll();
    }

    // Both stay blank while there is no index, so a key that has not been built is not shown as if
    // it were in use.
    void showTandemIndex() {
        label(kIdRelIndexName)->setText(ui::toQt(form_.indexPath.empty() ? "" : fileNameOf(form_.indexPath)));
        item<QLineEdit>(dialog_.get(), kIdRelKey)->setText(ui::toQt(form_.indexPath.empty() ? "" : form_.tandemKey));
    }

    void recordLinkChanged(bool on) {
        form_.recordLink = on;
        if (on) {
            // A record number can be matched exactly and in no other way, so the type is set in
            // the form as well as on the button.
            form_.type = kRelationExact;
            radio(kIdRelExact)->setChecked(true);
            label(kIdRelIndexName)->clear();
            item<QLineEdit>(dialog_.get(), kIdRelKey)->clear();
            combo(kIdRelTag)->clear();
            // The empty path is what marks a record-number link once the relation is stored.
            form_.indexPath.clear();
            form_.tag.clear();
        }
        // Turning the link on disables all of these. Turning it off enables them, except the tag
        // list when it holds nothing: with on false and a count of 0 the tag gives true && !(true
        // && true), which is false.
        for (int id : {int(kIdRelApproximate), int(kIdRelScan), int(kIdRelIndexGroup), int(kIdRelIndex), int(kIdRelTag),
                       int(kIdRelTandem)})
            enable(id, !on && !(id == kIdRelTag && combo(kIdRelTag)->count() == 0));
    }

    // Fills the tag list from form_.indexPath and takes the wanted tag, compared without regard to
    // case, or the first when it is empty or not found. For the tags "ID" and "NAME", "name"
    // selects position 1 and the form gets "NAME", spelled as in the index. Without tags form_.tag
    // is left alone, which is why the callers that change the index clear it first.
    void fillTags(const std::string& tag) {
        QComboBox* box = combo(kIdRelTag);
        box->clear();
        std::vector<std::string> tags;
        if (!form_.indexPath.empty() && fields::indexTagNames(model_, form_.indexPath, tags) && !tags.empty()) {
            box->setEnabled(true);
            int at = 0;
            for (int i = 0; i < int(tags.size()); ++i) {
                box->addItem(ui::toQt(tags[std::size_t(i)]));
                if (!tag.empty() &&
                    QString::compare(ui::toQt(tags[std::size_t(i)]), ui::toQt(tag), Qt::CaseInsensitive) == 0)
                    at = i;
            }
            box->setCurrentIndex(at);
            form_.tag = tags[std::size_t(at)];
        } else {
            box->setEnabled(false);
        }
        showKey();
    }

    // The old key is dropped before the new one is read, so that an index that fails to read does
    // not keep the key of another. A failure without an error text stays silent.
    void showKey() {
        auto* key = item<QLineEdit>(dialog_.get(), kIdRelKey);
        key->clear();
        form_.keyExpression.clear();
        if (form_.indexPath.empty()) return;
        std::string error;
        if (const auto k = fields::indexKeyExpression(model_, form_.indexPath, form_.tag, &error)) {
            form_.keyExpression = *k;
            key->setText(ui::toQt(*k));
        } else if (!error.empty()) {
            prompts_.error(error);
        }
    }

    // The container's name of a table in container mode, else its file name.
    std::string tableName(const std::string& path) const {
        // A table the container has no name for shows under its file name.
        const std::string name = containerMode_ ? programContainer().tableNameOfPath(path) : std::string();
        return name.empty() ? fileNameOf(path) : name;
    }

    // "Select Related &Table..." in container mode: the container's tables
    // (each with its structural index), or "DBFs..." for a table file
    // outside it, which ends container mode for this relation.
    void chooseContainerTable() {
        if (settings_.status) settings_.status(form_.tablePath);
        const RelatedContainerChoice choice = runRelatedContainerTableList(dialog_.get(), programContainer());
        if (settings_.status) settings_.status({});
        if (choice.kind == RelatedContainerChoice::Kind::Cancelled) return;
        if (choice.kind == RelatedContainerChoice::Kind::OtherFile) {
            // chooseTableFile returns nothing, so a changed path is the sign that a file was
            // taken. A cancelled choice keeps container mode.
            const std::string before = form_.tablePath;
            chooseTableFile();
            if (form_.tablePath != before) {
                containerMode_ = false;
                enable(kIdRelIndex, true);
            }
            return;
        }
        form_.tablePath = choice.tablePath;
        enable(kIdRelJoinHelp, joinHelpOffered());
        label(kIdRelTableName)->setText(ui::toQt(tableName(form_.tablePath)));
        // Table and index come as a pair from the container, and the old tag must not be looked
        // for in the new index.
        form_.indexPath = choice.indexPath;
        form_.tag.clear();
        std::uint32_t allowed = 0;
        bool tagNeeded = false;
        // Asked for its error code: the tags are read only from an index the model accepts. An
        // error does not end the method, so the table stays chosen and gets its alias.
        const EngineError code = model_.GetIndexKeyTypes(form_.indexPath, "", allowed, tagNeeded);
        if (code != EngineError::Ok)
            showEngineError(model_, prompts_, code);
        else
            fillTags({});
        label(kIdRelIndexName)->setText(ui::toQt(tableName(form_.tablePath)));
        takeDefaultAlias();
    }

    void takeDefaultAlias() {
        // The alias is proposed anew for each table chosen, replacing one typed before, and is
        // left selected so that typing overwrites it.
        model_.MakeDefaultAlias(form_.tablePath, form_.alias);
        auto* alias = item<QLineEdit>(dialog_.get(), kIdRelAlias);
        alias->setText(ui::toQt(form_.alias));
        alias->setFocus();
        alias->selectAll();
    }

    void chooseTable() {
        if (containerMode_) {
            chooseContainerTable();
            return;
        }
        chooseTableFile();
    }

    void chooseTableFile() {
        FileDialogRequest r;
        r.title = stringTableString(kStrRelatedTableTitle);
        r.filter = doc_.GetFilterText(kStrRelatedTableFilter);
        r.defaultExtension = "DBF";
        r.initialDirectory = reportFolder(doc_);
        r.helpContext = 1057;
        // The status bar names the table chosen so far while the user looks.
        if (settings_.status) settings_.status(form_.tablePath);
        const FileDialogAnswer answer = fileDialogs().ask(r);
        if (settings_.status) settings_.status({});
        // A cancelled dialog leaves the form untouched; chooseContainerTable relies on this when
        // it compares the paths.
        if (answer.path) {
            form_.tablePath = *answer.path;
            enable(kIdRelJoinHelp, joinHelpOffered());
            label(kIdRelTableName)->setText(ui::toQt(fileNameOf(form_.tablePath)));
            takeDefaultAlias();
        }
    }

    void chooseIndex() {
        // The extension from the settings wins over the one in the string table. It must come
        // without its dot, as a dot is put before it below.
        const std::string ext =
            model_.settings.indExt.empty() ? stringTableString(kStrDefaultIndexExtension) : model_.settings.indExt;
        FileDialogRequest r;
        r.title = stringTableString(kStrRelatedIndexTitle);
        r.filter = doc_.GetFilterText(kStrIndexFilter);
        r.defaultExtension = ext;
        // The search starts beside the index chosen before, else beside the table, else in the
        // report's folder.
        const std::string from = !form_.indexPath.empty() ? form_.indexPath : form_.tablePath;
        r.initialDirectory = from.empty() ? reportFolder(doc_) : std::filesystem::path(from).parent_path().string();
        // Proposes the index named after its table: "orders.dbf" with the extension "mdx" gives
        // "orders.mdx".
        if (form_.indexPath.empty() && !form_.tablePath.empty())
            r.initialName = std::filesystem::path(fileNameOf(form_.tablePath)).replace_extension(ext).string();
        r.helpContext = 1056;
        const FileDialogAnswer answer = fileDialogs().ask(r);
        if (!answer.path) return;
        form_.indexPath = *answer.path;
        // A name typed without an extension gets the default one: "orders" becomes "orders.mdx" if
        // that is "mdx".
        if (std::filesystem::path(form_.indexPath).extension().empty()) form_.indexPath += "." + ext;
        label(kIdRelIndexName)->setText(ui::toQt(fileNameOf(form_.indexPath)));
        form_.tag.clear();
        std::uint32_t allowed = 0;
        bool tagNeeded = false;
        // An index the model cannot read shows its error and ends here, before its tags are asked
        // for.
        const EngineError code = model_.GetIndexKeyTypes(form_.indexPath, "", allowed, tagNeeded);
        if (code != EngineError::Ok) {
            showEngineError(model_, prompts_, code);
            return;
        }
        fillTags({});
        for (int id : {int(kIdRelIndexGroup), int(kIdRelIndexName)}) enable(id, true);
    }

    void accept() {
        // Takes what the user may have typed or ticked into the form, has relateOk decide, and
        // closes the dialog only when it accepts. After a refusal the dialog stays open with the
        // form as relateOk left it, ready for another OK.
        QDialog* d = dialog_.get();
        form_.alias = ui::fromQt(item<QLineEdit>(d, kIdRelAlias)->text()).substr(0, kAliasLimit);
        form_.partial = radio(kIdRelPartial)->isChecked();
        // Trimmed because relateOk refuses a length with a blank before or after its digits.
        form_.partialText = ui::fromQt(item<QLineEdit>(d, kIdRelPartialLength)->text().trimmed());
        form_.recordLink = item<QCheckBox>(d, kIdRelRecordLink)->isChecked();
        form_.tandem = item<QCheckBox>(d, kIdRelTandem)->isChecked();
        // The related table opens in the dialog's container mode, which
        // "DBFs..." may have ended for it alone.
        DatabaseContainer& list = programContainer();
        // The flag belongs to the program's container and is read beyond this dialog, so it is
        // changed for the one call and put back after it, whether the relation was accepted or
        // refused.
        const bool documentMode = list.active;
        if (model_.container == &list) list.active = containerMode_;
        const RelateOkResult r = relateOk(doc_, model_, form_, oldAlias_, prompts_, tandemHost_);
        list.active = documentMode;
        // relateOk may have filled in an empty alias or built a Tandem index, so both are shown
        // again, also after a refusal.
        item<QLineEdit>(d, kIdRelAlias)->setText(ui::toQt(form_.alias));
        if (form_.tandem) showTandemIndex();
        if (r.accepted) {
            d->accept();
            return;
        }
        if (QWidget* w = ui::dialogItem(d, r.focus)) w->setFocus();
        if (r.focus == kIdRelAlias) item<QLineEdit>(d, kIdRelAlias)->selectAll();
    }

    CKzDoc& doc_;
    CKzComposite& model_;
    // A copy, so the dialog does not depend on the caller's object.
    fields::EditorSettings settings_;
    // Has to stay ahead of the members below: prompts_ and tandemHost_ are built on this dialog,
    // and members are created in this order and destroyed in reverse, so both are gone before the
    // dialog is.
    std::unique_ptr<QDialog> dialog_;
    fields::QtCalcPrompts prompts_;
    fields::FieldList fields_;
    RelateTandemHost tandemHost_;
    RelateForm form_;
    // Empty for a new relation.
    std::string oldAlias_;
    bool tandem_ = false;
    // Starts as the model's mode and can end for this dialog alone, when a table file outside the
    // container is chosen.
    bool containerMode_ = false;
    // The help context: 1030 for a new relation, 1049 for an edited one.
    int help_ = 1030;
};

// ---- the Scan Group dialog

bool runScanGroupDialog(QWidget* owner, CKzComposite& model, int& number) {
    // Shows the aliases of the group that relation number belongs to and lets the user reorder
    // them. The moves happen in the list widget; the model gets the new order at OK, so Cancel has
    // nothing to undo.
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DScanOrd", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    CKzComposite::ScanGroupList group;
    model.GetScanGroup(number, group);
    auto* list = item<QListWidget>(raw, 202);
    for (const auto& alias : group.aliases) list->addItem(ui::toQt(alias));
    list->setCurrentRow(0);
    item<QRadioButton>(raw, group.terminate ? 201 : 200)->setChecked(true);
    // The first row cannot go up nor the last one down: of three rows, row 0 allows down, row 1
    // both and row 2 up. Without a current row (-1) both buttons are off.
    const auto enableMoves = [raw, list] {
        const int row = list->currentRow();
        item<QWidget>(raw, 203)->setEnabled(row > 0);
        item<QWidget>(raw, 204)->setEnabled(row >= 0 && row < list->count() - 1);
    };
    const auto move = [list, enableMoves, raw](int step) {
        // Kept before the item is taken out, as that changes the current row.
        const int row = list->currentRow();
        if (row < 0 || row + step < 0 || row + step >= list->count()) return;
        // Taking an item hands it to the caller, and inserting it gives it back to the list. The
        // target counts in the shortened list: moving A down in A, B, C leaves B, C, and inserting
        // at 1 gives B, A, C.
        QListWidgetItem* line = list->takeItem(row);
        list->insertItem(row + step, line);
        list->setCurrentRow(row + step);
        // Called once more because a row change signalled while the item was out would have seen a
        // list one item short.
        enableMoves();
        if (auto* ok = item<QPushButton>(raw, fields::kIdOk)) ok->setDefault(true);
    };
    // The first row was selected before the signal was connected, so the buttons are set by hand
    // once.
    enableMoves();
    QObject::connect(list, &QListWidget::currentRowChanged, raw, enableMoves);
    onClick(raw, 203, raw, [move] { move(-1); });
    onClick(raw, 204, raw, [move] { move(1); });
    bool accepted = false;
    onClick(raw, fields::kIdOk, raw, [&] {
        // The order is read from the list's rows from top to bottom, together with the choice of
        // button 201.
        CKzComposite::ScanGroupList order;
        order.terminate = item<QRadioButton>(raw, 201)->isChecked();
        for (int i = 0; i < list->count(); ++i) order.aliases.push_back(ui::fromQt(list->item(i)->text()));
        // number is the caller's own variable, and the caller selects the row number - 1 after
        // this.
        model.SetScanGroup(number, order);
        accepted = true;
        raw->accept();
    });
    fields::connectCloseAndHelp(raw, 1035);
    centre(raw);
    raw->exec();
    return accepted;
}

// ---- the Relations dialog

// The description's words as the label wraps them: its tabs and runs of
// blanks, which lined it up on a fixed-width line, become one blank each.
std::string oneLineOfWords(const std::string& text) {
    // A tab counts as a blank, so "A", two tabs and "B" become "A B". Blanks at the start shrink
    // to one and are not removed; line breaks stay as they are.
    std::string out;
    for (char c : text) {
        if (c == '\t') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

// The list of relations with its New, Edit, Delete and group commands. Row r shows relation r + 1.
// The commands change the model at once, so closing the dialog takes nothing back.
class RelationsDialog {
public:
    RelationsDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, const fields::EditorSettings& settings)
        : doc_(doc),
          model_(model),
          settings_(settings),
          dialog_(ui::loadDialogTemplate("DRel", owner)),
          prompts_(dialog_.get()) {
        if (!dialog_) return;
        QDialog* d = dialog_.get();
        const int count = fill();
        select(0);
        enable(204, count > 0 && model.IsInScanGroup(1));
        // Each relation takes a table slot, so New is off when all of them are used.
        enable(202, openTables(model) < kMaxTables);
        onClick(d, 202, d, [this] { edit(true); });
        onClick(d, 203, d, [this] { edit(false); });
        onClick(d, 201, d, [this] { remove(); });
        onClick(d, 204, d, [this] { group(); });
        QObject::connect(list(), &QListWidget::currentRowChanged, d, [this](int row) { showSelected(row); });
        QObject::connect(list(), &QListWidget::itemDoubleClicked, d, [this] { edit(false); });
        fields::connectCloseAndHelp(d, 1029);
        // A report of the master table alone starts with New.
        if (count == 0) QTimer::singleShot(0, d, [this] { edit(true); });
    }

    bool exec() {
        if (!dialog_) return false;
        centre(dialog_.get());
        // The way the dialog was closed does not matter: changed_ tells whether any command
        // altered the model.
        dialog_->exec();
        return changed_;
    }

private:
    QListWidget* list() const { return item<QListWidget>(dialog_.get(), 200); }
    void enable(int id, bool on) const { item<QWidget>(dialog_.get(), id)->setEnabled(on); }

    int fill() {
        list()->clear();
        int n = 1;
        // Relations are numbered from 1 without gaps here: the first number that FormatRelation
        // does not answer with 0 ends the list. The text is emptied after each line so that the
        // next starts clean.
        for (std::string line; model_.FormatRelation(n, line) == 0; ++n) {
            list()->addItem(ui::toQt(line));
            line.clear();
        }
        const bool any = list()->count() > 0;
        enable(203, any);
        enable(201, any);
        return list()->count();
    }

    void select(int row) {
        list()->setCurrentRow(row);
        // Called directly as well, since setting the row that is already current gives no signal,
        // and the constructor selects before the signal is connected.
        showSelected(row);
    }

    void showSelected(int row) {
        std::string text;
        // No row gives an empty description, and the group button goes off with it.
        if (row >= 0) model_.DescribeRelation(row + 1, text);
        item<QLabel>(dialog_.get(), 205)->setText(ui::toQt(oneLineOfWords(text)));
        enable(204, row >= 0 && model_.IsInScanGroup(row + 1));
    }

    void edit(bool isNew) {
        const int row = list()->currentRow();
        if (!isNew && row < 0) return;
        // 0 stands for a new relation, otherwise the row's relation number.
        RelateDialog relate(dialog_.get(), doc_, model_, settings_, isNew ? 0 : row + 1);
        if (relate.exec()) {
            changed_ = true;
            fill();
            // The relation may stand at another place after the change, so it is looked up by the
            // alias the dialog ended with. If it is not found, the first row is selected.
            const int n = model_.FindRelationByAlias(relate.alias());
            select(n > 0 ? n - 1 : 0);
        } else if (isNew && openTables(model_) <= 1) {
            // New was cancelled and there is still no relation to list, so this dialog closes too.
            dialog_->reject();
            return;
        }
        enable(202, openTables(model_) < kMaxTables);
        list()->setFocus();
    }

    void remove() {
        const int row = list()->currentRow();
        list()->setFocus();
        if (row < 0) return;
        std::uint32_t lost = 0;
        // DeleteRelation further down takes no number, so this check has to come first and name
        // the relation it is about.
        const EngineError code = model_.CheckRelationDelete(row + 1, lost);
        if (code != EngineError::Ok) {
            showEngineError(model_, prompts_, code);
            return;
        }
        // When no fields would be lost a plain yes-or-no question is enough; otherwise the user is
        // asked about the fields that depend on the relation.
        const bool go =
            lost == 0 ? showMessageCaptioned(kMsgQuestionNo, stringTableString(kStrDeleteRelationQuestion),
                                             stringTableString(kStrDeleteRelation)) == kIdYes
                      : prompts_.confirmDependents(fields::dependencyQuestion(model_, fields::kDeleteRelation, ""));
        if (!go) return;
        const TableSlot* slot = model_.GetRelationSlot(row + 1);
        // Copied now, because the slot cannot be relied on once the relation is deleted, and the
        // refresh still needs the name.
        const std::string alias = slot ? slot->alias : std::string();
        model_.DeleteRelation();
        changed_ = true;
        const int count = fill();
        if (count == 0) {
            item<QLabel>(dialog_.get(), 205)->clear();
            enable(204, false);
            item<QWidget>(dialog_.get(), 202)->setFocus();
        } else {
            // The selection stays at the same place or moves to the new last row: deleting row 2
            // of three leaves two, and min(2, 1) selects row 1.
            select(std::min(row, count - 1));
        }
        // A slot has become free, so there is room for a new relation again.
        enable(202, true);
        doc_.DiscardSortFile();
        refreshAfterTableChange(doc_, model_, alias, alias);
    }

    void group() {
        const int row = list()->currentRow();
        if (row < 0) return;
        // Handed over by reference and read again afterwards for the row to select.
        int number = row + 1;
        if (runScanGroupDialog(dialog_.get(), model_, number)) {
            changed_ = true;
            // A new order does not pass through refreshAfterTableChange as the other commands do,
            // so the document is marked as modified here.
            doc_.modified = true;
            fill();
            select(number - 1);
        }
        list()->setFocus();
    }

    CKzDoc& doc_;
    CKzComposite& model_;
    // A reference to the caller's settings, which must outlive the dialog.
    const fields::EditorSettings& settings_;
    std::unique_ptr<QDialog> dialog_;
    fields::QtCalcPrompts prompts_;
    bool changed_ = false;
};

}  // namespace

// Runs the list until it is closed. True means that the model was changed, whichever button closed
// it; a template that does not load gives false.
bool runRelationsDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, const fields::EditorSettings& settings) {
    RelationsDialog dialog(owner, doc, model, settings);
    return dialog.exec();
}

}  // namespace kz::data
