// A worker's box shown while a modal window runs must be usable, and must not
// keep the program alive once the main window has closed.

#include "MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Returns the first visible message box among the top-level widgets, or null when none is shown.
QMessageBox* OpenBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

TEST(MessageBoxOverModalWindow, GoesOverTheModalWindowAndLetsTheProgramEnd)
{
    QDialog modal;
    // Starts at a dummy non-null value so that the check can see whether the callback ever set it;
    // it is never dereferenced.
    QWidget* parent = reinterpret_cast<QWidget*>(1);
    bool quitOnClose = true;
    // Runs once exec has started the modal loop. MessageBox then blocks in its own loop, so the
    // inner timer fires while the box is shown. It records the box's owner, clicks OK and closes
    // the modal dialog.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            QMessageBox* box = OpenBox();
            ASSERT_NE(box, nullptr);
            parent = box->parentWidget();
            quitOnClose = box->testAttribute(Qt::WA_QuitOnClose);
            box->button(QMessageBox::Ok)->click();
            modal.accept();
        });
        MessageBox(QStringLiteral("text"), QStringLiteral("caption"));
    });
    modal.exec();
    EXPECT_EQ(parent, &modal) << "a box no window owns would be blocked by the modal window";
    EXPECT_FALSE(quitOnClose);
}

TEST(MessageBoxOverModalWindow, WithoutAModalWindowTheBoxHasNoOwner)
{
    QWidget* parent = reinterpret_cast<QWidget*>(1);
    // With no modal window, this fires inside MessageBox's own loop.
    QTimer::singleShot(0, [&] {
        QMessageBox* box = OpenBox();
        ASSERT_NE(box, nullptr);
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    MessageBox(QStringLiteral("text"), QStringLiteral("caption"));
    EXPECT_EQ(parent, nullptr);
}

} // namespace
