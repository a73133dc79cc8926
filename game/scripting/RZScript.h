// The game's script interface: the state every native works on (one set
// per process, valid for the running mission), the registry of the
// elements scripts may name, the translations between script indices and
// handles, and the argument checks the natives share.
//
// Script words hold handles of VMCore::mHandleRegistry, never addresses.
// Elements have theirs for their whole life; any other object gets one,
// with its kind, the first time a translation hands it to a script.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "KWArray.h"
#include "KWList.h"
#include "RZElement.h"
#include "RZEngine.h"
#include "RZLocation.h"

class RZElementActorNPC;
class RZObjectScript;
class RZPointScript;
class RZSequence;

class RZScript
{
public:
    // Handle kinds of the objects scripts name.
    enum : uint32_t
    {
        kHandleElement = RZElement::kulHandleKind,
        kHandleLocation = 2,  // the RZObjectScript part of a script point, line or zone
        kHandleDoor = 3,
        kHandlePatch = 4,
        kHandleSoundSource = 5,
        kHandleBuilding = 6,
        kHandleWay = 7,  // one path of the mission's hiking guide
        kHandleLightZone = 8,
    };
    // A saved game's script index beyond this is taken for corrupt data.
    static constexpr uint32_t kulMaxScriptIndex = 0xFFFF;

    // Ends a recording a script left open: what it recorded is freed, never launched.
    RZScript();
    virtual ~RZScript() = default;
    RZScript(const RZScript&) = delete;
    RZScript& operator=(const RZScript&) = delete;

    // ---- Registry ------------------------------------------------------------
    static bool AddElement(RZElement* pElement);
    static void RemoveElement(RZElement* pElement);
    // Puts a loaded element back at its saved index; false (nothing
    // changed) for an index past kulMaxScriptIndex.
    static bool UpdateElement(RZElement* pElement, uint32_t ulIndex);
    // The registered element a handle names; null for 0, unknown, stale,
    // wrong-kind and unregistered handles.
    static RZElement* GetElement(uint32_t ulHandle);
    static uint32_t GetHandle(const RZElement* pElement);
    // The element's first script index, all ones when it has none.
    static uint32_t GetElementIndex(const RZElement* pElement);
    // The script point, line or zone of a location handle.
    static RZObjectScript* GetLocation(uint32_t ulHandle);
    // Keeps a script point made at run time until the mission ends; its handle.
    static uint32_t StoreLocation(RZPointScript* pPoint);
    static void ResetRecording();
    // Empties every static list at the end of a mission.
    static void ClearStatics();

    // ---- Translations ------------------------------------------------------------
    static uint32_t GetActorScript(int32_t slIndex);
    static uint32_t GetDoorScript(int32_t slIndex);
    static uint32_t GetPatchScript(int32_t slIndex);
    static uint32_t GetLocationScript(int32_t slIndex);
    static uint32_t GetSoundSourceScript(int32_t slIndex);
    static uint32_t GetBuildingScript(int32_t slIndex);
    static uint32_t GetWayScript(int32_t slIndex);
    static uint32_t GetLightZone2Script(int32_t slIndex);
    static int32_t GetActorIndex(uint32_t ulHandle);
    static int32_t GetDoorIndex(uint32_t ulHandle);
    static int32_t GetPatchIndex(uint32_t ulHandle);
    static int32_t GetLocationIndex(uint32_t ulHandle);
    static int32_t GetSoundSourceIndex(uint32_t ulHandle);
    static int32_t GetBuildingIndex(uint32_t ulHandle);
    static int32_t GetWayIndex(uint32_t ulHandle);
    static int32_t GetLightZone2Index(uint32_t ulHandle);

    // ---- Checks ------------------------------------------------------------------
    static bool ActorExists(uint32_t ulHandle);
    static bool CheckActorNPC(uint32_t ulHandle, const char* pszMethod);
    static bool CheckInt(int32_t slValue, int32_t slLow, int32_t slHigh, const char* pszMethod);

    // ---- State ---------------------------------------------------------------------
    static inline RZEngine*& mpEngine = RZEngine::mpEngine;
    static void* pScriptThis;
    static RZSequence* mpSequence;  // owned until launched
    static uint32_t mulSequenceLevel;
    static uint32_t mulNumberOf;
    // Change only through AddElement, RemoveElement, UpdateElement and
    // ClearStatics, which keep the count of entries per element beside it.
    static KWArray<RZElement*> marrayElementsScript;
    static KWList<RZPointScript*> mlistLocationStorage;  // owned
    static KWList<RZElement*> mlistMovingActors;
    static KWList<RZLocation> mlistMotionTargets;
    static KWArray<std::string> marrayString;
    static KWListUnique<RZElementActorNPC*> mlistRecentlySeenSoldiers;
    // What GetSoundSourceScript found last; it answers while the sound is off.
    static uint32_t mulLastSoundSource;

private:
    static void Count(RZElement* pElement, int32_t slDelta);
    // Registry entries per element, by its registered address, so that a
    // handle is checked without a search.
    static std::unordered_map<const void*, std::pair<RZElement*, uint32_t>> mmapRegistered;
};
