#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QListView>
#include <QPushButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStringListModel>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "dialogs/formats/selection_fonts.h"
#include "platform/fonts/face_family.h"
#include "platform/gdi/qt_font_provider.h"
#include "platform/ui/color_list.h"
#include "platform/ui/text.h"

namespace kz::formats {

namespace {

constexpr int kFontHelpContext = 1037;

// The colour box goes under the effects (strike-out and underline), where
// a user looks for it; on a dialog laid out otherwise, at its foot.
QComboBox* addColourBox(QFontDialog& dialog) {
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QObject::tr("Colo&r:"));
    auto* box = new QComboBox;
    box->setObjectName("id1139");
    ui::fillColorList(box, false);
    label->setBuddy(box);
    row->addWidget(label);
    row->addWidget(box, 1);
    QCheckBox* lastEffect = nullptr;
    for (QCheckBox* check : dialog.findChildren<QCheckBox*>())
        if (check->parentWidget() && check->parentWidget() != &dialog) lastEffect = check;
    if (auto* column = lastEffect ? qobject_cast<QBoxLayout*>(lastEffect->parentWidget()->layout()) : nullptr) {
        column->addLayout(row);
        // Tab goes from the last effect to the colours.
        QWidget::setTabOrder(lastEffect, box);
    } else if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (dialog.layout()) {
        dialog.layout()->addItem(row);
    }
    return box;
}

// The dialog's Help button opens its topic.
void addHelpButton(QFontDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    if (!buttons) return;
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName("id1038");
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dialog,
                     [&dialog] { ui::showDialogHelp(&dialog, kFontHelpContext); });
}

// A family that several foundries install is named with the foundry in
// brackets ("Nimbus Mono PS [urw]"): a report stores the family alone.
QString withoutFoundry(const QString& family) {
    const qsizetype open = family.lastIndexOf(QStringLiteral(" ["));
    return open > 0 && family.endsWith(QLatin1Char(']')) ? family.left(open) : family;
}

bool widthStyle(const QString& style) {
    for (const char* word : {"condensed", "narrow", "expanded", "extended", "compressed", "wide"})
        if (style.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
    return false;
}

// The style of a family nearest to a weight and slant, of normal width.
QString nearestStyle(const QString& family, const QStringList& styles, int weight, bool italic) {
    QString best;
    int bestScore = 0;
    for (const QString& style : styles) {
        const int score = std::abs(QFontDatabase::weight(family, style) - weight) +
                          (QFontDatabase::italic(family, style) != italic ? 1000 : 0) + (widthStyle(style) ? 500 : 0);
        if (best.isEmpty() || score < bestScore) best = style, bestScore = score;
    }
    return best;
}

// Selects a style of the family in the dialog's style list, which holds
// the family's styles in their order.
void selectStyle(QFontDialog& dialog, const QStringList& styles, const QString& style) {
    for (QListView* list : dialog.findChildren<QListView*>()) {
        QAbstractItemModel* model = list->model();
        if (!model || model->rowCount() != styles.size() || model->index(0, 0).data() != styles.front()) continue;
        list->setCurrentIndex(model->index(static_cast<int>(styles.indexOf(style)), 0));
        return;
    }
}

// The dialog opens on the object's weight and slant, and a new family
// keeps those the user chose: where a family has no style of the same name
// the dialog takes its first one (for DejaVu Serif "Condensed Italic"); the
// nearest one is chosen instead. A font the program sets (the family list
// filled again) is taken as chosen.
void keepWeightAndSlant(QFontDialog& dialog, int weight, bool italic) {
    struct Wanted {
        int weight = 400;
        bool italic = false;
        QString family;
        bool refilled = false;
        bool busy = false;
    };
    auto wanted = std::make_shared<Wanted>();
    wanted->weight = weight;
    wanted->italic = italic;
    const auto nearestFor = [wanted](const QFont& font) {
        return nearestStyle(font.family(), QFontDatabase::styles(font.family()), wanted->weight, wanted->italic);
    };
    const auto choose = [&dialog, wanted](const QString& family, const QString& style) {
        wanted->busy = true;
        selectStyle(dialog, QFontDatabase::styles(family), style);
        wanted->busy = false;
    };
    const QFont opened = dialog.currentFont();
    if (const QString nearest = nearestFor(opened); !nearest.isEmpty() && nearest != opened.styleName())
        choose(opened.family(), nearest);
    wanted->family = dialog.currentFont().family();

    const QList<QListView*> lists = dialog.findChildren<QListView*>();
    if (!lists.isEmpty() && lists.front()->model())
        QObject::connect(lists.front()->model(), &QAbstractItemModel::modelReset, &dialog,
                         [wanted] { wanted->refilled = true; });
    QObject::connect(
        &dialog, &QFontDialog::currentFontChanged, &dialog, [&dialog, wanted, nearestFor, choose](const QFont& font) {
            if (wanted->busy) return;
            if (wanted->refilled || font.family() == wanted->family) {
                wanted->weight = font.weight();
                wanted->italic = font.italic();
                wanted->refilled = false;
            } else if (const QString nearest = nearestFor(font); !nearest.isEmpty() && nearest != font.styleName()) {
                choose(font.family(), nearest);
            }
            wanted->family = dialog.currentFont().family();
        });
}

// The family list of the dialog: one row for each face of the report's
// font table, named as the format bar names it ("Arial", not the family
// that draws it). The dialog looks a row's family up by the row's string,
// which is the family that draws the face; the list shows the face.
class FaceListModel : public QStringListModel {
public:
    FaceListModel(const std::vector<fonts::FontFamily>& faces, QObject* parent) : QStringListModel(parent) {
        QStringList drawn;
        for (const fonts::FontFamily& f : faces) {
            faces_.push_back(ui::toQt(f.face));
            drawn.push_back(QString::fromStdString(f.drawFamily));
        }
        drawn_ = drawn;
        setStringList(drawn);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && ours(index.row())) return faces_[index.row()];
        return QStringListModel::data(index, role);
    }
    // Whether a row is still one of the faces (the dialog fills the list
    // with its own families when the program sets a font).
    bool ours(int row) const {
        return row >= 0 && row < faces_.size() && stringList().size() == drawn_.size() &&
               stringList().at(row) == drawn_[row];
    }
    QString face(int row) const { return ours(row) ? faces_[row] : QString(); }
    // The row of a face; else the first drawn by the family that draws it.
    int rowOf(const QString& face, const QString& drawnBy) const {
        for (const QStringList* names : {&faces_, &drawn_})
            for (qsizetype i = 0; i < names->size(); ++i)
                if (names->at(i).compare(names == &faces_ ? face : drawnBy, Qt::CaseInsensitive) == 0)
                    return static_cast<int>(i);
        return -1;
    }

private:
    QStringList faces_;
    QStringList drawn_;
};

// The faces the list offers: the report's font table, else the installed
// families, each once, in the order of their names.
std::vector<fonts::FontFamily> listedFaces(std::vector<fonts::FontFamily> faces) {
    if (faces.empty()) faces = gdi::installedFamilies();
    std::stable_sort(faces.begin(), faces.end(), [](const fonts::FontFamily& a, const fonts::FontFamily& b) {
        return ui::toQt(a.face).compare(ui::toQt(b.face), Qt::CaseInsensitive) < 0;
    });
    faces.erase(std::unique(faces.begin(), faces.end(),
                            [](const fonts::FontFamily& a, const fonts::FontFamily& b) {
                                return ui::toQt(a.face).compare(ui::toQt(b.face), Qt::CaseInsensitive) == 0;
                            }),
                faces.end());
    return faces;
}

// The dialog's family list and the read-only box above it that names the
// family chosen.
struct FamilyControls {
    QListView* list = nullptr;
    QLineEdit* name = nullptr;
};
FamilyControls familyControls(QFontDialog& dialog) {
    FamilyControls c;
    const QList<QListView*> lists = dialog.findChildren<QListView*>();
    if (lists.isEmpty() || !qobject_cast<QStringListModel*>(lists.front()->model())) return c;
    c.list = lists.front();
    const QString current = c.list->currentIndex().data().toString();
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (edit->isReadOnly() && edit->text() == current) {
            c.name = edit;
            break;
        }
    return c;
}

// The writing-system box would fill the list with the dialog's own
// families again: the report's fonts are for any script.
void hideWritingSystems(QFontDialog& dialog) {
    for (QComboBox* box : dialog.findChildren<QComboBox*>()) {
        box->hide();
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->buddy() == box) label->hide();
    }
}

}  // namespace

bool chooseFont(QWidget* owner, FontChoice& choice, const std::vector<fonts::FontFamily>& faces) {
    // The dialog opens on the object's face, drawn by the family that draws
    // it; a face kept means the face named so.
    const QString drawn = QString::fromStdString(fonts::faceFamily(gdi::installedFamilies(), choice.face).drawFamily);
    QFont initial;
    initial.setFamily(drawn);
    initial.setPointSizeF(choice.size / 10.0);
    initial.setBold((choice.style & 1u) != 0);
    initial.setItalic((choice.style & 2u) != 0);
    initial.setUnderline((choice.style & 4u) != 0);
    initial.setStrikeOut((choice.style & 8u) != 0);
    QFontDialog dialog(initial, owner);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    hideWritingSystems(dialog);
    // Each face once, by the report's name for it, opened on the object's.
    const FamilyControls family = familyControls(dialog);
    FaceListModel* listed = nullptr;
    int openedRow = -1;
    if (family.list) {
        listed = new FaceListModel(listedFaces(faces), &dialog);
        family.list->setModel(listed);
        openedRow = listed->rowOf(ui::toQt(choice.face), drawn);
        if (family.name)
            QObject::connect(family.list->selectionModel(), &QItemSelectionModel::currentChanged, &dialog,
                             [listed, name = family.name](const QModelIndex& current) {
                                 if (listed->ours(current.row())) name->setText(listed->face(current.row()));
                             });
        // A face no family draws opens on no row: the dialog keeps its font.
        if (openedRow >= 0) family.list->setCurrentIndex(listed->index(openedRow, 0));
    }
    QComboBox* colours = addColourBox(dialog);
    addHelpButton(dialog);
    keepWeightAndSlant(dialog, (choice.style & 1u) ? 700 : 400, (choice.style & 2u) != 0);
    colours->setCurrentIndex(std::clamp(choice.colour, 0, colours->count() - 1));
    if (dialog.exec() != QDialog::Accepted) return false;
    const QFont chosen = dialog.selectedFont();
    const int row = family.list ? family.list->currentIndex().row() : -1;
    if (listed && listed->ours(row)) {
        // A face kept (one the machine lacks too) stays as it is named.
        if (row != openedRow) choice.face = ui::fromQt(listed->face(row));
    } else if (chosen.family().compare(drawn, Qt::CaseInsensitive) != 0) {
        choice.face = ui::fromQt(withoutFoundry(chosen.family()));
    }
    choice.size = std::clamp(static_cast<int>(std::lround(chosen.pointSizeF() * 10.0)), kMinFontSize, kMaxFontSize);
    choice.style = (chosen.bold() ? 1u : 0u) | (chosen.italic() ? 2u : 0u) | (chosen.underline() ? 4u : 0u) |
                   (chosen.strikeOut() ? 8u : 0u);
    choice.colour = std::max(colours->currentIndex(), 0);
    return true;
}

}  // namespace kz::formats
