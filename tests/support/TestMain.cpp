#include "tests/support/TestEnvironment.h"

#include "platform/widgets/Application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    TestEnvironment::isolateProcess();
    // Offscreen, unless a test started this program again on a display of its own to see the
    // windows as the window system does.
    const QByteArray platform = qgetenv("QUILLON_TEST_QPA_PLATFORM");
    if (platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("QT_QPA_PLATFORM", platform);
        qputenv("DISPLAY", qgetenv("QUILLON_TEST_DISPLAY"));
    }
    Application app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
