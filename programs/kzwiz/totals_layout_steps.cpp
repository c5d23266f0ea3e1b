// The totals steps (a total for each numeric column) and the band layout
// steps (the bands switched on and off, the title, the waste bin for the
// table name and the date).
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "programs/kzwiz/wizard_forms.h"
#include "programs/kzwiz/wizard_windows.h"
#include "wizard/samples.h"

namespace kz::kzwiz {

// Wires the step once, while start loads the windows; the list stays empty until
// activateTotalsStep fills it on showing. The chosen codes live in state_.columnTotals: the first
// kColumnSlots entries are for the report's summary, the entries after them for the group footer.
void WizardWindows::loadTotalsStep(const std::string& name, bool grouped) {
    QDialog* f = form(name);
    if (auto* l = child<QLabel>(f, "lblInst"))
        l->setText(QString::fromLatin1(grouped ? "Do you wish to create totals for each group?  Click on the Numeric "
                                                 "Field you wish to total from the drop down list and select the "
                                                 "totaling option you need.  Both group and grand totals will be "
                                                 "created."
                                               : "Do you wish to create grand totals?  Click on the Numeric Field you "
                                                 "wish to total from the drop down list and select the totaling "
                                                 "option you need.") +
                   QStringLiteral("\n\nTIP: If 'Totals' is grey, you have selected no numeric fields."));
    auto* list = child<QComboBox>(f, "cboNList");
    // Picking a field shows the total already stored for it. setChecked emits toggled but not
    // clicked, so restoring the button does not run the storing handler below.
    connect(list, &QComboBox::currentIndexChanged, this, [this, f, list](int index) {
        if (index < 0 || refreshing_) return;
        // The list holds numeric fields alone, so its row is not the column's slot. With numeric
        // fields in slots 0 and 3, row 1 stands for slot 3, and the field's name has to lead back
        // to it.
        const auto slot = wiz::ColumnOfField(state_, ansi(list->currentText()));
        if (!slot) {
            fatalError("TI error -- impossible");
            return;
        }
        if (auto* b = child<QRadioButton>(f, "optTT" + std::to_string(state_.columnTotals[*slot]))) b->setChecked(true);
    });
    // The button's number is the code that is stored, and commitTotals takes 0 as no total. These
    // handlers listen to clicked, so they run for the user's choice and not when the list's
    // handler checks a button.
    for (int i = 0; i <= 4; ++i)
        connect(child<QRadioButton>(f, "optTT" + std::to_string(i)), &QRadioButton::clicked, this,
                [this, list, grouped, i] {
                    if (list->count() == 0) return;
                    const auto slot = wiz::ColumnOfField(state_, ansi(list->currentText()));
                    if (!slot) {
                        fatalError("TI error -- impossible");
                        return;
                    }
                    state_.columnTotals[static_cast<std::size_t>(*slot)] = i;
                    // A grouped report takes the same total for the group footer, one block
                    // further on. With eight slots, a choice for slot 2 is stored at 2 and at 10.
                    if (grouped) state_.columnTotals[static_cast<std::size_t>(*slot + wiz::kColumnSlots)] = i;
                });
    connect(child<QPushButton>(f, "cmdNext"), &QPushButton::clicked, this, [this, name, grouped] {
        // The bands have to be settled before the step is left, because commitTotals writes the
        // total captions into the layout window's labels.
        commitTotals(grouped);
        goTo(name, grouped ? "frmGCSort" : "frmBCSort");
    });
    connect(child<QPushButton>(f, "cmdBack"), &QPushButton::clicked, this,
            [this, name, grouped] { goTo(name, grouped ? "frmS2GC" : "frmS2IR"); });
    // Finish here skips the layout step, yet the report is read from that window's controls.
    // Without commitTotals first, columnChoices would find the captions and band ticks of an
    // earlier state.
    connect(child<QPushButton>(f, "cmdFinish"), &QPushButton::clicked, this, [this, grouped] {
        commitTotals(grouped);
        finishColumnReport(grouped);
    });
}

// Called by show whenever the step appears, so that the list follows the columns chosen by then.
// It rebuilds the list, greys the controls if no numeric field is left, and otherwise selects the
// first field.
void WizardWindows::activateTotalsStep(bool grouped) {
    QDialog* f = form(grouped ? "frmGCTotals" : "frmS3IR");
    auto* list = child<QComboBox>(f, "cboNList");
    auto* frame = child<QGroupBox>(f, "fTotals");
    // Clearing the list and adding its first item both change the current index. The flag keeps
    // the index handler from acting while the list is half filled.
    refreshing_ = true;
    list->clear();
    for (const std::string& n : state_.columnNumericField)
        if (!n.empty()) list->addItem(qt(n));
    refreshing_ = false;
    const bool any = list->count() > 0;
    list->setEnabled(any);
    // A grey "Totals" tells that no numeric column was chosen.
    if (frame) frame->setStyleSheet(any ? QString() : QStringLiteral("QGroupBox { color: #808080; }"));
    for (int i = 0; i <= 4; ++i) {
        auto* b = child<QRadioButton>(f, "optTT" + std::to_string(i));
        b->setEnabled(any);
        if (!any) {
            // An exclusive radio button that is checked cannot be unchecked by setChecked(false).
            // Exclusivity is therefore lifted for the moment of clearing, so that a disabled step
            // shows no choice.
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
    }
    if (any) {
        // Adding the first item has already made index 0 current, so setting 0 again would emit
        // nothing. The detour over -1, which the handler ignores, makes the change to 0 real and
        // brings up the stored total of the first field.
        list->setCurrentIndex(-1);
        list->setCurrentIndex(0);
    }
}

// Carries the totals over to the layout window: the summary band, and the group footer of a
// grouped report, are ticked if some column has a total and unticked if none has. A tick the user
// set or removed there earlier is overruled. Looking at the first block of codes is enough,
// because a click in the grouped step writes the same code into both.
void WizardWindows::commitTotals(bool grouped) {
    bool any = false;
    for (int i = 0; i < wiz::kColumnSlots; ++i) any = any || state_.columnTotals[static_cast<std::size_t>(i)] != 0;
    setBand(grouped, "chkSummary", false);
    if (grouped) setBand(grouped, "chkGF", false);
    if (any) {
        setBand(grouped, "chkSummary", true);
        if (grouped) setBand(grouped, "chkGF", true);
    }
}

// Start loads the layout windows ahead of the other steps, which fill controls here. A box that a
// form does not have is passed over, so one routine serves the plain and the grouped layout.
void WizardWindows::loadLayoutStep(const std::string& name, bool grouped) {
    QDialog* f = form(name);
    if (auto* l = child<QLabel>(f, "lblInst"))
        l->setText(shownCaption(
            grouped ? "Check the 'Bands' boxes to have K&&Z define (checked) or not (unchecked) each report area.  The "
                      "table name (leftmost item) and date field (rightmost item) in the Title Area can be eliminated "
                      "by trashing them. You may enter any title you wish in the area 'Enter a Title Here'.\n\nIf you "
                      "want, you can:"
                    : "Check the 'Bands' boxes to have K&&Z define (checked) or not (unchecked) each report area.\n\n"
                      "TIP: The table name (leftmost item) or date field (rightmost item) in the Title Area can be "
                      "eliminated by trashing them.\n\nIf you want, you can:"));
    // Each row's eight labels are its column slots: equally wide and kept in
    // place when empty, so that a total stands under the field it totals.
    for (const char* row : {"lblPH", "lblF", "lblGF", "lblS"})
        for (int i = 0; i < wiz::kColumnSlots; ++i)
            if (auto* l = child<QLabel>(f, row + std::to_string(i))) {
                QSizePolicy policy = l->sizePolicy();
                policy.setHorizontalPolicy(QSizePolicy::Ignored);
                policy.setRetainSizeWhenHidden(true);
                l->setSizePolicy(policy);
            }
    // The lambda keeps the bare pointer to the box's name. That holds because the names are string
    // literals, which outlive the connection.
    for (const char* box : {"chkTitle", "chkPH", "chkRecord", "chkGF", "chkPF", "chkSummary"})
        if (auto* b = child<QCheckBox>(f, box))
            connect(b, &QCheckBox::toggled, this, [this, grouped, box] { bandClicked(grouped, box); });
    connect(child<QPushButton>(f, "cmdBack"), &QPushButton::clicked, this,
            [this, name, grouped] { goTo(name, grouped ? "frmGCSort" : "frmBCSort"); });
    connect(child<QPushButton>(f, "cmdFinish"), &QPushButton::clicked, this,
            [this, grouped] { finishColumnReport(grouped); });
    // The toggled signal reports changes alone. These calls bring frames and labels into line with
    // the ticks the form was loaded with.
    bandClicked(grouped, "chkTitle");
    bandClicked(grouped, "chkPF");
    for (const char* box : {"chkPH", "chkRecord", "chkGF", "chkSummary"}) bandClicked(grouped, box);
}

// Sets a band's box on the layout window, whichever step is on the screen. setChecked emits
// toggled just when the state changes, and that signal runs bandClicked; for an unchanged state
// bandClicked is called directly. Either way the band is brought up to date once.
void WizardWindows::setBand(bool grouped, const std::string& box, bool ticked) {
    auto* b = child<QCheckBox>(form(grouped ? "frmGCLayout" : "frmS4IR"), box);
    if (!b) return;
    if (b->isChecked() == ticked)
        bandClicked(grouped, box);  // the labels are refilled every time
    else
        b->setChecked(ticked);
}

// Applies a band's tick to its part of the layout: the frame is enabled or greyed, and the labels
// are shown or hidden. The tick is read from the box itself, so the routine may be called at any
// time, not just from the box's signal.
void WizardWindows::bandClicked(bool grouped, const std::string& box) {
    QDialog* f = form(grouped ? "frmGCLayout" : "frmS4IR");
    auto* b = child<QCheckBox>(f, box);
    if (!b) return;
    const bool on = b->isChecked();
    auto frameOf = [&](const char* name) {
        if (auto* g = child<QGroupBox>(f, name)) g->setEnabled(on);
    };
    // ShowBandLabels: a ticked band shows its labels with a caption.
    auto showLabels = [&](const std::string& prefix) {
        // A label without text stays hidden even in a ticked band. Texts must therefore be set
        // before this runs, or a new caption would remain unseen.
        for (int i = 0; i < wiz::kColumnSlots; ++i)
            if (auto* l = child<QLabel>(f, prefix + std::to_string(i))) l->setVisible(on && !l->text().isEmpty());
    };
    if (box == "chkTitle") {
        frameOf("fTitle");
        for (const char* n : {"lblTable", "lblDate", "txtTitle"})
            if (auto* w = child<QWidget>(f, n)) w->setVisible(on);
    } else if (box == "chkPH") {
        frameOf("fPH");
        showLabels("lblPH");
    } else if (box == "chkRecord") {
        frameOf("fRecord");
        showLabels("lblF");
    } else if (box == "chkPF") {
        frameOf("fPF");
        if (auto* l = child<QLabel>(f, "lblPgNo")) l->setVisible(on);
    } else if (box == "chkSummary") {
        frameOf("fSummary");
        // Captions are worked out anew from the stored totals when the band is on. An unticked
        // band keeps its old texts and merely hides them; columnChoices reads them together with
        // the band's tick.
        if (on)
            for (int i = 0; i < wiz::kColumnSlots; ++i)
                if (auto* l = child<QLabel>(f, "lblS" + std::to_string(i)))
                    l->setText(qt(wiz::SummaryCaption(state_.columnTotals[static_cast<std::size_t>(i)], grouped)));
        showLabels("lblS");
    } else if (box == "chkGF") {
        frameOf("fGF");
        // The group footer takes its codes from the second block of columnTotals: with eight
        // slots, label 0 uses entry 8 and label 7 uses entry 15.
        if (on)
            for (int i = 0; i < wiz::kColumnSlots; ++i)
                if (auto* l = child<QLabel>(f, "lblGF" + std::to_string(i)))
                    l->setText(qt(
                        wiz::GroupFooterCaption(state_.columnTotals[static_cast<std::size_t>(i + wiz::kColumnSlots)])));
        showLabels("lblGF");
    }
}

// Empties the table name or the date when it is dropped on the bin. The label is found by its
// text. Once empty it cannot be dragged again, since a press on an empty label starts no drag, and
// columnChoices passes the empty text on.
void WizardWindows::dropOnLayoutBin(bool grouped) {
    QDialog* f = form(grouped ? "frmGCLayout" : "frmS4IR");
    auto* source = qobject_cast<QLabel*>(dragSource_.data());
    if (!source) return;
    for (const char* n : {"lblTable", "lblDate"})
        if (auto* l = child<QLabel>(f, n); l && l->text() == source->text()) {
            l->clear();
            return;
        }
}

// Collects the report's description from the layout window's controls rather than from state_, so
// the labels must be up to date before the call. A control that the form lacks counts as unticked
// or as empty text.
wiz::ColumnReportChoices WizardWindows::columnChoices(bool grouped) {
    QDialog* f = form(grouped ? "frmGCLayout" : "frmS4IR");
    wiz::ColumnReportChoices c;
    auto ticked = [&](const char* n) {
        const auto* b = child<QCheckBox>(f, n);
        return b && b->isChecked();
    };
    auto text = [&](const std::string& n) {
        const auto* l = child<QLabel>(f, n);
        return l ? ansi(l->text()) : std::string();
    };
    for (int i = 0; i < wiz::kColumnSlots; ++i) {
        const auto at = static_cast<std::size_t>(i);
        c.headings[at] = text("lblPH" + std::to_string(i));
        c.fields[at] = text("lblF" + std::to_string(i));
        c.summaryCaptions[at] = text("lblS" + std::to_string(i));
        c.groupFooterCaptions[at] = text("lblGF" + std::to_string(i));
    }
    c.title = ticked("chkTitle");
    c.pageHeader = ticked("chkPH");
    c.record = ticked("chkRecord");
    c.groupFooter = ticked("chkGF");
    c.pageFooter = ticked("chkPF");
    c.summary = ticked("chkSummary");
    c.preview = ticked("optPreview");
    c.tableText = text("lblTable");
    c.dateText = text("lblDate");
    if (const auto* t = child<QLineEdit>(f, "txtTitle")) c.titleText = ansi(t->text());
    c.groupField = grouped ? groupField() : std::string();
    // The sort lists carry the numbers start gives their steps: 0 for the plain columnar report, 1
    // for the grouped one.
    c.sortFields = sortList(grouped ? 1 : 0).rows();
    return c;
}

}  // namespace kz::kzwiz
