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

class THelpWindow : public QDialog {
    Q_OBJECT
public:
    // Addresses beyond the help open through services.
    explicit THelpWindow(PlatformServices& services, QWidget* parent = nullptr);

    // Shows the help of the interface's language in window, which the
    // window that opens it (parent) keeps: made at the first call, again
    // after it was closed. False when the pages are not installed.
    static bool ShowHelp(QPointer<THelpWindow>& window, PlatformServices& services, QWidget* parent);

    QTextBrowser* Browser;
    QPushButton* BackButton;
    QPushButton* HomeButton;

    void Open(const QString& indexPage);

private:
    void ApplyLanguage();

    QString index_;
};
