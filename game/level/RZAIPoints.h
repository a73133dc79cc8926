// The places of the mission that the soldiers' AI uses: cover points, weapon
// stocks, search directions and the seek points made from them, and the
// archery point (read and saved, made by nothing). Kept in the AI's arrays,
// not in the grid's cells.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "KWArray.h"
#include "KWGeo3D.h"
#include "RZPoint.h"

class KWFile;
class RZLevelElement;

class RZCoverPoint : public RZPoint
{
public:
    // x, y (i16), sector (u16), layer (u16); then the 3D points from the grid.
    bool InitializeFromMissionStream(KWFile& file) override;
    // 1: the threat is in sight from the head; 0: only from the ground; 2: hidden from both.
    uint32_t IsGoodCoverPoint(const KWGeoPoint3D& threat) const;
    bool SerializeStatus(KWFile& file);

    KWGeoPoint3D mHeadPoint;
    KWGeoPoint3D mGroundPoint;
    bool mbOccupied = false;
};

class RZPointWeaponStock : public RZPoint
{
public:
    bool InitializeFromMissionStream(KWFile& file) override;
};

class RZSeekPointDirection : public RZPoint
{
public:
    // The weapon-stock record and a u16 direction sector.
    bool InitializeFromMissionStream(KWFile& file) override;

    int32_t mlDirection = 0;
};

class RZSeekPoint : public RZPoint
{
public:
    // Takes the direction when it lies within 10 units on both axes.
    bool AddIfNear(const RZSeekPointDirection* pDirection);
    void AddRandomDirections(uint32_t ulRandom = static_cast<uint32_t>(std::rand()));
    // Against the world's 32-bit clock, which may wrap.
    uint8_t CalculateInterest();
    void SubtractInterest(uint8_t ubAmount);
    void AddInterest(uint8_t ubAmount);
    void SetInterest(int8_t sbValue);
    bool SerializeStatus(KWFile& file);
    bool SerializeAllData(KWFile& file);

    uint32_t mulInterestTime = 0;
    KWArrayUnique<int32_t> mDirections;
    uint8_t mucInterest = 0;
    bool mbSeeking = false;
    uint32_t mulIndex = 0;
};

class RZPointArchery : public RZPoint
{
public:
    bool InitializeFromMissionStream(KWFile& file) override;
    bool Serialize(KWFile& file) override;

    uint8_t mbArcheryFlag = 0;
    uint32_t mulArcheryData = 0;
    RZLevelElement* mpArcher = nullptr;
};
