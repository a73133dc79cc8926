// A switchable part of the map (a door that opens, a car that leaves): two
// configurations, 0 closed and 1 open, each naming the masks, sight
// obstacles, sectors and lines in force while it is current, with a looping
// animation of the patch's scenery element and a transition played on the
// way into it. A patch runs its own script, whose "Open" and "Close" are
// called when it changes state.
#pragma once

#include <cstdint>

#include "KWArray.h"
#include "KWGeoPoint2D.h"
#include "KWList.h"
#include "KWSimpleVirtualMachine.h"
#include "RZLevelElementFX.h"
#include "RZLine.h"
#include "RZSector.h"

class KWFile;
class RZDoor;
class RZFastFindGrid;
class RZGreyZone;
class RZLevelElement;
class RZLevelProfileObject;
class RZMask;
class RZPatch;
class RZSectorLookZone;
class RZSightObstacle;
class VMCore;

// The patch events of a script.
class IPatchScript
{
public:
    void Open();
    void Close();

    VMCore* mpVMCore = nullptr;
};

// A patch's sector: its configurations' sectors (0x44, 0x42) and the
// trigger sector (0x184) that opens the patch for player characters.
class RZSectorPatch : public RZSector
{
public:
    RZSectorPatch() : RZSector(RZSectorType::kPatch) {}
    void CreateBoundaryLines(KWList<RZLine*>& lines) override;
    void Cross(RZLevelElement* pElement) override;
    void MouseFocus(RZfocus focus, const RZPCList& selection) override;
    bool MouseClicked(RZfocus, const KWGeoPoint2D&, uint16_t, const RZPCList&) override { return false; }

    RZPatch* mpOwner = nullptr;
};

class RZLinePatch : public RZLine
{
public:
    RZLinePatch() { mType = RZLineType::kPatch | RZLineType::kCrossing; }
};

class RZPatch : public KWSimpleVirtualMachine, public IPatchScript
{
public:
    static constexpr RZanimation kNoAnimation = 600;

    struct Configuration
    {
        KWArray<RZMask*> mMasks;
        KWArray<RZSightObstacle*> mObstacles;
        KWArray<RZSector*> mSectors;
        KWArray<RZLine*> mLines;
        KWArray<RZSector*> mMouseSectors;
        RZanimation mulAnimation = kNoAnimation;
        RZanimation mulTransition = kNoAnimation;
    };

    RZPatch();
    ~RZPatch() override;
    RZPatch(const RZPatch&) = delete;
    RZPatch& operator=(const RZPatch&) = delete;

    bool InitializeStaticExtensions() override;

    // One "PAT " record; the bool (from the proto-level) is not used.
    void InitializeFromProtoStream(KWFile& file, RZFastFindGrid* pGrid, bool bProto);

    void Apply(uint32_t ulConfiguration, bool bNotify);
    void ApplyFinal(bool bFlag);
    void ForceReset();
    void Deactivate();
    void SetLocked(bool bLocked);
    void SetKey(const RZLevelProfileObject* pKey);
    void SetDoorAuthorizations(uint32_t ulRights);
    void AssignGreyZone(RZGreyZone* pZone);
    bool IsKnownGreyZone() const;
    RZSector* GetOpenDoorSector() const;
    // Null while a change is under way.
    const KWArray<RZSector*>* GetMouseSectors() const;
    RZLevelElement* GetFirstOccupant() const;
    void Enter(RZLevelElement* pElement);
    void Leave(RZLevelElement* pElement);
    void SwapDoors(uint32_t ulConfiguration);
    void SwapObjects(uint32_t ulConfiguration, bool bFlag);
    void SwapBackground(uint32_t ulConfiguration);
    bool Serialize(KWFile& file);

    KWArray<Configuration> mConfigurations;
    RZSectorPatch* mpTriggerSector = nullptr;  // owned by the grid's sector table
    RZSectorPatch* mpSecondSector = nullptr;   // owned
    uint32_t mulCurrent = 0;
    uint32_t mulTarget = 0;
    bool mbTriggerActive = false;
    bool mbLocked = false;
    bool mbSingleUse = false;
    bool mbRestoreBackground = false;
    bool mbRealDoor = false;
    RZLevelElement* mpUser = nullptr;
    bool mbOwnsDoors = false;
    bool mbSwapsDoorRights = false;
    bool mbShownAsDoor = false;
    KWArray<RZDoor*> mDoors;
    uint16_t muwPathLayer = 0;
    uint16_t muwPathArea = 0;
    bool mbPathChange = false;
    uint32_t mulPathObstacle = 0;
    RZLevelElementFX* mpElement = nullptr;  // the world's
    uint16_t muwLayer = 0;
    RZSector* mpPositionSector = nullptr;
    KWGeoPoint2D mPosition;
    KWList<RZLevelElement*> mOccupants;
    RZGreyZone* mpGreyZone = nullptr;
    bool mbGreyed = false;
    KWList<RZSectorLookZone*> mLookZones;
    bool mbHasScript = false;

private:
    void SetActive(const Configuration& configuration, bool bActive);
    // The element shows the configuration's looping animation, or hides.
    void ShowAnimation(const Configuration& configuration);
    RZSectorPatch* ReadSector(KWFile& file, RZFastFindGrid* pGrid, RZtypeSector type, bool bActive);
};
