// Entry of the concurrency test binary, built again under ThreadSanitizer: no Qt application,
// only the pool, the coordinator's threading and shared pages.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The log goes to the state folder: a scratch one of this run, never the user's.
    char state[] = "/tmp/qmtest-state-XXXXXX";
    if (mkdtemp(state)) setenv("XDG_STATE_HOME", state, 1);
    return RUN_ALL_TESTS();
}
