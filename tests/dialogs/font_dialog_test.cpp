// The font dialog over the installed families, worked with the keys: a
// family chosen keeps the weight and slant the user had (DejaVu Serif
// opened "Condensed Italic" for a regular face), and the face stored is
// the family's name without a foundry tag.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dialogs/formats/selection_fonts.h"

namespace kz::formats {
namespace {

void whenFontDialogUp(std::function<void(QFontDialog*)> act) {
    QTimer::singleShot(0, [act = std::move(act)]() mutable {
        auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!d) return whenFontDialogUp(std::move(act));
        act(d);
    });
}

bool installed(const QString& family) {
    for (const QString& f : QFontDatabase::families())
        if (f == family || f.startsWith(family + QStringLiteral(" ["))) return true;
    return false;
}

TEST(FontDialog, ANewFamilyKeepsWeightAndSlantAndNoFoundryTag) {
    const struct {
        const char* from;
        std::uint32_t style;
        const char* typed;
    } cases[] = {
        {"Liberation Sans", 0, "DejaVu Serif"},    // regular stays regular, not condensed italic
        {"Liberation Sans", 1, "DejaVu Serif"},    // bold stays bold
        {"Liberation Sans", 2, "DejaVu Serif"},    // italic stays italic
        {"DejaVu Serif", 0, "Liberation Sans"},    // "Book" becomes "Regular", not "Bold"
        {"Liberation Sans", 3, "Nimbus Mono PS"},  // two foundries install it
    };
    for (const auto& c : cases) {
        if (!installed(c.from) || !installed(c.typed)) continue;
        SCOPED_TRACE(std::string(c.from) + " to " + c.typed);
        FontChoice choice;
        choice.face = c.from;
        choice.style = c.style;
        QString shownStyle;
        whenFontDialogUp([&](QFontDialog* d) {
            const QList<QListView*> lists = d->findChildren<QListView*>();
            ASSERT_GE(lists.size(), 3);
            lists[0]->setFocus();
            QTest::keyClicks(lists[0], c.typed);
            shownStyle = d->currentFont().styleName();
            QTest::keyClick(d, Qt::Key_Return);
        });
        ASSERT_TRUE(chooseFont(nullptr, choice));
        EXPECT_EQ(choice.face, c.typed);
        EXPECT_EQ(choice.style, c.style) << shownStyle.toStdString();
        EXPECT_FALSE(shownStyle.contains("Condensed")) << shownStyle.toStdString();
    }
}

}  // namespace
}  // namespace kz::formats
