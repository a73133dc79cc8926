// The element that carries its parameters by field (the object to give, the
// script message and its arguments, the door to open ...), and the
// fixed-layout element of a hit.
#pragma once

#include <cstdint>
#include <map>

#include "KWGeo3D.h"
#include "KWGeoPoint2D.h"
#include "RZSequenceElement.h"

class RZDoor;
class RZGate;
class RZLine;
class RZPatch;

using RZfield = uint32_t;

// A property's value: the saved form's three words, and for the fields that
// name something a real pointer (a word could not hold one on a 64-bit host).
struct RZproperty
{
    uint32_t maulWords[3] = {0, 0, 0};
    RZElement* mpElement = nullptr;
    RZGate* mpGate = nullptr;
    RZPatch* mpPatch = nullptr;
    RZLine* mpLine = nullptr;
};

class RZSequenceElementGeneric : public RZSequenceElement
{
public:
    // What a field holds, which is also how it is saved.
    enum class FieldValue : uint8_t
    {
        kUnknown,
        kElement,
        kScalar,
        kPoint2D,
        kPoint3D,
        kLine,
        kGate,
        kPatch,
    };
    static FieldValue GetFieldValue(RZfield field);

    RZSequenceElementGeneric(uint32_t ulStep, RZcommand command, RZElement* pOwner);
    RZSequenceElementGeneric();

    RZSequenceElement* CreateCopy() override;
    bool Serialize(KWFile& file, bool bLinked) override;

    // A field is set once: setting it again keeps the first value.
    void SetProperty(RZfield field, bool b);
    void SetProperty(RZfield field, uint8_t ub);
    void SetProperty(RZfield field, uint16_t uw);
    void SetProperty(RZfield field, uint32_t ul);
    void SetProperty(RZfield field, int32_t sl);
    void SetProperty(RZfield field, float f);
    void SetProperty(RZfield field, RZElement* pElement);
    void SetProperty(RZfield field, const KWGeoPoint2D& point);
    void SetProperty(RZfield field, const KWGeoPoint3D& point);
    void SetProperty(RZfield field, RZDoor* pDoor);
    void SetProperty(RZfield field, RZPatch* pPatch);
    void SetProperty(RZfield field, RZLine* pLine);
    // Change only a field that is present.
    void UpdateProperty(RZfield field, uint32_t ul);
    void UpdateProperty(RZfield field, bool b);

    bool GetPropertyAsBoolean(RZfield field) const;
    uint32_t GetPropertyAsInteger(RZfield field) const;
    RZanimation GetPropertyAsAnimation(RZfield field) const { return GetPropertyAsInteger(field); }
    float GetPropertyAsFloat(RZfield field) const;
    RZElement* GetPropertyAsPointerToElement(RZfield field) const;
    RZDoor* GetPropertyAsDoor(RZfield field) const;
    RZPatch* GetPropertyAsPatch(RZfield field) const;
    RZLine* GetPropertyAsLine(RZfield field) const;
    KWGeoPoint2D GetPropertyAs2DPoint(RZfield field) const;
    KWGeoPoint3D GetPropertyAs3DPoint(RZfield field) const;

    std::map<RZfield, RZproperty> mmapProperties;

private:
    // The integer setters: an integer given for an element field (the drag
    // acceptance passes 0) names no element.
    void SetWord(RZfield field, uint32_t ul);
    const RZproperty* Find(RZfield field) const;
};

class RZSequenceElementDamage : public RZSequenceElement
{
public:
    // The attacker is a human and the weapon an object; the loader checks
    // their kinds by type word.
    RZSequenceElementDamage(uint32_t ulStep, RZcommand command, RZElement* pOwner, RZElement* pAttacker,
                            RZElement* pWeapon, uint32_t ulDamage, uint32_t ulStun, float fFactor);
    RZSequenceElementDamage();

    RZSequenceElement* CreateCopy() override;
    bool Serialize(KWFile& file, bool bLinked) override;

    RZElement* mpAttacker = nullptr;
    RZElement* mpWeapon = nullptr;
    uint32_t mulDamage = 0;
    uint32_t mulStun = 0;
    float mfFactor = 0.0f;
};
