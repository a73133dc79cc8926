// An element with nothing of its own to draw, click or load: the operations
// every concrete element must give, doing nothing. Tests, benchmarks and fuzz
// targets derive their stand-ins from it.
#pragma once

#include <memory>
#include <vector>

#include "KWError.h"
#include "KWFile.h"
#include "RZElement.h"
#include "RZLevelEngine.h"

namespace tw_test
{
template <class Base>
class InertElement : public Base
{
public:
    using Base::Base;
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    bool IsFocusable(RZfocus, const KWGeoPoint2D&, RZElementActorPC*) const override { return false; }
    void MouseFocus(RZfocus, RZElementActorPC*) override {}
    bool MouseClicked(RZfocus, const KWGeoPoint2D&, uint16_t, RZElementActorPC*) override { return false; }
    bool Hourglass() override { return true; }
    void InitializeFromProtoStream(KWFile&) override {}
};

// An element reference as the world saves it, its u32 creation id (all ones
// for none), read back among the known elements; an unknown id is reported
// and refused, as a damaged save is.
template <class Known>
bool SerializeByCreationId(KWFile& file, RZLevelElement*& pElement, const std::vector<Known*>& known)
{
    uint32_t ulId = 0xFFFFFFFF;
    if (file.IsWriting())
        if (const RZElement* p = dynamic_cast<const RZElement*>(pElement))
            ulId = p->mulCreationID;
    if (!file.SerializeValue(ulId))
    {
        KWError(false, __FILE__, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
        return false;
    }
    if (file.IsWriting())
        return true;
    pElement = nullptr;
    if (ulId == 0xFFFFFFFF)
        return true;
    for (Known* p : known)
        if (const RZElement* pe = dynamic_cast<const RZElement*>(p); pe != nullptr && pe->mulCreationID == ulId)
        {
            pElement = p;
            return true;
        }
    KWError(false, __FILE__, __LINE__, "Serialize failed reason is unknown creation id %u", ulId);
    return false;
}

// A world of a few elements for the fuzz targets: references are read as
// creation ids and resolve among them; any other id is a damaged save. It
// writes every reference as none.
class IdWorld : public RZLevelEngine
{
public:
    IdWorld() { mpEngine = this; }
    bool SerializeElementPointer(KWFile& file, RZLevelElement*& pElement) override
    {
        uint32_t ulId = 0xFFFFFFFF;
        if (!file.SerializeValue(ulId))
            return false;
        if (file.IsWriting())
            return true;
        pElement = nullptr;
        if (ulId == 0xFFFFFFFF)
            return true;
        for (const auto& p : mvecElements)
            if (p->mulCreationID == ulId)
            {
                pElement = p.get();
                return true;
            }
        return false;
    }
    std::vector<std::unique_ptr<RZElement>> mvecElements;
};
}  // namespace tw_test
