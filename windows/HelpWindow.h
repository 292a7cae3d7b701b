#pragma once
// The program's own help: HTML pages in the interface's language, installed
// in the data folder (help/ru, help/en), shown in a window of the program.
// One window at a time; F1 again brings it to the front on the page asked for.

#include <QDialog>
#include <QString>

class QTextBrowser;
class QPushButton;

// The first page of the help in that language (0 Russian, 1 English) as
// installed, or the empty text when the pages are not there.
QString HelpIndexPage(int lang);

// F1 in the window opens its own page of the help ("journal.html"), in the
// interface's language. Every window of the program names its page so; a
// test holds each to it and to the page being there in both languages.
void GiveHelpPage(QWidget* window, const QString& page);
// The page given to the window, or the empty text.
QString HelpPageOf(const QWidget* window);

class THelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);

    // Shows the help of the interface's language in the window, made once and
    // kept for the run. False when the pages are not installed.
    static bool ShowHelp(QWidget* parent, const QString& page = {});
    // The window ShowHelp made, or null.
    static THelpWindow* Current();

    QTextBrowser* Browser;
    QPushButton* BackButton;
    QPushButton* HomeButton;

    // The contents page, and the page of the same folder shown first (empty: the contents).
    void Open(const QString& indexPage, const QString& page = {});

private:
    void ApplyLanguage();

    QString index_;
};
