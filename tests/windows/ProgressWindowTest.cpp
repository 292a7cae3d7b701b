// The archive read's progress window as it opens: its caption, and a status
// line that fits inside the window.

#include "windows/ProgressWindow.h"
#include "link/ExchangeWorker.h"
#include "texts/MainTexts.h"
#include "texts/WorkerTexts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Lang is set before each window is built, so the caption checked is the one the window picks up
// at construction; the cancel button's text is expected to be the same in both languages.
TEST(ProgressWindow, OpensWithTheFirstStepsCaptionInEitherLanguage)
{
    for (int language : {0, 1}) {
        Lang = static_cast<std::int8_t>(language);
        const TForm2 progress;
        EXPECT_EQ(progress.windowTitle(), WorkerTexts::Connection[language]);
        EXPECT_EQ(progress.Button1->text(), QStringLiteral("Отмена"));
    }
    // Lang is a global, so it is put back to 0 here and later tests in the same process start from
    // the first language.
    Lang = 0;
}

TEST(ProgressWindow, TheStatusLineFitsInsideTheWindow)
{
    const TForm2 progress;
    // The button's rectangle ends at 269 + 69 = 338 and 19 + 21 = 40, flush with the window's
    // bottom-right corner. The gauge's 17 px height leaves rows 17 and 18 free above the button.
    EXPECT_EQ(progress.size(), QSize(338, 40));
    EXPECT_EQ(progress.CGauge1->geometry(), QRect(0, 0, 337, 17));
    EXPECT_EQ(progress.Button1->geometry(), QRect(269, 19, 69, 21));
    const QRect label = progress.Label1->geometry();
    EXPECT_EQ(label.topLeft(), QPoint(3, 24));
    EXPECT_TRUE(progress.rect().contains(label));
    EXPECT_FALSE(label.intersects(progress.Button1->geometry()));
    // The label is measured with its own font, so a larger font would have to come with a taller
    // and wider label.
    const QFontMetrics metrics(progress.Label1->font());
    EXPECT_LE(metrics.height(), label.height()) << "descenders stay above the bottom edge";
    // Each of the four status texts, in both languages, must fit the label's width so none is
    // clipped; the text that fails is printed with the expectation.
    for (const TextPair* text :
         {&WorkerTexts::CheckConnection, &WorkerTexts::NoAccess, &WorkerTexts::LinkError, &WorkerTexts::MeterBusy})
        for (int language : {0, 1})
            EXPECT_LE(metrics.horizontalAdvance((*text)[language]), label.width()) << (*text)[language].toStdString();
}

} // namespace
