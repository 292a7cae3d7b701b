// The Help menu's About item opens the About window over the main window.

#include "app/MainWindow.h"
#include "windows/AboutBox.h"

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "tests/support/QuestionScript.h"
#include <QAction>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

TEST(AboutMenu, ShowsTheAboutWindowModallyOverTheMainWindowAndDestroysIt)
{
    TestServices services;
    TForm1 form(services);
    form.setGeometry(100, 100, 684, 400);
    form.show();
    // Lang is set only after the form is built, and the About window read under it must carry the
    // " About " title. It is put back to 0 at the end so later tests are unaffected.
    Lang = 1;

    bool seen = false;
    // The timer fires inside the modal loop that trigger starts. The window is therefore checked
    // and closed with its OK button before trigger returns.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), QStringLiteral(" About "));
        EXPECT_LE((box->frameGeometry().center() - form.frameGeometry().center()).manhattanLength(), 2);
        QTest::mouseClick(box->OKButton, Qt::LeftButton);
    });
    form.About1->trigger();

    EXPECT_TRUE(seen);
    // Closing the window leaves no TAboutBox behind among the form's children.
    EXPECT_TRUE(form.findChildren<TAboutBox*>().isEmpty());
    Lang = 0;
}
