#include "windows/HelpWindow.h"

#include "platform/Shell.h"
#include "texts/Language.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const TextPair kCaption{QStringLiteral("Справка ТЛМ"), QStringLiteral("TLM help")};
const TextPair kBack{QStringLiteral("Назад"), QStringLiteral("Back")};
const TextPair kHome{QStringLiteral("Содержание"), QStringLiteral("Contents")};
const QSize kSize{720, 560};
const char* const kPageProperty = "tlmHelpPage";

QPointer<THelpWindow>& Shown()
{
    static QPointer<THelpWindow> window;
    return window;
}

} // namespace

QString HelpIndexPage(int lang)
{
    return FindDataFile(lang == 0 ? QStringLiteral("help/ru/index.html") : QStringLiteral("help/en/index.html"));
}

void GiveHelpPage(QWidget* window, const QString& page)
{
    window->setProperty(kPageProperty, page);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    f1->setContext(Qt::WindowShortcut);
    QObject::connect(f1, &QShortcut::activated, window, [window, page] { THelpWindow::ShowHelp(window, page); });
}

QString HelpPageOf(const QWidget* window)
{
    return window->property(kPageProperty).toString();
}

THelpWindow::THelpWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinMaxButtonsHint)
{
    setObjectName(QStringLiteral("HelpWindow"));
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("HelpBrowser"));
    // Pages of the help open here; addresses beyond it in the desktop's browser.
    Browser->setOpenLinks(false);
    connect(Browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.isLocalFile() || url.isRelative())
            Browser->setSource(Browser->source().resolved(url));
        else
            ShellOpen(url);
    });
    BackButton = new QPushButton(this);
    HomeButton = new QPushButton(this);
    BackButton->setEnabled(false);
    connect(Browser, &QTextBrowser::backwardAvailable, BackButton, &QPushButton::setEnabled);
    connect(BackButton, &QPushButton::clicked, Browser, &QTextBrowser::backward);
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
    Browser->clearHistory();
    const QString shown = page.isEmpty() ? QString() : QFileInfo(indexPage).dir().filePath(page);
    Browser->setSource(QUrl::fromLocalFile(QFileInfo::exists(shown) ? shown : indexPage));
}

bool THelpWindow::ShowHelp(QWidget* parent, const QString& page)
{
    const QString index = HelpIndexPage(Lang);
    if (index.isEmpty())
        return false;
    if (!Shown()) {
        Shown() = new THelpWindow(parent);
        Shown()->setAttribute(Qt::WA_DeleteOnClose);
    }
    Shown()->Open(index, page);
    Shown()->show();
    Shown()->raise();
    Shown()->activateWindow();
    return true;
}

THelpWindow* THelpWindow::Current()
{
    return Shown();
}
