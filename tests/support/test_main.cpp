// GoogleTest entry point shared by every test executable: isolates the user
// folders, then creates the one Qt application object the tests share.

#include "support/temp_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Read by the sanitizer runtimes as the process starts, whoever starts it.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=1:abort_on_error=0";
}

extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    quu::test::isolateUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
