// The main of every test program that needs the application object: the
// program's own TApplication, on the platform the runner chose (offscreen
// under ctest), so a test runs the process as the program does (its C locale
// settings and its message box windows included).
#include "platform/Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
