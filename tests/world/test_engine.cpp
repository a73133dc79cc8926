#include <gtest/gtest.h>

#include "RZEngine.h"

TEST(Engine, InstallsItselfForItsLifetime)
{
    {
        RZEngine engine(nullptr, nullptr);
        EXPECT_EQ(RZEngine::mpEngine, &engine);
    }
    EXPECT_EQ(RZEngine::mpEngine, nullptr);
}
