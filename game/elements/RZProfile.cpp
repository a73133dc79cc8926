#include "RZProfile.h"

#include "KWFile.h"
#include "RZSaveField.h"

RZElementsProfileManager* RZElementsProfileManager::mpManager = nullptr;
RZElementsProfileManager RZElementsProfileManager::mNone;

namespace
{
constexpr int32_t kslNone = -1;
}  // namespace

// The empty shell has no tables: it writes none and reads none, and refuses
// any index, which no table of it holds.
bool RZElementsProfileManager::SerializeProfilePointer(KWFile& file, const RZProfileObject*& pProfile) const
{
    int32_t slIndex = kslNone;
    if (!rz_save::Value(file, slIndex))
        return false;
    if (file.IsWriting())
        return true;
    pProfile = nullptr;
    if (slIndex == kslNone)
        return true;
    return rz_save::Refuse("an object profile index beyond the table");
}

bool RZElementsProfileManager::SerializeProfilePointer(KWFile& file, const RZProfileHuman*& pProfile) const
{
    int32_t slKind = kslNone;
    int32_t slIndex = kslNone;
    if (!rz_save::Value(file, slKind) || !rz_save::Value(file, slIndex))
        return false;
    if (file.IsWriting())
        return true;
    pProfile = nullptr;
    if (slKind != 1 && slKind != 2)
        return true;
    return rz_save::Refuse("a human profile index beyond the table");
}
