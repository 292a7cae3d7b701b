// A box, a worker's too, is application-modal with no owner: usable while a
// modal window runs, never buried under the program's windows, and it does
// not keep the program alive once the main window has closed.

#include "platform/MessageBoxWindow.h"
#include "platform/PlatformServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Boxes shown as the application object's services show them.
struct DesktopBoxes : PlatformServices {
    DesktopBoxes() { UseMessageBoxWindows(*this); }
};

QMessageBox* OpenBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

struct SeenBox {
    QWidget* Parent = reinterpret_cast<QWidget*>(1);
    QWindow* StandsOn = nullptr;
    Qt::WindowModality Modality = Qt::NonModal;
    bool OnTopOfTheModalStack = false;
    bool QuitOnClose = true;
};

SeenBox LookAtAndCloseTheBox()
{
    SeenBox seen;
    QMessageBox* box = OpenBox();
    EXPECT_NE(box, nullptr);
    if (!box)
        return seen;
    seen.Parent = box->parentWidget();
    seen.StandsOn = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
    seen.Modality = box->windowModality();
    seen.OnTopOfTheModalStack = QApplication::activeModalWidget() == box;
    seen.QuitOnClose = box->testAttribute(Qt::WA_QuitOnClose);
    box->button(QMessageBox::Ok)->click();
    return seen;
}

// No window owns the box, yet a click on any of the program's windows cannot
// bury it: it is application-modal, above a modal window that runs too, and
// closing the main window still ends the program.
TEST(MessageBoxOverModalWindow, ApplicationModalOverTheModalWindowWithoutAnOwner)
{
    DesktopBoxes boxes;
    QDialog modal;
    SeenBox seen;
    bool modalBlocked = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            modalBlocked = QApplication::activeModalWidget() != &modal;
            seen = LookAtAndCloseTheBox();
            modal.accept();
        });
        boxes.MessageBox(QStringLiteral("text"), QStringLiteral("caption"));
    });
    modal.exec();
    EXPECT_EQ(seen.Parent, nullptr);
    EXPECT_EQ(seen.Modality, Qt::ApplicationModal);
    EXPECT_TRUE(seen.OnTopOfTheModalStack) << "the box must be usable over the modal window";
    EXPECT_EQ(seen.StandsOn, modal.windowHandle()) << "where only that keeps it above the modal window";
    EXPECT_TRUE(modalBlocked);
    EXPECT_FALSE(seen.QuitOnClose);
}

// With no modal window, the box stands on the main window.
TEST(MessageBoxOverModalWindow, WithoutAModalWindowTheBoxStandsOnTheMainWindow)
{
    DesktopBoxes boxes;
    QMainWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    SeenBox seen;
    QTimer::singleShot(0, [&] { seen = LookAtAndCloseTheBox(); });
    boxes.MessageBox(QStringLiteral("text"), QStringLiteral("caption"));
    EXPECT_EQ(seen.Parent, nullptr);
    EXPECT_EQ(seen.StandsOn, main.windowHandle());
}

TEST(MessageBoxOverModalWindow, WithoutAModalWindowTheBoxIsApplicationModalToo)
{
    DesktopBoxes boxes;
    SeenBox seen;
    QTimer::singleShot(0, [&] { seen = LookAtAndCloseTheBox(); });
    boxes.MessageBox(QStringLiteral("text"), QStringLiteral("caption"));
    EXPECT_EQ(seen.Parent, nullptr);
    EXPECT_EQ(seen.Modality, Qt::ApplicationModal);
    EXPECT_TRUE(seen.OnTopOfTheModalStack);
}

} // namespace
