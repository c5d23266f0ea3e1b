// The HTML export sheet on the screen.
#include "dialogs/export/html_sheet_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>

#include "dialogs/export/export_dialog_texts.h"
#include "export/kz_export.h"
#include "platform/dialogs/color_table.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "platform/ui/color_list.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/template_sheet.h"
#include "platform/ui/text.h"

namespace kz::exportdlg {

namespace {

// Runs the HTML export sheet over a copy of the report's options and hands that copy, with the
// button that ended the sheet, to endHtmlSheet. When the page at index 1 is shown,
// decorateBackground refills its colour list and puts a SamplePainter on the sample frame. Changes
// to the page's controls only ask the frame to update; the painter reads the controls afresh at
// each paint, so the widgets are the only state the two share.
constexpr unsigned kStrHtmlExport = 7030;
constexpr unsigned kStrSampleReports = 7045;
constexpr unsigned kStrSampleOnThe = 7046;
constexpr unsigned kStrSampleInternet = 7047;

// Paints the Background page's sample within its frame: the colour chosen
// with the text in its inverse, or the picture tiled with the text in blue.
class SamplePainter : public QObject {
public:
    SamplePainter(QWidget* page, QWidget* frame) : QObject(frame), page_(page), frame_(frame) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == frame_ && event->type() == QEvent::Paint) {
            // The frame and its caption first, then the sample inside it.
            static_cast<QObject*>(frame_)->event(event);
            // The painter is opened only after the frame has handled the event itself, so the
            // sample lies over the frame's own drawing.
            QPainter p(frame_);
            paint(p, frame_->contentsRect());
            // Answering true ends the delivery here. Otherwise the frame would handle the same
            // paint event a second time and draw over the sample.
            return true;
        }
        return false;
    }

private:
    void paint(QPainter& p, const QRect& area) {
        QColor text = QApplication::palette().color(QPalette::WindowText);
        auto* picture = qobject_cast<QAbstractButton*>(ui::dialogItem(page_, kIdBackgroundPicture));
        p.save();
        p.setClipRect(area);
        if (picture && picture->isChecked()) {
            auto* edit = qobject_cast<QLineEdit*>(ui::dialogItem(page_, kIdBackgroundImage));
            const QString path =
                edit ? QString::fromStdString(files::toNativePath(ui::fromQt(edit->text())).string()) : QString();
            const QImage image(path);
            // An empty or unreadable path gives a null image. Leaving here also protects the loops
            // below, which step by the image's size and would not end with a step of zero.
            if (image.isNull()) {
                p.restore();
                return;
            }
            // Tiles start at the area's top left corner and the clip cuts the last ones: an area
            // 100 wide with a picture 40 wide gets tiles at offsets 0, 40 and 80.
            for (int y = area.top(); y < area.bottom(); y += image.height())
                for (int x = area.left(); x < area.right(); x += image.width()) p.drawImage(x, y, image);
            text = Qt::blue;
        } else if (auto* list = qobject_cast<QComboBox*>(ui::dialogItem(page_, kIdBackgroundColourList))) {
            const int entry = list->currentIndex();
            // With nothing selected the index is -1; the area then stays unfilled and the text
            // keeps the palette's colour.
            if (entry >= 0 && entry < 16) {
                p.fillRect(area, ui::colorFromRgbValue(kColorTable[entry].rgb));
                text = ui::colorFromRgbValue(sampleTextColour(entry));
            }
        }
        p.setPen(text);
        auto line = [&](unsigned id, int points, bool bold, bool italic, int baseline) {
            QFont f("Times New Roman");
            f.setPointSize(points);
            f.setBold(bold);
            f.setItalic(italic);
            p.setFont(f);
            const QString s = ui::toQt(messageText(id));
            const int width = QFontMetrics(f).horizontalAdvance(s);
            // Centres the line by its measured width: 120 pixels of text in an area 200 wide start
            // 40 from the left.
            p.drawText(area.left() + (area.width() - width) / 2, baseline, s);
        };
        line(kStrSampleReports, 12, true, false, area.top() + area.height() / 4);
        line(kStrSampleOnThe, 12, false, false, area.top() + area.height() / 2);
        line(kStrSampleInternet, 18, true, true, area.bottom() - area.height() / 4);
        p.restore();
    }

    QWidget* page_;
    QWidget* frame_;
};

void decorateBackground(QDialog* page) {
    if (auto* list = qobject_cast<QComboBox*>(ui::dialogItem(page, kIdBackgroundColourList))) {
        // Refilling moves the list's current index. The signals are held back so that this is not
        // taken for a choice, and the index is put back afterwards.
        const QSignalBlocker block(list);
        const int current = list->currentIndex();
        ui::fillColorList(list, false);
        list->setCurrentIndex(current);
    }
    QWidget* frame = ui::dialogItem(page, kIdSampleFrame);
    if (!frame) return;
    // The frame is the painter's parent, so the painter is deleted along with it.
    frame->installEventFilter(new SamplePainter(page, frame));
    auto repaint = [frame] { frame->update(); };
    if (auto* list = qobject_cast<QComboBox*>(ui::dialogItem(page, kIdBackgroundColourList)))
        QObject::connect(list, &QComboBox::currentIndexChanged, frame, repaint);
    for (int id : {kIdBackgroundColour, kIdBackgroundPicture})
        if (auto* b = qobject_cast<QAbstractButton*>(ui::dialogItem(page, id)))
            QObject::connect(b, &QAbstractButton::toggled, frame, repaint);
    if (auto* e = qobject_cast<QLineEdit*>(ui::dialogItem(page, kIdBackgroundImage)))
        QObject::connect(e, &QLineEdit::textChanged, frame, repaint);
}

}  // namespace

int runHtmlExportSheet(QWidget* owner, CKzExport& x, const HtmlSheetFolders& folders) {
    HtmlExportSheet sheet(x.htmlOptions, folders);
    ui::SheetSetup setup;
    setup.objectName = "HtmlExportSheet";
    setup.caption = messageText(kStrHtmlExport);
    setup.okText = messageText(kStrExportButton);
    setup.closeText = messageText(kStrClose);
    setup.pageShown = [](std::size_t page, QDialog* widget) {
        if (page == 1) decorateBackground(widget);
    };
    // The sheet object has to outlive this call, because pages() hands out pointers to its pages.
    const int ending = ui::runTemplateSheet(owner, setup, sheet.pages());
    return endHtmlSheet(x, sheet.options, ending);
}

}  // namespace kz::exportdlg
