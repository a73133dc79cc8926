// The civilian's own part of its brain's save section, after the base
// brain's. The hostage byte came with save version 8.
#include "RZArtificialBonhomie.h"

#include "KWFile.h"
#include "RZLevelSerialize.h"
#include "Toolbox.h"

namespace
{
constexpr const char* kpszSource = "RZartificialbonhomie";

bool Field(KWFile& file, uint16_t& uw) { return RZSerializeField(file, uw, kpszSource); }

bool Field(KWFile& file, bool& b)
{
    uint8_t ub = b ? 1 : 0;
    if (!RZSerializeField(file, ub, kpszSource))
        return false;
    b = ub != 0;
    return true;
}
}  // namespace

bool RZArtificialBonhomie::SerializeExactlyThisAI(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZArtificialBonhomie"))
        return false;
    if (file.GetVersion() > 7 && !Field(file, mbHostage))
        return false;
    return Field(file, muwPanicMark) && Field(file, muwCivilianValue) && Field(file, mbStartFlag) &&
           SerializePointerToElement(&mpCivilianRef, file) && Field(file, mbMayGoAway);
}
