// The saved sections of the element base, orders and the message bus: the
// first byte chooses the section (and the element's format version), the
// rest is the stream. References resolve by creation id among a few
// elements of a small world; any other id is a damaged save.
#include "FuzzSupport.h"
#include "TwInertElement.h"
#include "RZElement.h"
#include "RZLevelEngine.h"
#include "RZMessenger.h"
#include "RZOrder.h"
#include "RZSequenceManager.h"

#include <memory>
#include <vector>

namespace
{
class Element : public tw_test::InertElement<RZElement>
{
public:
    Element() : InertElement(RZElementType::kObject, false) {}
};

class World : public tw_test::IdWorld
{
public:
    World()
    {
        for (int i = 0; i < 8; ++i)
            mvecElements.push_back(std::make_unique<Element>());
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static World world;
    tw_fuzz::RunOnChosenStream(pData, size, [&](uint8_t ubOp, KWFile& file) {
        switch (ubOp % 5)
        {
        case 0:
        {
            file.SetVersion((ubOp & 0x80) != 0 ? 14 : 18);
            gulCreationCounter = 7;
            Element element;
            element.Serialize(file);
            break;
        }
        case 1:
        {
            RZSequenceManager manager;
            RZOrder order;
            order.Serialize(file, nullptr);
            break;
        }
        case 2: RZOrder::SerializeStaticStuff(file); break;
        case 3: RZMessenger::GetInstance()->Serialize(file); break;
        default: RZMessenger::GetInstance()->SerializeLockUser(file); break;
        }
    });
    return 0;
}
