/*
 * Drives the query list dialog: its buttons become calls on one QueryListModel, and the widgets
 * are refilled from that model after each change. The selected row and the model's current line
 * are kept in step, since edit, remove and the checks all act on the current line. Editing runs
 * the editor on a work copy that is stored only when accepted. OK checks the lines, shows any
 * message, then applies them and accepts the dialog; other ways out leave the lines unapplied.
 */
#include "dialogs/data/query_list_dialog.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <initializer_list>
#include <memory>

#include "dialogs/data/query_editor_dialog.h"
#include "dialogs/data/query_list.h"
#include "dialogs/fields/dialog_items.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/string_table.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"
#include "services/date_text.h"

namespace kz::data {

namespace {

using fields::item;
using fields::onClick;

enum QueryListItem : int {
    kIdLines = 200,
    kIdInsert = 201,
    kIdAppend = 202,
    kIdEdit = 203,
    kIdDelete = 204,
    kIdVerify = 206
};
constexpr int kHelpQueryList = 1027;
constexpr unsigned kStrVerifyTitle = 146, kStrQueryOkay = 300;

class QueryListDialog : public QObject {
public:
    QueryListDialog(QWidget* owner, CKzDoc* doc, CKzComposite& model, const QueryListOptions& options)
        : doc_(doc),
          model_(model),
          options_(options),
          totals_(model),
          env_(environment(doc, options, totals_)),
          lines_(model, env_),
          dialog_(ui::loadDialogTemplate("DQList", owner)) {
        // The editor gets its settings through context_, filled once here from the same totals and
        // regional formats that the line checks use.
        context_.totalLevel = totals_.lowestPreprocessedLevel();
        context_.sqlEdition = options.sqlEdition;
        context_.viewer = doc_ && doc_->viewerMode;
        DateOrder order;
        updateDateOrder(env_.intl.shortDate, order);
        context_.clock.separator = order.separator;
        context_.clock.monthFirst = order.order[0] == 'm';
        context_.clock.hours24 = (env_.intl.timePic & kTime24Hour) != 0;
        if (dialog_) start();
    }

    bool exec() {
        if (!dialog_) return false;
        QDialog* d = dialog_.get();
        d->adjustSize();
        // The size is settled before this, so that the centring works with the final width and
        // height.
        if (QWidget* owner = d->parentWidget()) ui::centerOnFrame(d, owner);
        return d->exec() == QDialog::Accepted;
    }

private:
    // The environment keeps a pointer to totals, which therefore has to outlive it and each copy
    // of it, such as the one in lines_.
    static expr::QueryEnvironment environment(const CKzDoc* doc, const QueryListOptions& options,
                                              expr::QueryTotals& totals) {
        expr::QueryEnvironment env;
        if (doc) env.intl = doc->programIntl;
        env.sqlEdition = options.sqlEdition;
        env.totals = &totals;
        return env;
    }

    QListWidget* list() const { return item<QListWidget>(dialog_.get(), kIdLines); }
    QPushButton* button(int id) const { return item<QPushButton>(dialog_.get(), id); }

    // The list is filled before its signals are connected. For an empty query the zero timer fires
    // only once exec runs the event loop, so the editor opens over a list that is already showing.
    void start() {
        QDialog* d = dialog_.get();
        refill();
        QObject::connect(list(), &QListWidget::currentRowChanged, d, [this](int row) { lines_.setCurrent(row); });
        QObject::connect(list(), &QListWidget::itemDoubleClicked, d, [this](QListWidgetItem* it) {
            // The current line is set from the clicked item first, because edit takes its line
            // from lines_.
            lines_.setCurrent(list()->row(it));
            edit(QueryEditCommand::Edit);
        });
        onClick(d, kIdInsert, d, [this] { edit(QueryEditCommand::Insert); });
        onClick(d, kIdAppend, d, [this] { edit(QueryEditCommand::Append); });
        onClick(d, kIdEdit, d, [this] { edit(QueryEditCommand::Edit); });
        onClick(d, kIdDelete, d, [this] { remove(); });
        onClick(d, kIdVerify, d, [this] { verify(); });
        onClick(d, fields::kIdOk, d, [this] { ok(); });
        fields::connectCloseAndHelp(d, kHelpQueryList);
        enableLineButtons(!lines_.lines().empty());
        // An empty query starts with its first line.
        if (lines_.lines().empty()) QTimer::singleShot(0, d, [this] { edit(QueryEditCommand::Insert); });
    }

    void refill() {
        QListWidget* l = list();
        // Rebuilding the list can move its current row. Unblocked, that would reach setCurrent and
        // alter the very index that the selection below is restored from.
        l->blockSignals(true);
        l->clear();
        for (const std::string& text : lines_.descriptions()) l->addItem(ui::toQt(text));
        l->setCurrentRow(lines_.lines().empty() ? -1 : lines_.current());
        l->blockSignals(false);
    }

    void enableLineButtons(bool on) {
        // Insert is left out, as it is the one command that works on an empty list.
        for (const int id : {int(kIdEdit), int(kIdAppend), int(kIdDelete), int(kIdVerify)})
            if (QPushButton* b = button(id)) b->setEnabled(on);
    }

    void okDefault() {
        if (QPushButton* b = button(fields::kIdOk)) b->setDefault(true);
    }

    void edit(QueryEditCommand command) {
        if (command != QueryEditCommand::Insert && lines_.lines().empty()) return;
        // These buttons stay off while the editor runs, so the dialog cannot be closed or checked
        // halfway through an edit; each path below turns them on again.
        for (const int id : {int(fields::kIdOk), int(fields::kIdCancel), int(kIdVerify), int(fields::kIdHelp)})
            if (QPushButton* b = button(id)) b->setEnabled(false);
        expr::QueryLine work = lines_.workLine(command);
        QueryEditorRequest request;
        request.title = QueryListModel::editorTitle(command);
        request.connectiveAllowed = lines_.connectiveAllowed(command);
        request.currentLine = lines_.current();
        request.lists = options_.lists;
        request.status = options_.status;
        // Worked out before the editor runs, because finishEdit would make the list non-empty.
        const bool firstOfEmpty = command == QueryEditCommand::Insert && lines_.lines().empty();
        request.noLineAllowed = firstOfEmpty && doc_ && doc_->viewerMode;
        // While the list is hidden the button has no useful screen position, so top keeps its
        // default of -1.
        if (QPushButton* del = button(kIdDelete); del && dialog_->isVisible())
            request.top = del->mapToGlobal(QPoint(0, 0)).y();
        const bool accepted = runQueryEditor(dialog_.get(), model_, env_, context_, request, work);
        // A viewer's empty query left without a line: the run goes on
        // without a query.
        if (accepted && request.noLineAllowed && work.op == 0) {
            // Verify stays off here, since there is still no line to check.
            for (const int id : {int(fields::kIdOk), int(fields::kIdCancel), int(fields::kIdHelp)})
                if (QPushButton* b = button(id)) b->setEnabled(true);
            ok();
            return;
        }
        if (accepted) {
            lines_.finishEdit(command, work);
            refill();
            enableLineButtons(true);
        }
        for (const int id : {int(fields::kIdOk), int(fields::kIdCancel), int(fields::kIdHelp)})
            if (QPushButton* b = button(id)) b->setEnabled(true);
        // Verify depends on the lines, unlike the three buttons above: after a cancelled first
        // line there is nothing to verify.
        if (QPushButton* b = button(kIdVerify)) b->setEnabled(!lines_.lines().empty());
        okDefault();
        // Cancelling the first line of an empty query cancels the query.
        if (!accepted && lines_.lines().empty()) {
            dialog_->reject();
            return;
        }
        list()->setFocus();
    }

    void remove() {
        lines_.removeCurrent();
        refill();
        if (lines_.lines().empty()) {
            enableLineButtons(false);
            if (QPushButton* b = button(kIdInsert)) b->setFocus();
        }
    }

    // Shows a failed check over the list with its line selected; true when
    // the check stands in the way.
    bool showCheck(const QueryCheck& c, bool verifying) {
        if (!c.message) return false;
        // The check has already moved the model's current line to the one it reports, so this
        // selects that line.
        list()->setCurrentRow(lines_.current());
        list()->setFocus();
        showMessage(c.warning ? kMsgWarning : kMsgError, stringTableString(c.message));
        okDefault();
        // A warning blocks Verify, which must not go on to report success, but lets OK proceed.
        return !c.ok || verifying;
    }

    void verify() {
        list()->setFocus();
        if (showCheck(lines_.check(), true)) return;
        showMessageCaptioned(kMsgInformation, stringTableString(kStrQueryOkay), stringTableString(kStrVerifyTitle));
        okDefault();
    }

    void ok() {
        list()->setFocus();
        // A warning is shown once, by the check; the encoding follows it.
        const QueryCheck checked = lines_.check();
        if (showCheck(checked, false)) return;
        // apply runs the check again and may return the same warning with ok still true, so the
        // result is judged by ok and not by its message. An encoding failure clears ok and is
        // shown as an error.
        const QueryCheck applied = lines_.apply(doc_);
        if (!applied.ok) {
            if (!applied.warning) showCheck(applied, false);
            return;
        }
        dialog_->accept();
    }

    CKzDoc* doc_;
    CKzComposite& model_;
    // Only a reference is kept, so the caller's options must last as long as the dialog object;
    // runQueryListDialog ensures this by running the dialog to its end before it returns.
    const QueryListOptions& options_;
    // The order of these members matters: env_ points at totals_, and lines_ decodes the query
    // with env_ while it is being constructed.
    ModelQueryTotals totals_;
    expr::QueryEnvironment env_;
    QueryListModel lines_;
    QueryEditorContext context_;
    // Declared last and so destroyed first: the widgets, whose handlers capture this object, go
    // before the members those handlers use.
    std::unique_ptr<QDialog> dialog_;
};

}  // namespace

bool runQueryListDialog(QWidget* owner, CKzDoc* doc, CKzComposite& model, const QueryListOptions& options) {
    QueryListDialog dialog(owner, doc, model, options);
    return dialog.exec();
}

}  // namespace kz::data
