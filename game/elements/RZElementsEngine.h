// Port: what the elements ask of the world engine (RZEngine) beyond what
// the level and sprite ports already answer (tick, player characters,
// shadow colour, element references). The world engine installs itself in
// mpEngine; until then there is no world: every character is selectable,
// none is selected and the world's commands do nothing.
#pragma once

#include <cstdint>

#include "KWGeoPoint2D.h"

class RZElementActor;
class RZElementActorPC;
class RZSequenceElement;

class RZElementsEngine
{
public:
    virtual ~RZElementsEngine() = default;
    virtual bool IsSelectable(RZElementActorPC* /*pPC*/) { return true; }
    virtual bool IsSelected(RZElementActorPC* /*pPC*/) { return false; }
    // Carries out a command of the world itself (an element without owner).
    virtual void PerformExecuteCommand(RZSequenceElement* /*pElement*/) {}
    // Drops the requests of the actor whose search found no path.
    virtual void RemoveFailedPathRequest(RZElementActor* /*pActor*/) {}
    // Ors bits into the teleport flag word (0x1: an actor was teleported).
    virtual void SetTeleportFlags(uint32_t /*ulBits*/) {}
    // Centres the view on a map point.
    virtual void CenterOn(const KWGeoPoint2D& /*point*/) {}

    static bool Exists() { return mpEngine != nullptr; }
    static RZElementsEngine& Get() { return mpEngine != nullptr ? *mpEngine : mNone; }
    static RZElementsEngine* mpEngine;

private:
    static RZElementsEngine mNone;
};

// Port: what the elements ask of the drag manager (RZDragManager). It
// installs itself when it is made; until then no drag is in progress.
class RZElementsDragManager
{
public:
    virtual ~RZElementsDragManager() = default;
    // Either of its two drag references is set.
    virtual bool IsDragInProgress() const { return false; }

    static RZElementsDragManager& GetInstance() { return mpDragManager != nullptr ? *mpDragManager : mNone; }
    static RZElementsDragManager* mpDragManager;

private:
    static RZElementsDragManager mNone;
};
