// Entry point of the GUI tests: the Qt backend installed over one QApplication, then the tests.
#include "platform/qt/qt_backend.h"

#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Test windows stay off the developer's screen unless a platform is asked for.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    platform::qt::Install(argc, argv);
    return RUN_ALL_TESTS();
}
