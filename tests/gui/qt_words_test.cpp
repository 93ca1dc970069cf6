// Qt's own words (standard buttons, the text boxes' context menu) are Japanese whatever the
// desktop's language: the runtime loads Qt's Japanese translations when it starts Qt.
#include "gui/harness.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <memory>

namespace tavomi::gui {
namespace {

TEST(QtWords, StandardButtonsAndTheTextBoxMenuAreJapanese) {
    GuiSession s; // starts Qt as the runtime does
    const QString file =
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm");
    if (!QFile::exists(file)) GTEST_SKIP() << "no " << file.toStdString();

    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), QStringLiteral("はい(&Y)"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), QStringLiteral("いいえ(&N)"));

    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    EXPECT_TRUE(texts.filter(QStringLiteral("元に戻す")).size() == 1)
        << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.filter(QStringLiteral("Undo")).isEmpty()) << texts.join(u'|').toStdString();
}

} // namespace
} // namespace tavomi::gui
