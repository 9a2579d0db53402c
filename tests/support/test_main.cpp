// GoogleTest entry point shared by every test executable: isolates the user
// folders, then creates the one Qt application object the tests share.

#include "support/temp_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    quu::test::isolateUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
