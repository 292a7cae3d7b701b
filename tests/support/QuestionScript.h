#pragma once
// Questions answered by a script: each question asked through the services
// is recorded with its buttons and answered with the next button text of the
// script (the last button once the script has run out). Outside a script, a
// question fails the test: nothing would answer a real box.

#include "platform/PlatformServices.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

inline void FailOnUnexpectedQuestions(PlatformServices& services)
{
    services.SetQuestionHandler([](const QString& text, const QString&, const QStringList& buttons) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return static_cast<int>(buttons.size()) - 1;
    });
}

// The platform services a test hands its windows: a question no test expected
// fails the test (and is answered with its last button, cancel or no); boxes
// without a handler go to standard error, as without a desktop.
class TestServices : public PlatformServices {
public:
    TestServices() { FailOnUnexpectedQuestions(*this); }
};

struct AskedQuestion {
    QString Text;
    QString Caption;
    QStringList Buttons;
};

class QuestionScript {
public:
    explicit QuestionScript(PlatformServices& services, std::deque<QString> answers = {})
        : services_(services), answers_(std::move(answers))
    {
        services_.SetQuestionHandler([this](const QString& text, const QString& caption, const QStringList& buttons) {
            asked.push_back({text, caption, buttons});
            int choice = static_cast<int>(buttons.size()) - 1;
            if (!answers_.empty()) {
                const auto index = buttons.indexOf(answers_.front());
                EXPECT_GE(index, 0) << "no button " << answers_.front().toStdString();
                if (index >= 0)
                    choice = static_cast<int>(index);
                answers_.pop_front();
            }
            return choice;
        });
    }
    QuestionScript(const QuestionScript&) = delete;
    QuestionScript& operator=(const QuestionScript&) = delete;
    ~QuestionScript() { FailOnUnexpectedQuestions(services_); }

    void Answer(const QString& button) { answers_.push_back(button); }

    std::vector<AskedQuestion> asked;

private:
    PlatformServices& services_;
    std::deque<QString> answers_;
};
