#pragma once
// The exception family of the program. A handler that does not catch one lets it
// reach the application's standard error report, which shows Message().

#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// A text that does not convert to the number it should hold.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
