#include <gtest/gtest.h>
TEST(BackendApi, Placeholder) { SUCCEED(); }
