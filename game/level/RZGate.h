// Passages between walkable areas: plain gates, doors with their rights,
// lock and key, and the jump gates of the jump zones. Every two gates that
// share a walkable area are joined by a link of the gate graph.
#pragma once

#include <cstdint>

#include "KWGeoPoint2D.h"
#include "KWList.h"
#include "RZLocation.h"
#include "RZSector.h"

class KWFile;
class RZGate;
class RZLevelElement;
class RZLevelProfileObject;
class RZLineJump;
class RZPatch;
class RZSectorBuilding;
class RZSectorMotionArea;

// One edge of the gate graph: two gates that share a walkable area.
struct RZlinkGate
{
    RZGate* mpGateTo = nullptr;
    RZGate* mpGateFrom = nullptr;
    RZSectorMotionArea* mpArea = nullptr;
    float mfDistance = 0.0f;
};

// Every link made, so that they can be freed at once whoever holds them.
extern KWList<RZlinkGate*> glistAllGateLinks;
void RZFreeAllGateLinks();

class RZDoor;

// The clickable area of a door.
class RZSectorDoor : public RZSector
{
public:
    RZSectorDoor() : RZSector(RZSectorType::kDoor | RZSectorType::kMouse) {}

    void MouseFocus(RZfocus focus, const RZPCList& selection) override;
    // "RZSectorDoor": u8 active flag.
    bool Serialize(KWFile& file) override;

    RZDoor* mpDoor = nullptr;
};

class RZGate
{
public:
    enum : uint32_t
    {
        kPlain = 0,
        kDoor = 1,
        kJump = 2,
    };
    RZGate() {}
    RZGate(const RZGate&) = delete;
    RZGate& operator=(const RZGate&) = delete;
    // The links are freed through the global list of every link.
    virtual ~RZGate() {}

    // A plain gate lets nobody through.
    virtual bool IsAuthorized(bool, RZLevelElement*, bool, bool, bool) { return false; }
    // Saves nothing.
    virtual bool Serialize(KWFile&) { return true; }

    // Links this gate to the other for every pair of their strap points that
    // lie in one walkable area.
    void Link(RZGate* pOther);
    void AddLinkedGate(RZlinkGate* pLink, bool bFirst);
    // Doors and jump gates: warns of a strap point an actor could not stand on.
    void TestIfPointsAreAccessible();

    uint32_t mulKind = kPlain;
    bool mbChecksRights = false;
    RZLocation mLocationFirst;   // first strap point: point, layer, walkable area
    RZLocation mLocationSecond;  // second strap point
    float mfCost = 0.0f;
    float mfExtraCost = 0.0f;
    KWList<RZlinkGate*> mLinksFirst;
    KWList<RZlinkGate*> mLinksSecond;
    // Working values of the gate route search.
    float mfCostSoFar = 0.0f;
    float mfEstimate = 0.0f;
    float mfEstimatedRouteCost = 0.0f;
    bool mbVisited = false;
    bool mbEntrySecond = false;
    RZlinkGate* mpRouteLink = nullptr;
};

class RZDoor : public RZGate
{
public:
    enum : uint32_t
    {
        kBarsPlayers = 0x1,
        kBarsCivilians = 0x2,
        kBarsSoldiers = 0x4,
    };
    RZDoor()
    {
        mulKind = kDoor;
        mbChecksRights = true;
    }

    // bCaller: the caller asks as a non-player human (types 1, 2); bAllowType10:
    // the caller accepts doors of type 10. The other two flags are not used.
    bool IsAuthorized(bool bCaller, RZLevelElement* pActor, bool, bool bAllowType10, bool) override;
    // "RZDoor": u32 rights, u8 locked.
    bool Serialize(KWFile& file) override;

    // One "BUIL" door record; pBuilding names the building the door leads into.
    void InitializeFromProtoStream(KWFile& file, RZSectorBuilding* pBuilding);
    bool IsClosed() const;
    void SwapRightsPatch();
    bool ABodyThereWouldBlockThisDoor(const RZLocation& location) const;
    // Moves the first strap point of building doors and of the stairs of lifts of kind 3.
    void AdaptPoints();
    void MouseFocus(RZfocus focus, const RZPCList& selection);
    void SetKey(const RZLevelProfileObject* pKey) { mpKey = pKey; }

    uint32_t mulDoorType = 0;
    uint32_t mulRights = 0;
    uint32_t mulAlternateRights = 0;
    KWGeoPoint2D mDoorPoint;
    RZSectorDoor* mpDoorSector = nullptr;  // owned by the grid's sector table
    RZPatch* mpPatch = nullptr;
    bool mbLocked = false;
    const RZLevelProfileObject* mpKey = nullptr;
    bool mbActive = true;  // an inactive door is neither drawn nor passed

private:
    bool EitherAreaIsCornice() const;
};

// The passage between the two jump lines of a pair; only player characters jump.
class RZGateJump : public RZGate
{
public:
    RZGateJump(RZLineJump* pFirst, RZLineJump* pSecond);

    bool IsAuthorized(bool, RZLevelElement* pActor, bool, bool, bool) override;

    RZLineJump* mpLineFirst;   // not owned
    RZLineJump* mpLineSecond;  // not owned
};
