#include "RZPositionInterface.h"

#include "KWFile.h"
#include "Toolbox.h"

#include <cmath>

RZPositionInterface::RZPositionInterface(uint32_t ulTypeWord) : mulTypeWord(ulTypeWord) {}

void RZPositionInterface::ComputePositionAll()
{
    if (mulPositionValid & 1u)
    {
        mptMap = KWGeoPoint2D(mv3Position3D.x, mv3Position3D.y - mv3Position3D.z);
    }
    else if (mulPositionValid & 2u)
    {
        mv3Position3D.x = mptMap.x;
        mv3Position3D.y = mptMap.y + mv3Position3D.z;
    }
    mptSprite = KWGeoPoint2D(std::floor(mptMap.x - mvAnchorOffset.x), std::floor(mptMap.y - mvAnchorOffset.y));
    mulPositionValid = 7;
}

void RZPositionInterface::SetPositionMap(const KWGeoPoint2D& p)
{
    mptMap = p;
    mulPositionValid = 2;
}

void RZPositionInterface::SetPosition3D(const KWGeoVector3D& v)
{
    mv3Position3D = v;
    mulPositionValid = 1;
}

bool RZPositionInterface::Turn()
{
    if (mulHeading == mulGoalHeading)
        return false;
    const uint32_t ulAhead = (mulGoalHeading - mulHeading) & 15u;
    mulHeading = (ulAhead <= 8 ? mulHeading + 1 : mulHeading + 15) & 15u;
    return true;
}

bool RZPositionInterface::TurnFast() { return Turn(); }

bool RZPositionInterface::Serialize(KWFile& file)
{
    Toolbox::ValidateStream(file, "RZPositionInterface");
    bool bOk = file.SerializeValue(mulPositionValid) && file.SerializeValue(mulHeading) &&
               file.SerializeValue(mulGoalHeading) && file.SerializeValue(muwLayer);
    bOk = bOk && mv3Position3D.Serialize(file) && mptMap.Serialize(file) && mptSprite.Serialize(file) &&
          mvAnchorOffset.Serialize(file);
    return bOk;
}
