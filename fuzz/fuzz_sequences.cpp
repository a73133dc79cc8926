// The saved sections of sequence elements, sequences and the sequence
// manager: the first byte chooses the section, the rest is the stream.
// References resolve by creation id among a few elements of a small world
// (7 and 9 objects, 8 an actor that takes every command); there is no
// level, so any line, gate or patch index names nothing. A manager that
// loads is relinked and run for a few ticks, cleaned up and saved again.
#include "FuzzSupport.h"
#include "TwInertElement.h"
#include "RZElementActor.h"
#include "RZLevelEngine.h"
#include "RZSequence.h"
#include "RZSequenceElement.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"

#include <memory>
#include <vector>

namespace
{
template <typename Base>
class Element : public tw_test::InertElement<Base>
{
public:
    explicit Element(uint32_t ulType) : tw_test::InertElement<Base>(ulType, false) {}
    bool Instruct(RZSequenceElement* pElement) override
    {
        pElement->SetState(RZSequenceState::kRunning, 0);
        return true;
    }
};

class World : public tw_test::IdWorld
{
public:
    World()
    {
        gulCreationCounter = 7;
        mvecElements.push_back(std::make_unique<Element<RZElement>>(RZElementType::kObject));
        mvecElements.push_back(std::make_unique<Element<RZElementActor>>(RZElementType::kCivilian));
        mvecElements.push_back(std::make_unique<Element<RZElement>>(RZElementType::kObject));
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static World world;
    tw_fuzz::RunOnChosenStream(pData, size, [&](uint8_t ubOp, KWFile& file) {
        RZSequenceManager manager;
        switch (ubOp % 4)
        {
        case 0:
        {
            // One element of the kind in the next bits, linked or not.
            std::unique_ptr<RZSequenceElement> pElement;
            switch ((ubOp >> 2) & 7)
            {
            case 0: pElement = std::make_unique<RZSequenceElement>(); break;
            case 1: pElement = std::make_unique<RZSequenceElementDamage>(); break;
            case 2: pElement = std::make_unique<RZSequenceElementGeneric>(); break;
            case 3: pElement = std::make_unique<RZSequenceElementInteraction>(); break;
            default: pElement = std::make_unique<RZSequenceElementMovement>(); break;
            }
            pElement->Serialize(file, (ubOp & 0x80) != 0);
            break;
        }
        case 1:
        {
            RZSequence sequence;
            sequence.Serialize(file, false);
            break;
        }
        case 2:
            RZSequenceElement::SerializeStaticStuff(file);
            break;
        default:
            if (!manager.Serialize(file))
                break;
            manager.SetAllPreSerializedPointers();
            for (int i = 0; i < 3; ++i)
            {
                manager.Hourglass();
                manager.FridayEveningCleanUp();
            }
            KWFile out;
            if (out.Open("out.bin", KWFile::kModeWrite) == 0)
                manager.Serialize(out);
            break;
        }
    });
    return 0;
}
