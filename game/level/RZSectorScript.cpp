/*
 * Tracks which elements stand in a mission zone and calls the zone's script when one comes or
 * goes. Loading reads the polygon, binds the named script class and only then points the event
 * interface at the zone's own machine; until that moment the event calls do nothing. Cross updates
 * the list of occupants before it raises the event, and the level script's current object is
 * swapped for the length of that call. Saved state is the occupants, followed by the script's
 * variables.
 */
#include "RZSectorScript.h"

#include <string>

#include "KWError.h"
#include "KWFile.h"
#include "RZGlobalOptions.h"
#include "RZLevelElement.h"
#include "RZLevelEngine.h"
#include "RZLevelPositionInterface.h"
#include "RZLevelScript.h"
#include "RZLevelSerialize.h"
#include "RZSectorEdges.h"
#include "RZZoneSerialize.h"
#include "Toolbox.h"
#include "VMCore.h"

// ---- Zone events ------------------------------------------------------------

void IZoneScript::Initialize()
{
    if (mpVMCore != nullptr)
        mpVMCore->Call("Initialize");
}

void IZoneScript::CallWithElement(const char* pszFunction, void* pElement)
{
    if (mpVMCore == nullptr)
        return;
    // Scripts name engine objects by their handles, never by address.
    const uint32_t ulHandle = VMCore::mHandleRegistry.GetHandle(pElement);
    // The handle is passed as its four raw bytes and has to be pushed before the call that uses
    // it.
    mpVMCore->PushParameter(reinterpret_cast<const uint8_t*>(&ulHandle), 4);
    mpVMCore->Call(pszFunction);
}

void IZoneScript::EnterZone(void* pElement) { CallWithElement("EnterZone", pElement); }

void IZoneScript::ExitZone(void* pElement) { CallWithElement("ExitZone", pElement); }

// ---- Script zone ------------------------------------------------------------

RZSectorScript::RZSectorScript() : RZSector(RZSectorType::kScript | RZSectorType::kBoundaryLines), RZObjectScript(kSector)
{
    // Now that this class's virtual table is in place, so that the first
    // machine of the process installs the game's natives.
    InitializeExtensions();
}

bool RZSectorScript::InitializeStaticExtensions() { return RZLevelScript::Get().InitializeStaticExtensions(); }

void RZSectorScript::InitializeFromMissionStream(KWFile& file, RZFastFindGrid* pGrid, bool bClamp)
{
    RZSector::InitializeFromProtoStream(file, pGrid, bClamp);
    // Kept as the level tools wrote their zones: the shift moves points that
    // lie on a horizontal edge off it. The box is not grown for it.
    for (uint32_t ul = 0; ul < Size(); ++ul)
    {
        const KWGeoPoint2D& vertex = Get(ul);
        // The sum is formed in double and rounded back to float. 100 becomes about 100.000348, but
        // from 8192 upwards neighbouring floats lie about 0.00098 apart and the vertex stays where
        // it was.
        Set(KWGeoPoint2D(vertex.x, static_cast<float>(static_cast<double>(vertex.y) + 0.000348367)), ul);
    }
    // Has to follow the loop, so that it works on the moved vertices.
    UpdateSpeciesOfPolygon();
    file.SerializeValue(muwZoneValue);
    file.SerializeValue(muwLayer);
    uint8_t ubHasScript = 0;
    file.SerializeValue(ubHasScript);
    mbHasScript = ubHasScript != 0;
    if (!mbHasScript)
        return;
    uint16_t uwLength = 0;
    file.SerializeValue(uwLength);
    // The pointer may refer to a name this object does not own, so it is freed only when the flag
    // says so.
    if (mbOwnsName)
        delete[] mpszName;
    // One extra byte for the terminator; the sum is computed in unsigned int, so a length of 65535
    // does not wrap.
    mpszName = new char[uwLength + 1u];
    mbOwnsName = true;
    // A failed read leaves an empty name instead of a partly filled buffer.
    if (uwLength > 0 && file.Serialize(mpszName, uwLength) != 0)
        uwLength = 0;
    mpszName[uwLength] = '\0';
    // Tested only after the name has been read, so the stream stands at the end of the record
    // either way. Clearing the flag makes events and saving treat the zone as one without a
    // script.
    if (!gGlobalOptions.mbScripts)
    {
        mbHasScript = false;
        return;
    }
    if (!Bind(mpszName))
        KWError(true, "RZsector", __LINE__,
                "Structural error in RZD, a Sector has got a script reference that does not exist !");
    // Must precede Initialize, which returns without calling anything while this pointer is null.
    mpVMCore = this;
    IZoneScript::Initialize();
}

void RZSectorScript::RaiseEvent(bool bEnter, RZLevelElement* pElement)
{
    if (!mbHasScript)
        return;
    RZLevelScript& script = RZLevelScript::Get();
    // The event may be raised while another script is running; putting the saved object back lets
    // that script go on with its own.
    void* pSaved = script.GetScriptThis();
    script.SetScriptThis(pElement);
    if (bEnter)
        EnterZone(pElement);
    else
        ExitZone(pElement);
    script.SetScriptThis(pSaved);
}

void RZSectorScript::Cross(RZLevelElement* pElement)
{
    if (pElement == nullptr)
        return;
    const int32_t slIndex = mlistOccupants.Find(pElement, true);
    const RZLevelPositionInterface* pPosition = pElement->GetPositionInterface();
    // Needed only for the reports below; an element without a position interface reports a default
    // point.
    const KWGeoPoint2D where = pPosition != nullptr ? pPosition->GetPositionMap() : KWGeoPoint2D();
    if (IsInside(pElement))
    {
        if (slIndex < 0)
            mlistOccupants.InsertLast(pElement);
        else
            KWError(false, "RZsector", __LINE__, "VERBOTEN : Element entering a script sector twice (%3.2f,%3.2f) !",
                    static_cast<double>(where.x), static_cast<double>(where.y));
        // Raised even when the element was already listed; only the second entry in the list is
        // avoided.
        RaiseEvent(true, pElement);
        return;
    }
    if (slIndex >= 0)
        mlistOccupants.Delete(slIndex);
    else
        KWError(false, "RZsector", __LINE__,
                "VERBOTEN : Element leaving a script sector he hadn't entered (%3.2f,%3.2f) !",
                static_cast<double>(where.x), static_cast<double>(where.y));
    RaiseEvent(false, pElement);
}

void RZSectorScript::DeleteOccupant(RZLevelElement* pElement)
{
    const int32_t slIndex = mlistOccupants.Find(pElement, true);
    if (slIndex >= 0)
        mlistOccupants.Delete(slIndex);
}

void RZSectorScript::CreateBoundaryLines(KWList<RZLine*>& lines)
{
    RZCreateEdgeLines(*this, lines, [this](const KWGeoPoint2D& a, const KWGeoPoint2D& b) {
        RZLineScript* pLine = new RZLineScript;
        pLine->Create(a, b, this);
        // The lines copy the flag as it is now; this function does not link them to later changes
        // of the zone's own flag.
        pLine->mbActive = mbActive;
        return static_cast<RZLine*>(pLine);
    });
}

void RZSectorScript::TransformIntoSectorApex(float fHeight)
{
    // Assigned, not combined, so the script and boundary-line bits set by the constructor are gone
    // afterwards.
    mType = RZSectorType::kApex;
    mfApexHeight = fHeight;
}

bool RZSectorScript::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZSectorScript"))
        return false;
    if (!RZSerializeElementList<uint32_t>(file, mlistOccupants, true, "RZsector"))
        return false;
    // Saving and loading must agree on this condition: variables written with scripts on would
    // stay unread in the stream if it were loaded with scripts off.
    if (gGlobalOptions.mbScripts && mbHasScript)
        return SerializeMemberVariable(file);
    return true;
}
