/*
 * Sets up the application object and turns any exception escaping an event handler into an error
 * box shown through the services' message box. notify wraps Qt's dispatch, ExceptionMessage maps
 * the exception's kind to a text, and ShowException shows that text with the application name as
 * title.
 */
#include "platform/Application.h"

#include "platform/Exceptions.h"
#include "platform/Locale.h"
#include "platform/MessageBoxWindow.h"
#include "texts/MainTexts.h"

#include <QDesktopServices>

#include <cstdlib>
#include <new>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // QApplication has just set every C locale category from the desktop's.
    KeepCNumericConversions();
    UseMessageBoxWindows(services_);
    // The message boxes and the URL opener are set on services_ here, so they are in place before
    // any event reaches notify and might need ShowException.
    services_.SetShellOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        // Returning true marks the event as handled, so dispatch goes on and the program keeps
        // running.
        return true;
    }
}

namespace {
const TextPair kNotEnoughMemory{QStringLiteral("Недостаточно памяти для этого действия."),
                                QStringLiteral("There is not enough memory for this.")};
} // namespace

QString TApplication::ExceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::bad_alloc&) {
        return Tr(kNotEnoughMemory);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        // An exception of an unknown kind yields an empty message, and the box is still shown.
        return QString();
    }
}

void TApplication::ShowException(std::exception_ptr error)
{
    services_.MessageBox(ExceptionMessage(error), applicationName(), MessageIcon::Error);
}

int TApplication::Finish(int status)
{
    if (platformName().startsWith(QLatin1String("wayland")))
        std::exit(status);
    return status;
}
