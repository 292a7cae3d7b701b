/*
 * Gives windows F1 help and shows the help pages in a browser window. GiveHelpPage stores the
 * window's page as a property and ties an F1 shortcut to ShowHelp. It keeps one shared QPointer
 * for each window, so repeated presses reuse the same help window while it lives and build a new
 * one after it has closed and deleted itself. Open goes to the index page for the interface's
 * language, resolves the page against the index's folder, and falls back to the index when that
 * file does not exist.
 */
#include "windows/HelpWindow.h"

#include "platform/PlatformServices.h"
#include "platform/Shell.h"
#include "texts/Language.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

const TextPair kCaption{QStringLiteral("Справка ТЛМ"), QStringLiteral("TLM help")};
const TextPair kBack{QStringLiteral("Назад"), QStringLiteral("Back")};
const TextPair kHome{QStringLiteral("Содержание"), QStringLiteral("Contents")};
const QSize kSize{720, 560};
// The property name under which HelpPageOf reads the page back.
const char* const kPageProperty = "tlmHelpPage";

} // namespace

QString HelpIndexPage(int lang)
{
    // Language 0 takes the Russian pages, any other the English ones; ShowHelp refuses to open on
    // an empty result.
    return FindDataFile(lang == 0 ? QStringLiteral("help/ru/index.html") : QStringLiteral("help/en/index.html"));
}

void GiveHelpPage(QWidget* window, PlatformServices& services, const QString& page)
{
    window->setProperty(kPageProperty, page);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    f1->setContext(Qt::WindowShortcut);
    // The pointer is shared so that every copy of the lambda sees the same help window; QPointer
    // becomes null once that window is deleted.
    auto help = std::make_shared<QPointer<THelpWindow>>();
    QObject::connect(f1, &QShortcut::activated, window,
                     [window, &services, page, help] { THelpWindow::ShowHelp(*help, services, window, page); });
}

void GiveHelpPage(QWidget* window, const QString& page)
{
    // This overload makes its own PlatformServices, which the lambda holds, so they live as long
    // as the connection.
    auto own = std::make_shared<PlatformServices>();
    window->setProperty(kPageProperty, page);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    f1->setContext(Qt::WindowShortcut);
    auto help = std::make_shared<QPointer<THelpWindow>>();
    QObject::connect(f1, &QShortcut::activated, window,
                     [window, own, page, help] { THelpWindow::ShowHelp(*help, *own, window, page); });
}

QString HelpPageOf(const QWidget* window)
{
    return window->property(kPageProperty).toString();
}

THelpWindow::THelpWindow(PlatformServices& services, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinMaxButtonsHint)
{
    setObjectName(QStringLiteral("HelpWindow"));
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("HelpBrowser"));
    // Pages of the help open here; addresses beyond it in the desktop's browser.
    Browser->setOpenLinks(false);
    connect(Browser, &QTextBrowser::anchorClicked, this, [this, &services](const QUrl& url) {
        // Relative links are resolved against the page shown now.
        if (url.isLocalFile() || url.isRelative())
            Browser->setSource(Browser->source().resolved(url));
        else
            services.ShellOpen(url);
    });
    BackButton = new QPushButton(this);
    HomeButton = new QPushButton(this);
    BackButton->setEnabled(false);
    connect(Browser, &QTextBrowser::backwardAvailable, BackButton, &QPushButton::setEnabled);
    connect(BackButton, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    // Contents goes to index_, which Open sets.
    connect(HomeButton, &QPushButton::clicked, this, [this] { Browser->setSource(QUrl::fromLocalFile(index_)); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BackButton);
    buttons->addWidget(HomeButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Browser, 1);
    resize(kSize);
    ApplyLanguage();
}

void THelpWindow::ApplyLanguage()
{
    setWindowTitle(Tr(kCaption));
    BackButton->setText(Tr(kBack));
    HomeButton->setText(Tr(kHome));
}

void THelpWindow::Open(const QString& indexPage, const QString& page)
{
    ApplyLanguage();
    index_ = indexPage;
    // The history is cleared, so Back cannot return to pages opened for an earlier window;
    // backwardAvailable then disables Back.
    Browser->clearHistory();
    // An empty page gives an empty path, which does not exist, so the index is shown.
    const QString shown = page.isEmpty() ? QString() : QFileInfo(indexPage).dir().filePath(page);
    Browser->setSource(QUrl::fromLocalFile(QFileInfo::exists(shown) ? shown : indexPage));
}

bool THelpWindow::ShowHelp(QPointer<THelpWindow>& window, PlatformServices& services, QWidget* parent,
                           const QString& page)
{
    // The language is read on each press, and Open relabels the window, so a language change takes
    // effect on the next F1.
    const QString index = HelpIndexPage(Lang);
    if (index.isEmpty())
        return false;
    if (!window) {
        window = new THelpWindow(services, parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->Open(index, page);
    window->show();
    window->raise();
    window->activateWindow();
    // False only when no index page was found.
    return true;
}
