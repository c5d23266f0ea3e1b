// The font dialog over the installed families, worked with the keys: a
// family chosen keeps the weight and slant the user had (DejaVu Serif
// opened "Condensed Italic" for a regular face), and the face stored is
// the family's name without a foundry tag; the list names each face once,
// as the report names it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <set>

#include "dialogs/formats/selection_fonts.h"
#include "platform/gdi/qt_font_provider.h"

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

// The family list names each face once, as the report and the format bar
// name it: no foundry twins ("D050000L [urw]", "D050000L [URW ]"), and
// "Arial" where Liberation Sans draws it. Opened on Arial, the list and
// the name above it say "Arial"; OK keeps it, and another face chosen by
// typing its name is stored by that name.
TEST(FontDialog, ListsEachFaceOnceByItsNameInTheReport) {
    const auto& installedFaces = gdi::installedFamilies();
    const auto has = [&](const char* face) {
        return std::any_of(installedFaces.begin(), installedFaces.end(),
                           [&](const fonts::FontFamily& f) { return f.face == face; });
    };
    if (!has("Arial") || !has("DejaVu Serif")) GTEST_SKIP() << "no stand-in for Arial on this machine";
    for (const char* typed : {"", "DejaVu Serif"}) {
        SCOPED_TRACE(typed);
        FontChoice choice;
        choice.face = "Arial";
        QStringList names;
        QString current, named;
        whenFontDialogUp([&](QFontDialog* d) {
            QListView* list = d->findChildren<QListView*>().front();
            for (int r = 0; r < list->model()->rowCount(); ++r) names << list->model()->index(r, 0).data().toString();
            current = list->currentIndex().data().toString();
            for (QLineEdit* e : d->findChildren<QLineEdit*>())
                if (e->isReadOnly() && e->isVisible() && named.isEmpty()) named = e->text();
            if (*typed) {
                list->setFocus();
                QTest::keyClicks(list, typed);
            }
            QTest::keyClick(d, Qt::Key_Return);
        });
        ASSERT_TRUE(chooseFont(nullptr, choice));
        EXPECT_EQ(current, "Arial");
        EXPECT_EQ(named, "Arial");
        EXPECT_EQ(std::set<QString>(names.begin(), names.end()).size(), static_cast<std::size_t>(names.size()));
        for (const QString& n : names) EXPECT_FALSE(n.contains('[')) << n.toStdString();
        EXPECT_TRUE(names.contains("Liberation Sans") == has("Liberation Sans"));
        EXPECT_EQ(choice.face, *typed ? typed : "Arial");
    }
}

}  // namespace
}  // namespace kz::formats
