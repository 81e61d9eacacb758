// Entry of the headless unit-test binary: a QGuiApplication on the offscreen platform so that
// drawing-surface tests can paint text and images into QImages; everything else ignores it.
// The user's data, settings and state folders are scratch folders of the run.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Notes that cannot be saved beside their PDF go to the user's data folder: in tests, a
    // scratch folder of this run, never the real one.
    char data[] = "/tmp/qmtest-data-XXXXXX";
    if (mkdtemp(data)) setenv("XDG_DATA_HOME", data, 1);
    // The settings file too: a test that changes a remembered choice never touches the user's.
    char config[] = "/tmp/qmtest-config-XXXXXX";
    if (mkdtemp(config)) setenv("XDG_CONFIG_HOME", config, 1);
    // The log and crash reports of the test binary and of the children it starts: a scratch
    // folder too, so no test writes into the user's state folder.
    char state[] = "/tmp/qmtest-state-XXXXXX";
    if (mkdtemp(state)) setenv("XDG_STATE_HOME", state, 1);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
