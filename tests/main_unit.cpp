// Entry of the headless unit-test binary: a QGuiApplication on the offscreen platform so that
// drawing-surface tests can paint text and images into QImages; everything else ignores it.
// The user's data, settings and state folders are scratch folders of the run.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Every test starts with no reading positions and no settings: a window that stores where one
// test left a fixture (or the reading mode it ended in) would otherwise start the next there.
class FreshStateFolder : public ::testing::EmptyTestEventListener {
  public:
    explicit FreshStateFolder(std::string root) : root(std::move(root)) {}
    void OnTestStart(const ::testing::TestInfo& test) override {
        const std::string folder = root + "/" + test.test_suite_name() + "." + test.name();
        std::error_code ignored;
        std::filesystem::create_directories(folder + "/state", ignored);
        std::filesystem::create_directories(folder + "/config", ignored);
        setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    }

  private:
    std::string root;
};

} // namespace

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
    // The state folder (reading positions, the log, crash reports), a folder of its own for
    // each test: reopening a test document never finds a user's place, nor where another test
    // left it, and no test writes into the user's state folder.
    char state[] = "/tmp/qmtest-state-XXXXXX";
    if (mkdtemp(state)) {
        setenv("XDG_STATE_HOME", state, 1);
        ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStateFolder(state));
    }
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
