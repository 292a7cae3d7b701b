#pragma once
// The regional formats a test sets, put back as they were when it ends.

#include "platform/Locale.h"

#include <QString>

class FormatsScope {
public:
    // The formats as they are; the test changes Formats() as it needs.
    FormatsScope() : saved_(Formats()) {}
    // A decimal separator and a short date form; the rest as it is.
    FormatsScope(char separator, const char* dateFormat) : FormatsScope()
    {
        Formats().DecimalSeparator = QLatin1Char(separator);
        Formats().ShortDateFormat = QString::fromLatin1(dateFormat);
    }
    explicit FormatsScope(const FormatSettings& settings) : FormatsScope() { Formats() = settings; }
    ~FormatsScope() { Formats() = saved_; }
    FormatsScope(const FormatsScope&) = delete;
    FormatsScope& operator=(const FormatsScope&) = delete;

private:
    FormatSettings saved_;
};
