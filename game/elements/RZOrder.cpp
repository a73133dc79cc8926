/*
 * Creates, copies and streams orders, whose ids come from the shared counter mulNextID. Loading
 * replaces the id the constructor drew with the saved one, so the counter has to be restored
 * through SerializeStaticStuff as well, or new orders could repeat loaded ids.
 */
#include "RZOrder.h"

#include "KWError.h"
#include "KWFile.h"
#include "RZElement.h"
#include "RZSequenceElement.h"
#include "RZSaveField.h"
#include "RZSequenceManager.h"
#include "Toolbox.h"

uint32_t RZOrder::mulNextID = 0;
RZSequenceManager* RZSequenceManager::mpInstance = nullptr;

using rz_save::Value;

RZOrder::RZOrder() : mulID(mulNextID++) {}

RZOrder::RZOrder(const RZOrder& other)
    : mulAnimation(other.mulAnimation),
      mPoint(other.mPoint),
      mulParameterA(other.mulParameterA),
      mulParameterB(other.mulParameterB),
      mpElement(other.mpElement),
      mbActionDone(other.mbActionDone),
      mulID(mulNextID++),
      mpSequenceElement(other.mpSequenceElement)
{
}

// Defined here because the conversion to the base pointer needs the complete RZElement type.
RZSpriteElement* RZOrder::GetElement() const { return mpElement; }

RZSpriteSequenceElement* RZOrder::GetSequenceElement() const { return mpSequenceElement; }

bool RZOrder::Serialize(KWFile& file, RZSequenceElement* pOwner)
{
    if (!Toolbox::ValidateStream(file, "RZOrder"))
        return false;
    if (file.IsReading() && RZSequenceManager::mpInstance != nullptr)
        RZSequenceManager::mpInstance->RegisterLoadedOrder(this);
    uint8_t ubActionDone = mbActionDone ? 1 : 0;
    // Parameter B comes before A in the stream, and swapping them would misread existing saves.
    if (!Value(file, mulAnimation) || !Value(file, mulParameterB) || !Value(file, mulParameterA) ||
        !Value(file, ubActionDone))
        return false;
    mbActionDone = ubActionDone != 0;
    if (!Value(file, mulID) || !mPoint.Serialize(file) || !RZSerializeElementPointer(file, mpElement))
        return false;
    // The owner is not in the stream; the caller supplies it.
    mpSequenceElement = pOwner;
    return true;
}

bool RZOrder::SerializeStaticStuff(KWFile& file)
{
    return Toolbox::ValidateStream(file, "RZOrder::SerializeStaticStuff") && Value(file, mulNextID);
}
