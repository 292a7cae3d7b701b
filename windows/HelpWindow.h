#pragma once
// The program's own help: HTML pages in the interface's language, installed
// in the data folder (help/ru, help/en), shown in a window of the program.
// One window for the window that opens it; F1 again brings it to the front on
// the page asked for.

#include <QDialog>
#include <QPointer>
#include <QString>

class PlatformServices;
class QTextBrowser;
class QPushButton;

// The first page of the help in that language (0 Russian, 1 English) as
// installed, or the empty text when the pages are not there.
QString HelpIndexPage(int lang);

// F1 in the window opens its own page of the help ("journal.html"), in the
// interface's language, in a help window the window keeps. Every window of
// the program names its page so; a test holds each to it and to the page
// being there in both languages.
void GiveHelpPage(QWidget* window, PlatformServices& services, const QString& page);
// A window given no services (the progress and statistics windows): its
// help opens no address beyond the pages.
void GiveHelpPage(QWidget* window, const QString& page);
// The page given to the window, or the empty text.
QString HelpPageOf(const QWidget* window);

class THelpWindow : public QDialog {
    Q_OBJECT
public:
    // Addresses beyond the help open through services.
    explicit THelpWindow(PlatformServices& services, QWidget* parent = nullptr);

    // Shows the help of the interface's language in window, which the
    // window that opens it (parent) keeps: made at the first call, again
    // after it was closed. False when the pages are not installed.
    // It opens on page, of the same folder (empty: the contents).
    static bool ShowHelp(QPointer<THelpWindow>& window, PlatformServices& services, QWidget* parent,
                         const QString& page = {});

    QTextBrowser* Browser;
    QPushButton* BackButton;
    QPushButton* HomeButton;

    // The contents page, and the page of the same folder shown first (empty: the contents).
    void Open(const QString& indexPage, const QString& page = {});

private:
    void ApplyLanguage();

    QString index_;
};
