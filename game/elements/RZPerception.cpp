#include "RZPerception.h"

namespace RZPerception
{
uint16_t ProducedNoiseRadius(uint32_t ulActionState, uint32_t ulPosture, uint32_t ulMaterial, bool bNPC)
{
    uint32_t ulRadius = 0;
    if (ulActionState == 2)
        ulRadius = ulPosture == 2 ? 10 : 50;
    else if (ulActionState == 3)
        ulRadius = 150;
    if (ulRadius == 0)
        return 0;
    // How loud a step is on each ground material; 0 and unknown ones leave it.
    static constexpr float kafMaterial[8] = {1.0f, 1.5f, 1.0f, 0.5f, 2.0f, 5.0f, 2.0f, 1.0f};
    if (ulMaterial >= 1 && ulMaterial <= 7)
        ulRadius = static_cast<uint32_t>(static_cast<float>(ulRadius) * kafMaterial[ulMaterial]);
    if (bNPC)
        ulRadius *= 3;
    return static_cast<uint16_t>(ulRadius);
}
}  // namespace RZPerception
