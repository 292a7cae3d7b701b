// The main of every test program that needs the application object: the
// program's own TApplication, on the platform the runner chose (offscreen
// under ctest), so a test runs the process as the program does (its C locale
// settings and its message box windows included).
#include "platform/Application.h"
#include "tests/support/QuestionScript.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    // A question no test expected would wait for a click forever: it fails
    // the test and is answered with its last button (cancel, no). Tests hand
    // their windows services of their own (TestServices), which do the same.
    FailOnUnexpectedQuestions(app.Services());
    return TApplication::Finish(RUN_ALL_TESTS());
}
