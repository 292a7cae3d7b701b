#pragma once
// Qt's own windows (file dialogs, print preview and print dialogs, the
// buttons of message boxes) in the interface language: the translations Qt
// ships are installed while the interface is Russian and taken out again for
// English. The window that switches the language owns them.

#include <QTranslator>

class QtTranslations {
public:
    // Installs or removes Qt's Russian translations; true when the wanted
    // texts are in place (English always is; Russian needs the translation
    // files).
    bool Use(bool russian);

private:
    // qtbase holds the texts of the widgets and print support modules; a
    // translator takes itself out of the application when it goes.
    QTranslator russian_;
};
