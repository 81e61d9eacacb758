// Entry of the headless unit-test binary: a QGuiApplication on the offscreen platform so that
// drawing-surface tests can paint text and images into QImages; everything else ignores it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
