// Entry of the concurrency test binary, built again under ThreadSanitizer: no Qt application,
// only the pool, the coordinator's threading and shared pages.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
