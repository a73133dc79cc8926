// The tables of the sound cache: the effect and menu banks ("FXBK") and
// the speech groups of the actors' expression descriptions.
#include <string>

#include "CResDescManagers.h"
#include "KWError.h"
#include "KWFile.h"
#include "KWResourceManager.h"
#include "RZGlobalOptions.h"
#include "RZSoundCache.h"
#include "RZSoundLocalizedResources.h"

namespace
{
const char* const kSource = "RZsoundbanks";
const char* const kInvalidBank = "Invalid FX ID bank file";
const char* const kInvalidMenuBank = "Invalid menu sound bank file !";

constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
// The unused words of a variant and its name length.
constexpr uint32_t kVariantMinimumBytes = 12;
// The effect bank counts its items, and its ids, in 16 bits.
constexpr uint32_t kLargestFXValue = 0xFFFF;

// Reads one bank field by field. Every field is checked against the bytes
// left first: a bank cut short or counting past its end is damaged, and a
// damaged bank ends the program with the bank's own message.
class BankReader
{
public:
    BankReader(KWFile& file, const char* pszDamaged) : mFile(file), mpszDamaged(pszDamaged) {}

    void Need(uint64_t ullBytes)
    {
        const uint32_t ulLeft = mFile.GetSize() > mFile.GetPosition() ? mFile.GetSize() - mFile.GetPosition() : 0;
        if (ullBytes > ulLeft)
            Damaged();
    }

    template <typename T>
    T Read()
    {
        Need(sizeof(T));
        T value{};
        if (!mFile.SerializeValue(value))
            Damaged();
        return value;
    }

    // A 16-bit length, then the bytes. A name of at least five characters
    // whose fourth character from the end is not a dot gains ".Ogg".
    std::string ReadName()
    {
        const uint16_t uwLength = Read<uint16_t>();
        Need(uwLength);
        std::string strName(uwLength, '\0');
        if (uwLength > 0 && mFile.Serialize(strName.data(), uwLength) != 0)
            Damaged();
        if (uwLength >= 5 && strName[uwLength - 4] != '.')
            strName += ".Ogg";
        return strName;
    }

    void SkipVariantHeader()
    {
        Read<uint32_t>();
        Read<uint32_t>();
        Read<uint16_t>();
    }

    // The magic and the item count; a wrong magic has the same message in
    // both banks.
    uint32_t ReadHeader()
    {
        char acMagic[4] = {};
        if (mFile.Serialize(acMagic, 4) != 0 || std::string(acMagic, 4) != "FXBK")
            KWError(true, kSource, __LINE__, "%s", kInvalidBank);
        Read<uint32_t>();
        Read<uint32_t>();
        return Read<uint32_t>();
    }

    [[noreturn]] void Damaged()
    {
        KWError(true, kSource, __LINE__, "%s", mpszDamaged);
        __builtin_unreachable();
    }

private:
    KWFile& mFile;
    const char* mpszDamaged;
};
}  // namespace

void RZSoundCache::InitializeFXCache()
{
    KWFile file;
    if (file.Open(gGlobalOptions.mstrSoundsFolder + "/vintrane.fxg", KWFile::kModeRead) != 0)
        KWError(true, kSource, __LINE__, "Unable to open FX bank");
    ReadFXBank(file);
}

void RZSoundCache::InitializeMenuCache()
{
    KWFile file;
    if (file.Open(gGlobalOptions.mstrSoundsFolder + "/Menu/menu.fxg", KWFile::kModeRead) != 0)
        KWError(true, kSource, __LINE__, "Unable to open menu sound bank !");
    ReadMenuBank(file);
}

void RZSoundCache::ReadFXBank(KWFile& file)
{
    BankReader reader(file, kInvalidBank);
    const uint32_t ulItems = reader.ReadHeader();
    if (ulItems > kLargestFXValue)
        reader.Damaged();
    uint64_t ullRead = 0;
    while (ullRead < ulItems)
    {
        const uint32_t ulKind = reader.Read<uint32_t>();
        const uint32_t ulId = reader.Read<uint32_t>();
        reader.Read<uint16_t>();
        ++ullRead;
        if (ulId > kLargestFXValue)
            KWError(true, kSource, __LINE__, "Found an invalid FX ID : %x", ulId);
        if (ulKind == RZSOUNDGROUP_MATERIAL || ulKind == RZSOUNDGROUP_RANDOM)
        {
            const uint16_t uwSilenceWeight = reader.Read<uint16_t>();
            const uint32_t ulVariants = reader.Read<uint32_t>();
            reader.Need(static_cast<uint64_t>(ulVariants) * kVariantMinimumBytes);
            ullRead += ulVariants;
            RZsoundGroup* pGroup =
                AddSoundGroup(mmapFXGroups, static_cast<RZsoundGroupType>(ulKind), ulId, uwSilenceWeight);
            for (uint32_t ul = 0; ul < ulVariants; ++ul)
            {
                reader.SkipVariantHeader();
                pGroup->marrayVariants.InsertLast(AddSoundEntry(reader.ReadName(), mFXSamples));
            }
        }
        else if (ulKind == RZSOUNDGROUP_SINGLE)
        {
            const std::string strName = reader.ReadName();
            RZsoundGroup* pGroup = AddSoundGroup(mmapFXGroups, RZSOUNDGROUP_SINGLE, ulId, 0);
            pGroup->marrayVariants.InsertLast(AddSoundEntry(strName, mFXSamples));
        }
    }
}

void RZSoundCache::ReadMenuBank(KWFile& file)
{
    BankReader reader(file, kInvalidMenuBank);
    const uint32_t ulItems = reader.ReadHeader();
    uint64_t ullRead = 0;
    while (ullRead < ulItems)
    {
        const uint32_t ulKind = reader.Read<uint32_t>();
        const uint32_t ulGroup = reader.Read<uint32_t>();
        reader.Read<uint16_t>();
        ++ullRead;
        if (ulKind != RZSOUNDGROUP_MATERIAL)
            reader.Damaged();
        reader.Read<uint16_t>();
        const uint32_t ulVariants = reader.Read<uint32_t>();
        reader.Need(static_cast<uint64_t>(ulVariants) * kVariantMinimumBytes);
        ullRead += ulVariants;
        // A menu sound has two states; a record with fewer registers what
        // it has, and variants past the second are skipped.
        for (uint32_t ul = 0; ul < ulVariants; ++ul)
        {
            reader.SkipVariantHeader();
            const std::string strName = reader.ReadName();
            if (ul < 2)
                AddSoundEntry((ulGroup << 16) | ul, "Menu/" + strName, mmapMenuSamples);
        }
    }
}

void RZSoundCache::InitializeExclamationCache()
{
    CExprDescManager* pDescriptions = RZSoundLocalizedResources::Get().GetExprDescManager();
    if (pDescriptions == nullptr)
        return;
    for (unsigned int uiActor = 0; uiActor < pDescriptions->GetActorCount(); ++uiActor)
    {
        const CExprDescManager::SExpression& actor = pDescriptions->GetActorByIndex(uiActor);
        for (uint32_t ulExpression = 0; ulExpression < actor.mExpressions.size(); ++ulExpression)
        {
            RZsoundGroup* pGroup =
                AddSoundGroup(mmapSpeechGroups, RZSOUNDGROUP_RANDOM, (actor.mulActorId & ~0xFFFFu) | ulExpression, 0);
            for (uint32_t ulSample : actor.mExpressions[ulExpression])
            {
                // A sample the wave table lacks keeps its slot as no sound,
                // so the variants keep their numbers (the table reports it).
                std::string strName;
                KWResourceManager* pResources = KWResourceManager::mpResourceManager;
                if (pResources == nullptr ||
                    !pResources->GetSampleForResource(static_cast<int32_t>(actor.mulSampleTableId), ulSample, strName))
                {
                    pGroup->marrayVariants.InsertLast(kNoEntry);
                    continue;
                }
                pGroup->marrayVariants.InsertLast(AddSoundEntry("Exclamations/" + strName, mSpeechSamples));
            }
        }
    }
}
