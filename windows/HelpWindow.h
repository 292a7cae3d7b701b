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

class THelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);

    // Shows the help of the interface's language in the window, made once and
    // kept for the run. False when the pages are not installed.
    static bool ShowHelp(QWidget* parent);
    // The window ShowHelp made, or null.
    static THelpWindow* Current();

    QTextBrowser* Browser;
    QPushButton* BackButton;
    QPushButton* HomeButton;

    void Open(const QString& indexPage);

private:
    void ApplyLanguage();

    QString index_;
};
