/*
 * Two kinds of sequence element that carry data for a command: one keeps a map from field number
 * to value, the other has fixed members for a hit. GetFieldValue is the hinge of the first, since
 * it decides from the field number alone which part of an RZproperty goes to the file. The setters
 * insert, the UpdateProperty pair alters what is there, and the getters answer zero or null for a
 * field that is absent. Both Serialize methods run the base class first and use one sequence of
 * calls for reading and writing, so the order of those calls is the save format.
 */
#include "RZSequenceElementGeneric.h"

#include <bit>
#include <cstring>

#include "KWError.h"
#include "KWFile.h"
#include "RZElement.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZSaveField.h"

namespace
{
using rz_save::Value;

// The least a property takes in a save: its field number and a reference.
constexpr uint32_t kulPropertyBytes = 4 + 2;
}  // namespace

// ---- Generic ---------------------------------------------------------------------

RZSequenceElementGeneric::FieldValue RZSequenceElementGeneric::GetFieldValue(RZfield field)
{
    // The kind chosen here fixes the layout of a saved property, so moving a field to another kind
    // makes existing saves read back wrongly.
    switch (field)
    {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        return FieldValue::kElement;
    case 5:
        return FieldValue::kPoint3D;
    case 13:
        return FieldValue::kPoint2D;
    case 28:
    case 29:
        return FieldValue::kLine;
    case 31:
    case 32:
        return FieldValue::kGate;
    case 36:
        return FieldValue::kPatch;
    // 8 and 18 lie below the limit of 38 and would pass as scalars if they were left to the
    // default.
    case 8:
    case 18:
        return FieldValue::kUnknown;
    default:
        // A field that is not listed is one plain word up to and including 38: 6 gives kScalar, 39
        // gives kUnknown.
        return field <= 38 ? FieldValue::kScalar : FieldValue::kUnknown;
    }
}

RZSequenceElementGeneric::RZSequenceElementGeneric(uint32_t ulStep, RZcommand command, RZElement* pOwner)
    : RZSequenceElement(ulStep, command, pOwner)
{
    mulKind = RZSequenceElementKind::kGeneric;
}

RZSequenceElementGeneric::RZSequenceElementGeneric()
{
    mulKind = RZSequenceElementKind::kGeneric;
}

RZSequenceElement* RZSequenceElementGeneric::CreateCopy()
{
    auto* pCopy = new RZSequenceElementGeneric(mulStep, mulCommand, mpOwner);
    pCopy->Copy(this);
    // The map is copied by value, so later changes to one element's properties do not show in the
    // other. The pointers inside still name the same elements, gates, patches and lines.
    pCopy->mmapProperties = mmapProperties;
    return pCopy;
}

void RZSequenceElementGeneric::SetWord(RZfield field, uint32_t ul)
{
    RZproperty value;
    // For an element field the number is dropped but the entry is still added, with a null
    // mpElement. That entry then blocks a later SetProperty on the same field, because emplace
    // leaves an existing key alone.
    if (GetFieldValue(field) != FieldValue::kElement)
        value.maulWords[0] = ul;
    mmapProperties.emplace(field, value);
}

void RZSequenceElementGeneric::SetProperty(RZfield field, bool b) { SetWord(field, b ? 1 : 0); }
void RZSequenceElementGeneric::SetProperty(RZfield field, uint8_t ub) { SetWord(field, ub); }
void RZSequenceElementGeneric::SetProperty(RZfield field, uint16_t uw) { SetWord(field, uw); }
void RZSequenceElementGeneric::SetProperty(RZfield field, uint32_t ul) { SetWord(field, ul); }
// Negative values wrap: -1 is stored as 0xFFFFFFFF, and GetPropertyAsInteger returns it in that
// form.
void RZSequenceElementGeneric::SetProperty(RZfield field, int32_t sl) { SetWord(field, static_cast<uint32_t>(sl)); }
// The bits are kept, not the rounded number: 1.0f is stored as 0x3F800000, so it must be read with
// GetPropertyAsFloat.
void RZSequenceElementGeneric::SetProperty(RZfield field, float f) { SetWord(field, std::bit_cast<uint32_t>(f)); }

void RZSequenceElementGeneric::SetProperty(RZfield field, RZElement* pElement)
{
    // The words stay zero here, so GetPropertyAsInteger on a field set this way returns 0.
    RZproperty value;
    value.mpElement = pElement;
    mmapProperties.emplace(field, value);
}

void RZSequenceElementGeneric::SetProperty(RZfield field, const KWGeoPoint2D& point)
{
    RZproperty value;
    value.maulWords[0] = std::bit_cast<uint32_t>(point.x);
    value.maulWords[1] = std::bit_cast<uint32_t>(point.y);
    mmapProperties.emplace(field, value);
}

void RZSequenceElementGeneric::SetProperty(RZfield field, const KWGeoPoint3D& point)
{
    RZproperty value;
    value.maulWords[0] = std::bit_cast<uint32_t>(point.x);
    value.maulWords[1] = std::bit_cast<uint32_t>(point.y);
    value.maulWords[2] = std::bit_cast<uint32_t>(point.z);
    mmapProperties.emplace(field, value);
}

void RZSequenceElementGeneric::SetProperty(RZfield field, RZDoor* pDoor)
{
    RZproperty value;
    // The door is held through its base class; GetPropertyAsDoor casts it back.
    value.mpGate = pDoor;
    mmapProperties.emplace(field, value);
}

void RZSequenceElementGeneric::SetProperty(RZfield field, RZPatch* pPatch)
{
    RZproperty value;
    value.mpPatch = pPatch;
    mmapProperties.emplace(field, value);
}

void RZSequenceElementGeneric::SetProperty(RZfield field, RZLine* pLine)
{
    RZproperty value;
    value.mpLine = pLine;
    mmapProperties.emplace(field, value);
}

void RZSequenceElementGeneric::UpdateProperty(RZfield field, uint32_t ul)
{
    auto it = mmapProperties.find(field);
    if (it != mmapProperties.end())
        it->second.maulWords[0] = ul;
}

void RZSequenceElementGeneric::UpdateProperty(RZfield field, bool b)
{
    // Replaces the low byte alone, the part GetPropertyAsBoolean looks at: 0x1234 set to true
    // becomes 0x1201.
    auto it = mmapProperties.find(field);
    if (it != mmapProperties.end())
        it->second.maulWords[0] = (it->second.maulWords[0] & ~0xFFu) | (b ? 1u : 0u);
}

const RZproperty* RZSequenceElementGeneric::Find(RZfield field) const
{
    // The returned pointer aims into the map. It survives the insertion of other fields, but not
    // the clearing of the map when a save is read.
    auto it = mmapProperties.find(field);
    return it != mmapProperties.end() ? &it->second : nullptr;
}

bool RZSequenceElementGeneric::GetPropertyAsBoolean(RZfield field) const
{
    const RZproperty* p = Find(field);
    // Higher bytes are ignored: 0x100 reads as false, 0x101 as true.
    return p != nullptr && (p->maulWords[0] & 0xFF) != 0;
}

uint32_t RZSequenceElementGeneric::GetPropertyAsInteger(RZfield field) const
{
    const RZproperty* p = Find(field);
    return p != nullptr ? p->maulWords[0] : 0;
}

float RZSequenceElementGeneric::GetPropertyAsFloat(RZfield field) const
{
    const RZproperty* p = Find(field);
    return p != nullptr ? std::bit_cast<float>(p->maulWords[0]) : 0.0f;
}

RZElement* RZSequenceElementGeneric::GetPropertyAsPointerToElement(RZfield field) const
{
    const RZproperty* p = Find(field);
    return p != nullptr ? p->mpElement : nullptr;
}

RZDoor* RZSequenceElementGeneric::GetPropertyAsDoor(RZfield field) const
{
    const RZproperty* p = Find(field);
    // A gate that is not a door gives null, the same answer as a missing field.
    return p != nullptr ? dynamic_cast<RZDoor*>(p->mpGate) : nullptr;
}

RZPatch* RZSequenceElementGeneric::GetPropertyAsPatch(RZfield field) const
{
    const RZproperty* p = Find(field);
    return p != nullptr ? p->mpPatch : nullptr;
}

RZLine* RZSequenceElementGeneric::GetPropertyAsLine(RZfield field) const
{
    const RZproperty* p = Find(field);
    return p != nullptr ? p->mpLine : nullptr;
}

KWGeoPoint2D RZSequenceElementGeneric::GetPropertyAs2DPoint(RZfield field) const
{
    const RZproperty* p = Find(field);
    return p != nullptr ? KWGeoPoint2D(std::bit_cast<float>(p->maulWords[0]), std::bit_cast<float>(p->maulWords[1])) : KWGeoPoint2D(0.0f, 0.0f);
}

KWGeoPoint3D RZSequenceElementGeneric::GetPropertyAs3DPoint(RZfield field) const
{
    const RZproperty* p = Find(field);
    if (p == nullptr)
        return KWGeoPoint3D(0.0f, 0.0f, 0.0f);
    return KWGeoPoint3D(std::bit_cast<float>(p->maulWords[0]), std::bit_cast<float>(p->maulWords[1]), std::bit_cast<float>(p->maulWords[2]));
}

bool RZSequenceElementGeneric::Serialize(KWFile& file, bool bLinked)
{
    if (!RZSequenceElement::Serialize(file, bLinked))
        return false;
    uint32_t ulCount = static_cast<uint32_t>(mmapProperties.size());
    if (!Value(file, ulCount))
        return false;
    if (file.IsReading())
    {
        mmapProperties.clear();
        // Dividing the bytes left avoids the overflow that multiplying the count could cause. With
        // 60 bytes left a count of 10 passes and 11 is refused before the loop starts.
        if (ulCount > (file.GetSize() - file.GetPosition()) / kulPropertyBytes)
            return rz_save::Refuse("more properties than the file holds");
    }
    // Used when writing, where it walks the fields in ascending order. When reading, the map has
    // just been cleared and the iterator is not touched.
    auto it = mmapProperties.begin();
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        RZfield field = 0;
        RZproperty value;
        if (file.IsWriting())
        {
            field = it->first;
            // Works on a copy, so zeroing the unused words further down leaves the live property
            // as it was.
            value = it->second;
            ++it;
        }
        if (!Value(file, field))
            return false;
        // Stays true for an unknown field: its number goes through the file with no value after
        // it, both ways, and the loop carries on.
        bool bDone = true;
        switch (GetFieldValue(field))
        {
        case FieldValue::kUnknown:
            KWError(false, __FILE__, __LINE__,
                    "KATASTROPHE : Unknown SequenceElementGeneric field (%d) ! Inform immediatly Tovel !",
                    static_cast<int32_t>(field));
            break;
        case FieldValue::kElement:
            bDone = RZSerializeElementPointer(file, value.mpElement);
            break;
        case FieldValue::kLine:
            bDone = RZFastFindGrid::SerializeLinePointer(file, value.mpLine);
            break;
        case FieldValue::kGate:
            bDone = RZFastFindGrid::SerializeGatePointer(file, &value.mpGate);
            break;
        case FieldValue::kPatch:
            bDone = RZFastFindGrid::SerializePatchPointer(file, value.mpPatch);
            break;
        case FieldValue::kScalar:
        case FieldValue::kPoint2D:
        case FieldValue::kPoint3D:
        {
            // The words a value does not use are written as zeros.
            const FieldValue kind = GetFieldValue(field);
            if (file.IsWriting())
            {
                if (kind != FieldValue::kPoint3D)
                    value.maulWords[2] = 0;
                if (kind == FieldValue::kScalar)
                    value.maulWords[1] = 0;
            }
            // Three words go through for a scalar as well, so these three kinds take the same room
            // in the file.
            bDone = Value(file, value.maulWords[0]) && Value(file, value.maulWords[1]) &&
                    Value(file, value.maulWords[2]);
            break;
        }
        }
        if (!bDone)
            return false;
        // If a save names a field twice, the first value is kept.
        if (file.IsReading())
            mmapProperties.emplace(field, value);
    }
    return true;
}

// ---- Damage ----------------------------------------------------------------------

RZSequenceElementDamage::RZSequenceElementDamage(uint32_t ulStep, RZcommand command, RZElement* pOwner,
                                                 RZElement* pAttacker, RZElement* pWeapon, uint32_t ulDamage,
                                                 uint32_t ulStun, float fFactor)
    : RZSequenceElement(ulStep, command, pOwner),
      mpAttacker(pAttacker),
      mpWeapon(pWeapon),
      mulDamage(ulDamage),
      mulStun(ulStun),
      mfFactor(fFactor)
{
    mulKind = RZSequenceElementKind::kDamage;
}

RZSequenceElementDamage::RZSequenceElementDamage()
{
    mulKind = RZSequenceElementKind::kDamage;
}

RZSequenceElement* RZSequenceElementDamage::CreateCopy()
{
    // The constructor takes the members of the hit, and Copy then brings over the base class's
    // part.
    auto* pCopy =
        new RZSequenceElementDamage(mulStep, mulCommand, mpOwner, mpAttacker, mpWeapon, mulDamage, mulStun, mfFactor);
    pCopy->Copy(this);
    return pCopy;
}

bool RZSequenceElementDamage::Serialize(KWFile& file, bool bLinked)
{
    // Stun comes before damage here, the reverse of the constructor's order. Swapping them would
    // exchange the two numbers in existing saves.
    if (!RZSequenceElement::Serialize(file, bLinked) || !Value(file, mulStun) || !Value(file, mulDamage) ||
        !Value(file, mfFactor) || !RZSerializeElementPointer(file, mpAttacker) ||
        !RZSerializeElementPointer(file, mpWeapon))
        return false;
    if (file.IsReading())
    {
        const bool bAttackerFits = mpAttacker == nullptr || mpAttacker->IsActor();
        // Both low bits of the type word must be set: 3 and 7 pass, 1 and 2 do not. A null weapon
        // or attacker is accepted.
        const bool bWeaponFits = mpWeapon == nullptr || (mpWeapon->GetType() & 3) == 3;
        if (!bAttackerFits || !bWeaponFits)
        {
            // Both pointers are dropped even if just one is wrong. The checks were stored
            // beforehand, so the message can still tell which failed; the attacker is named first.
            mpAttacker = nullptr;
            mpWeapon = nullptr;
            return rz_save::Refuse(!bAttackerFits ? "an attacker that is no human" : "a weapon that is no object");
        }
    }
    return true;
}
