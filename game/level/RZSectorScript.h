// A script zone of the mission: it keeps the elements standing in it and
// runs its compiled script when one enters or leaves. Each zone is a script
// machine of its own, bound to the class its record names.
#pragma once

#include <cstdint>

#include "KWList.h"
#include "KWSimpleVirtualMachine.h"
#include "RZLine.h"
#include "RZSector.h"

class VMCore;

// The zone events of a script: "Initialize", "EnterZone" and "ExitZone",
// the last two with the element's handle as their one argument.
class IZoneScript
{
public:
    void Initialize();
    void EnterZone(void* pElement);
    void ExitZone(void* pElement);

    VMCore* mpVMCore = nullptr;

private:
    void CallWithElement(const char* pszFunction, void* pElement);
};

class RZSectorScript : public RZSector, public RZObjectScript, public IZoneScript, public KWSimpleVirtualMachine
{
public:
    RZSectorScript();
    ~RZSectorScript() override {}

    // The first machine of the process installs the game's natives.
    bool InitializeStaticExtensions() override;

    // The polygon (every y then moved by 0.000348367, the box left as read),
    // u16 zone value, u16 layer, u8 has script, and with a script u16
    // length and the class name. Binds and initialises while scripts are on.
    void InitializeFromMissionStream(KWFile& file, RZFastFindGrid* pGrid, bool bClamp);
    void Cross(RZLevelElement* pElement) override;
    // Without an event or a report.
    void DeleteOccupant(RZLevelElement* pElement);
    void CreateBoundaryLines(KWList<RZLine*>& lines) override;
    void TransformIntoSectorApex(float fHeight);
    // "RZSectorScript": u32 n and the occupants' references, then the
    // script's member variables while scripts are on and the zone has a script.
    bool Serialize(KWFile& file) override;

    bool mbHasScript = false;
    uint16_t muwZoneValue = 0;
    KWList<RZLevelElement*> mlistOccupants;
    float mfApexHeight = 0.0f;

private:
    // Runs the event with the running script's object set to the element.
    void RaiseEvent(bool bEnter, RZLevelElement* pElement);
};
