// Orders and sequence elements as the perform operations see them, held by
// the motion tests.
#pragma once

#include "RZSpriteOrder.h"
#include "RZSpriteSequenceElement.h"

#include <bit>
#include <memory>
#include <vector>

namespace sprite_test
{
// An order with plain public fields that a test can set directly. The element and sequence element
// pointers are only borrowed.
class FakeOrder : public RZSpriteOrder
{
public:
    // The step is stored as the bit pattern of the float, not as a converted number: 1.0f becomes
    // 0x3F800000. Whoever reads parameter A has to cast the bits back.
    FakeOrder(uint32_t ulAnimation, KWGeoPoint2D point, float fStep = 0.0f, uint32_t ulOffset = 0)
        : mulAnimation(ulAnimation), mPoint(point), mulParameterA(std::bit_cast<uint32_t>(fStep)),
          mulParameterB(ulOffset), mulID(gulNextID++)
    {
    }
    // Written out because a copy needs an id of its own; the default copy would repeat the
    // original's. The pointers are shared with the original.
    FakeOrder(const FakeOrder& other)
        : mulAnimation(other.mulAnimation), mPoint(other.mPoint), mulParameterA(other.mulParameterA),
          mulParameterB(other.mulParameterB), mpElement(other.mpElement), mulID(gulNextID++),
          mpSequenceElement(other.mpSequenceElement)
    {
    }
    uint32_t GetAnimation() const override { return mulAnimation; }
    void SetAnimation(uint32_t ul) override { mulAnimation = ul; }
    KWGeoPoint2D GetPoint() const override { return mPoint; }
    uint32_t GetParameterA() const override { return mulParameterA; }
    uint32_t GetParameterB() const override { return mulParameterB; }
    RZSpriteElement* GetElement() const override { return mpElement; }
    uint32_t GetID() const override { return mulID; }
    RZSpriteSequenceElement* GetSequenceElement() const override { return mpSequenceElement; }
    // The caller owns the copy until it hands it on, for example to InsertOrder.
    RZSpriteOrder* CreateCopy() const override { return new FakeOrder(*this); }

    uint32_t mulAnimation;
    KWGeoPoint2D mPoint;
    uint32_t mulParameterA;
    uint32_t mulParameterB;
    RZSpriteElement* mpElement = nullptr;
    uint32_t mulID;
    RZSpriteSequenceElement* mpSequenceElement = nullptr;

    // One counter for the whole program, so ids depend on which orders were made before. Compare
    // ids with each other, not with fixed numbers.
    static inline uint32_t gulNextID = 1000;
};

// Owns its orders; entry 0 is the one being played.
class FakeSequenceElement : public RZSpriteSequenceElement
{
public:
    explicit FakeSequenceElement(uint32_t ulKind = kulMovementKind, uint32_t ulFlags = 0,
                                 RZSpriteElement* pOwner = nullptr)
        : mulKind(ulKind), mulFlags(ulFlags), mpOwner(pOwner)
    {
    }
    // The returned pointer stays valid when the vector grows, since each order has its own
    // allocation. It dies with the order.
    FakeOrder* Add(uint32_t ulAnimation, KWGeoPoint2D point, float fStep = 0.0f)
    {
        morders.push_back(std::make_unique<FakeOrder>(ulAnimation, point, fStep));
        morders.back()->mpSequenceElement = this;
        return morders.back().get();
    }
    uint32_t GetKind() const override { return mulKind; }
    uint32_t GetMovementFlags() const override { return mulFlags; }
    RZSpriteElement* GetOwner() const override { return mpOwner; }
    uint32_t GetOrderCount() const override { return static_cast<uint32_t>(morders.size()); }
    RZSpriteOrder* GetOrder(uint32_t ul) const override { return ul < morders.size() ? morders[ul].get() : nullptr; }
    void InsertOrder(RZSpriteOrder* pOrder, uint32_t ulIndex) override
    {
        // Takes ownership. The order must really be a FakeOrder, as the cast is unchecked, and
        // ulIndex may be at most the current count.
        morders.insert(morders.begin() + ulIndex, std::unique_ptr<FakeOrder>(static_cast<FakeOrder*>(pOrder)));
    }
    // An empty list must stay empty: resizing it to 1 would add a null order.
    void DeleteOrdersAfterFirst() override { morders.resize(morders.empty() ? 0 : 1); }
    // Gives tests the fields of the fake; unlike GetOrder it does not check the index.
    FakeOrder* At(size_t i) const { return morders[i].get(); }

    uint32_t mulKind;
    uint32_t mulFlags;
    RZSpriteElement* mpOwner;
    std::vector<std::unique_ptr<FakeOrder>> morders;
};
}  // namespace sprite_test
