// The patrol paths' save sections: the first byte chooses the walker's
// cursor (even) or the guide (odd), the rest is the stream. A cursor that
// loads is saved, loaded and saved again, and both saves must be the same
// bytes. The mission's "PWAY" chunk is not fuzzed here: every fault of it
// ends the loading by design.
#include "FuzzPatrolPaths.h"
#include "FuzzSupport.h"
#include "RZFastFindGrid.h"
#include "RZHikingGuide.h"
#include "RZPath.h"
#include "RZSectorMotion.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

void RZResetLevelCounters();

namespace
{
// A grid of two sectors and a guide of paths of 3, 1 and 2 waypoints, as the
// seeds' saves were written for.
struct World
{
    World()
    {
        RZResetLevelCounters();
        for (int i = 0; i < 2; ++i)
            mGrid.StoreSector(new RZSectorMotionArea);
        tw_fuzz::LoadPatrolPaths(mGuide, false);
    }
    RZFastFindGrid mGrid;
    RZHikingGuide mGuide;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static World world;
    tw_fuzz::RunOnChosenStream(pData, size, [&](uint8_t ubOp, KWFile& file) {
        if (ubOp % 2 != 0)
        {
            world.mGuide.Serialize(file);
            return;
        }
        RZPath cursor;
        if (!cursor.SerializeStatus(file))
            return;
        auto save = [](RZPath& path, const char* pszName) {
            return tw_fuzz::SaveSection([&](KWFile& f) { return path.SerializeStatus(f); }, pszName);
        };
        const std::string strFirst = save(cursor, "first.sav");
        RZPath again;
        KWFile in;
        if (in.Open("first.sav", KWFile::kModeRead) != 0 || !again.SerializeStatus(in))
            std::abort();
        if (save(again, "second.sav") != strFirst)
            std::abort();
    });
    return 0;
}
