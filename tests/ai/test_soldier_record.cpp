#include <gtest/gtest.h>

#include "SoldierTestSupport.h"

namespace
{
using soldier_test::SoldierSuite;

class SoldierRecord : public SoldierSuite
{
};

TEST_F(SoldierRecord, FactoryGivesSoldiersTheMalignity)
{
    soldier_test::Soldier& soldier = MakeSoldier({100.0f, 100.0f});
    EXPECT_NE(dynamic_cast<RZArtificialMalignity*>(&soldier.GetBrain()), nullptr);
    soldier_test::Civilian& civilian = MakeCivilian({120.0f, 100.0f});
    EXPECT_EQ(dynamic_cast<RZArtificialMalignity*>(&civilian.GetBrain()), nullptr);
}
}  // namespace
