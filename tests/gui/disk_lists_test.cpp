// The folder list on a real folder: a double click opens a sub-folder and runs the list's
// click, an entry of the chain goes back up, and a folder removed meanwhile gives way.
#include "gui/harness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>

namespace tavomi::gui {
namespace {

// The row showing `name`.
QPoint rowCentre(QListWidget* list, const QString& name) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == name) return list->visualItemRect(list->item(i)).center();
    ADD_FAILURE() << "no entry " << name.toStdString();
    return QPoint();
}

TEST(FolderList, DoubleClickOpensAndRunsTheClick) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("one/inner"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("two"));
    GuiSession s;
    s.onWait([&] {
        auto* list = qobject_cast<QListWidget*>(s.widget(u"フォルダリスト１"));
        ASSERT_NE(list, nullptr);
        doubleClick(list->viewport(), rowCentre(list, "one"));
    });
    s.onWait([&] {
        auto* list = qobject_cast<QListWidget*>(s.widget(u"フォルダリスト１"));
        ASSERT_NE(list, nullptr);
        // Back up: the parent in the chain above the shown folder.
        const QString parent = QDir(dir.path()).dirName();
        doubleClick(list->viewport(), rowCentre(list, parent));
    });
    s.onWait([&] { s.stop(); });
    const std::u16string program = u"記録＝「」\nウィンドウ2を作る\nフォルダリスト1を作る\n"
                                   u"フォルダリスト１の大きさは、「200,300」\n"
                                   u"フォルダリスト１のフォルダは、「" +
                                   dir.path().toStdU16String() +
                                   u"」\n待機\n"
                                   u"手順は　ウィンドウ２のフォルダリスト１をクリック\n"
                                   u"　記録＝記録＆フォルダリスト１の個数＆「,」\n"
                                   u"　Ｆ＝フォルダリスト１のフォルダ\n終わり\n";
    ASSERT_TRUE(s.run(program));
    EXPECT_EQ(s.var(u"記録"), u"1,2,");
    EXPECT_EQ(s.var(u"Ｆ"), dir.path().toStdU16String() + u"/");
}

TEST(FolderList, FollowsTheFolderOnDisk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("gone/deeper"));
    const QString gone = dir.path() + "/gone";
    GuiSession s;
    s.onWait([&] { ASSERT_TRUE(QDir(gone).removeRecursively()); });
    const std::u16string program = u"ウィンドウ2を作る\nフォルダリスト1を作る\n"
                                   u"フォルダリスト１のフォルダは、「" +
                                   gone.toStdU16String() +
                                   u"」\nA＝フォルダリスト１の個数\n0.5を待つ\n0.5を待つ\n"
                                   u"B＝フォルダリスト１のフォルダ\n";
    ASSERT_TRUE(s.run(program));
    EXPECT_EQ(s.var(u"A"), u"1");
    EXPECT_EQ(s.var(u"B"), dir.path().toStdU16String() + u"/");
}

} // namespace
} // namespace tavomi::gui
