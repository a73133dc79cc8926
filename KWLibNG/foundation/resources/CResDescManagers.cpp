/*
 * Keeps descriptions of actors and levels, one file per record, whose fields are mostly ids of
 * resources in the CResDataBase store. One serialize function per record type serves both
 * directions, so the file layout is written down once. Loading fills a fresh record and moves it
 * into the manager only when it was read completely. The Add and Set methods create text, sound
 * and picture resources in the store and keep the ids they are given. The store is saved and
 * loaded apart from these files, and its contents must match them for the ids to mean anything.
 * CheckDataIntegrity tests these references.
 */
#include "CResDescManagers.h"

#include "CResDataBase.h"
#include "KWError.h"
#include "KWFile.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <strings.h>

namespace
{
using SSerializeError = CResDataBase::SSerializeError;

template <typename T>
void Field(KWFile& file, T& value)
{
    CResDataBase::Serialize(file, &value);
}

// A count read from a file must fit in the bytes that remain before
// anything is sized from it.
void Count(KWFile& file, uint32_t& ulCount)
{
    Field(file, ulCount);
    // Four bytes is the least an element can take. With 10 bytes left a count of 3 needs 12 and is
    // refused; when writing, the test does not apply.
    if (file.IsReading() && static_cast<uint64_t>(ulCount) * 4u > file.GetSize() - file.GetPosition())
        throw SSerializeError();
}

void IdList(KWFile& file, std::vector<uint32_t>& ids)
{
    uint32_t ulCount = static_cast<uint32_t>(ids.size());
    Count(file, ulCount);
    // When writing, the count came from the list itself and this changes nothing; when reading, it
    // makes room for the ids.
    ids.resize(ulCount, 0);
    for (uint32_t& ul : ids)
        Field(file, ul);
}

// The id's bytes, lowest first, while what remains is not zero. An id
// comes from profile tables: a byte that would make the name leave its
// folder (a separator, a NUL inside the name, a dot pair) is refused.
bool AppendIdCharacters(std::string& strName, unsigned int uiId)
{
    std::string strId;
    // 0x3130 gives "01": 0x30 comes first, then 0x31. Zero bytes at the top merely end the loop,
    // but 0x310030 has a zero in the middle and is refused. Id 0 adds no characters.
    for (uint32_t ul = uiId; ul != 0; ul >>= 8)
    {
        const char c = static_cast<char>(ul & 0xFFu);
        if (c == '/' || c == '\\' || c == '\0')
            return false;
        strId += c;
    }
    if (strId.find("..") != std::string::npos)
        return false;
    strName += strId;
    return true;
}

std::wstring Heading(const wchar_t* pwszKind, unsigned int uiId)
{
    std::wstring wstr = pwszKind;
    // Spells the id as AppendIdCharacters does, but refuses nothing because the result is shown in
    // a report and not used as a path.
    for (uint32_t ul = uiId; ul != 0; ul >>= 8)
        wstr += static_cast<wchar_t>(ul & 0xFFu);
    return wstr;
}

// True when the id names a resource that passes its own check. An on-demand record may be read for
// the first time here, so a read failure counts as not passing.
bool Passes(uint32_t ulId)
{
    if (ulId == CResDataBase::m_scuInvalidIdx)
        return false;
    try
    {
        CResDataBase* pResource = CResDataBase::GetResource(ulId);
        return pResource != nullptr && pResource->CheckIntegrity();
    }
    catch (const SSerializeError&)
    {
        return false;
    }
}

// Null when the id is unknown, its record cannot be read, or it names a resource of another type;
// callers need to test for it.
template <typename T>
T* StringTable(uint32_t ulId)
{
    try
    {
        return dynamic_cast<T*>(CResDataBase::GetResource(ulId));
    }
    catch (const SSerializeError&)
    {
        return nullptr;
    }
}

// Ids of every file of a folder named prefix + id characters + suffix.
std::vector<unsigned int> ListIds(const std::string& strFolder, const std::string& strPrefix,
                                  const std::string& strSuffix)
{
    std::vector<unsigned int> ids;
    std::string strListed = strFolder.empty() ? "." : strFolder;
    if (!KWFile::Exists(strListed))
        return ids;
    std::string strReal = KWFile::ResolveCaseInsensitive(strListed);
    DIR* pDir = ::opendir(strReal.empty() ? strListed.c_str() : strReal.c_str());
    if (pDir == nullptr)
        return ids;
    while (dirent* pEntry = ::readdir(pDir))
    {
        const std::string strName = pEntry->d_name;
        // The length test also guards the suffix comparison and the substr below, which would
        // otherwise start before the name or ask for a negative length.
        if (strName.empty() || strName[0] == '.' || strName.size() < strPrefix.size() + strSuffix.size())
            continue;
        if (::strncasecmp(strName.c_str(), strPrefix.c_str(), strPrefix.size()) != 0 ||
            ::strcasecmp(strName.c_str() + strName.size() - strSuffix.size(), strSuffix.c_str()) != 0)
            continue;
        const std::string strId = strName.substr(strPrefix.size(), strName.size() - strPrefix.size() - strSuffix.size());
        if (strId.size() > 4)
            continue;  // no 32-bit id names it
        unsigned int uiId = 0;
        // Reverses AppendIdCharacters: "01" gives 0x30 | 0x31 << 8 = 0x3130. The cast to unsigned
        // char keeps bytes from 0x80 up from spreading their sign over the higher bits.
        for (size_t i = 0; i < strId.size(); ++i)
            uiId |= static_cast<unsigned int>(static_cast<unsigned char>(strId[i])) << (8 * i);
        if (uiId != 0)
            ids.push_back(uiId);
    }
    ::closedir(pDir);
    return ids;
}

// The order of these lines is the file format, for reading and writing alike. The actor's id is
// not in the file, so the loader has to set it from the name.
void SerializeActor(KWFile& file, CExprDescManager::SExpression& actor)
{
    CResDataBase::Serialize(file, actor.macTag, 4);
    Field(file, actor.mulExtra);
    Field(file, actor.mulSampleTableId);
    Field(file, actor.mulTextTableId);
    uint32_t ulCount = static_cast<uint32_t>(actor.mExpressions.size());
    Count(file, ulCount);
    actor.mExpressions.resize(ulCount);
    for (std::vector<uint32_t>& variants : actor.mExpressions)
        IdList(file, variants);
}

void SerializeLevel(KWFile& file, CResDescrManager::SResDescLevel& level)
{
    Field(file, level.mMission.mulTextId);
    Field(file, level.mMission.mulPictureId);
    uint32_t ulDialogues = static_cast<uint32_t>(level.mDialogues.size());
    Count(file, ulDialogues);
    level.mDialogues.resize(ulDialogues);
    for (CResDescrManager::SDialogue& dialogue : level.mDialogues)
    {
        Field(file, dialogue.mulTextId);
        Field(file, dialogue.mulSampleTableId);
        IdList(file, dialogue.mPortraits);
    }
    // IdList does not fit here, because the text id lies between the count and the picture ids.
    // Moving it would break existing files.
    uint32_t ulPopups = static_cast<uint32_t>(level.mPopups.mPictures.size());
    Count(file, ulPopups);
    Field(file, level.mPopups.mulTextId);
    level.mPopups.mPictures.resize(ulPopups, 0);
    for (uint32_t& ul : level.mPopups.mPictures)
        Field(file, ul);
    Field(file, level.mDebriefings.mulFirstCount);
    Field(file, level.mDebriefings.mulFirstTextId);
    Field(file, level.mDebriefings.mulSecondCount);
    Field(file, level.mDebriefings.mulSecondTextId);
    Field(file, level.mShortBriefings.mulCount);
    Field(file, level.mShortBriefings.mulTextId);
}

enum class Read
{
    Missing,  // no such file, or it does not open: nothing changes
    Failed,   // cut short or corrupt: the record is dropped
    Done
};

// Reads one description file into a fresh record.
template <typename Record>
Read ReadRecord(const std::string& strName, Record& record, void (*pSerialize)(KWFile&, Record&))
{
    if (!KWFile::Exists(strName))
        return Read::Missing;
    KWFile file;
    if (file.Open(strName, KWFile::kModeRead) != 0)
        return Read::Missing;
    try
    {
        // A failure can leave the record partly filled, so callers pass a local one and discard it
        // unless the answer is Done.
        pSerialize(file, record);
    }
    catch (const SSerializeError&)
    {
        return Read::Failed;
    }
    return Read::Done;
}

// Reports the refusal and answers false, so that callers can return its result directly.
bool RefuseName(unsigned int uiId)
{
    KWError(false, "KWLibNG/CResDescManagers", __LINE__, "Refused a description file name for id %u", uiId);
    return false;
}
}  // namespace

// ---- Actors ----

bool CExprDescManager::GenerateFilename(std::string& strName, unsigned int uiId) const
{
    strName = mstrPrefix;
    if (!AppendIdCharacters(strName, uiId))
        return false;
    strName += mstrSuffix;
    return true;
}

// The pointer leads into mActors; do not keep it across calls that add, remove or load actors.
CExprDescManager::SExpression* CExprDescManager::GetActor(unsigned int uiId)
{
    for (SExpression& actor : mActors)
        if (actor.mulActorId == uiId)
            return &actor;
    return nullptr;
}

// Finds the actor or appends an empty one with this id, so that an id occurs once in the list.
CExprDescManager::SExpression& CExprDescManager::ResizeActors(unsigned int uiId)
{
    if (SExpression* pActor = GetActor(uiId))
        return *pActor;
    mActors.emplace_back();
    mActors.back().mulActorId = uiId;
    return mActors.back();
}

void CExprDescManager::RemoveActor(unsigned int uiId)
{
    for (auto it = mActors.begin(); it != mActors.end(); ++it)
    {
        if (it->mulActorId == uiId)
        {
            mActors.erase(it);
            return;
        }
    }
}

bool CExprDescManager::Load(unsigned int uiId, const char* pszFolder)
{
    std::string strName;
    if (!GenerateFilename(strName, uiId))
        return RefuseName(uiId);
    // The folder is joined as it stands, so it must end with a separator.
    if (pszFolder != nullptr)
        strName = std::string(pszFolder) + strName;
    SExpression loaded;
    // The whole record is assigned below, id included; without this the stored actor would lose
    // its id and GetActor would not find it.
    loaded.mulActorId = uiId;
    switch (ReadRecord(strName, loaded, SerializeActor))
    {
    case Read::Missing: return false;
    // A damaged file also removes the actor loaded earlier, whereas a missing file leaves it as it
    // was.
    case Read::Failed: RemoveActor(uiId); return false;
    case Read::Done: break;
    }
    ResizeActors(uiId) = std::move(loaded);
    return true;
}

bool CExprDescManager::Load(const char* pszFolder)
{
    mActors.clear();
    bool bAny = false;
    // Load stands left of the || so that it runs for every id; the other way round, the first
    // success would skip the remaining files. The result is true when at least one file loaded.
    for (unsigned int uiId : ListIds(pszFolder != nullptr ? pszFolder : "", mstrPrefix, mstrSuffix))
        bAny = Load(uiId, pszFolder) || bAny;
    return bAny;
}

bool CExprDescManager::Save(unsigned int uiId)
{
    SExpression* pActor = GetActor(uiId);
    std::string strName;
    if (pActor == nullptr)
        return false;
    if (!GenerateFilename(strName, uiId))
        return RefuseName(uiId);
    return CResDataBase::WriteReplacing(strName, [pActor](KWFile& file) { SerializeActor(file, *pActor); });
}

bool CExprDescManager::Save()
{
    // Stops at the first failure; files written before it stay written.
    for (SExpression& actor : mActors)
        if (!Save(actor.mulActorId))
            return false;
    return true;
}

// Stops at the first actor that fails and leaves its heading and reason in the report. After
// success the report still holds the last heading, so callers must go by the result and not by an
// empty text.
bool CExprDescManager::CheckDataIntegrity(std::wstring& wstrReport)
{
    wstrReport.clear();
    for (const SExpression& actor : mActors)
    {
        wstrReport = Heading(L"Actor ", actor.mulActorId);
        const wchar_t* pwszFailure = nullptr;
        if (actor.mulSampleTableId == CResDataBase::m_scuInvalidIdx)
            pwszFailure = L": no expression sound files added.";
        else if (!Passes(actor.mulSampleTableId))
            pwszFailure = L": not existing expression sound file entry.";
        else if (actor.mulTextTableId == CResDataBase::m_scuInvalidIdx)
            pwszFailure = L": no expression text added.";
        else if (!Passes(actor.mulTextTableId))
            pwszFailure = L": not existing expression text entry.";
        else
        {
            for (const std::vector<uint32_t>& variants : actor.mExpressions)
            {
                // Adding expression 3 first leaves 0 to 2 without variants, which is caught here.
                // Adding variant 2 first leaves variants 0 and 1 invalid, which the next test
                // catches.
                if (variants.empty())
                {
                    pwszFailure = L": expression with no variant found.";
                    break;
                }
                if (std::find(variants.begin(), variants.end(), CResDataBase::m_scuInvalidIdx) != variants.end())
                {
                    pwszFailure = L": missing variant.";
                    break;
                }
            }
        }
        if (pwszFailure != nullptr)
        {
            wstrReport += pwszFailure;
            return false;
        }
    }
    return true;
}

// Stores the index of the sound name in the variant's slot and returns the index of the text. Each
// complete call appends one string to each table; using a slot again appends too and leaves the
// old strings in place.
uint32_t CExprDescManager::AddExpression(unsigned int uiActorId, unsigned int uiExpression, unsigned int uiVariant,
                                         const std::string& strSoundFile, const std::wstring& wstrText)
{
    SExpression& actor = ResizeActors(uiActorId);
    if (actor.mExpressions.size() < static_cast<size_t>(uiExpression) + 1)
        actor.mExpressions.resize(static_cast<size_t>(uiExpression) + 1);
    std::vector<uint32_t>& variants = actor.mExpressions[uiExpression];
    if (variants.size() < static_cast<size_t>(uiVariant) + 1)
        variants.resize(static_cast<size_t>(uiVariant) + 1, CResDataBase::m_scuInvalidIdx);
    // The constructor registers the object and writes its id into the field, so the pointer can be
    // dropped: the store owns the table. Later calls find the id set and reuse it.
    if (actor.mulSampleTableId == CResDataBase::m_scuInvalidIdx)
        new CResDataSoundCollection(actor.mulSampleTableId);
    if (actor.mulTextTableId == CResDataBase::m_scuInvalidIdx)
        new CResDataText(actor.mulTextTableId);
    auto* pSamples = StringTable<CResDataSoundCollection>(actor.mulSampleTableId);
    auto* pTexts = StringTable<CResDataText>(actor.mulTextTableId);
    // Reached when an id loaded from a file has no matching table in the store. The variant then
    // keeps the value it had.
    if (pSamples == nullptr || pTexts == nullptr)
        return CResDataBase::m_scuInvalidIdx;
    variants[uiVariant] = pSamples->AddString(strSoundFile);
    return pTexts->AddString(wstrText);
}

// ---- Levels ----

bool CResDescrManager::GenerateFilename(std::string& strName, unsigned int uiId) const
{
    strName = mstrPrefix;
    if (!AppendIdCharacters(strName, uiId))
        return false;
    strName += mstrSuffix;
    return true;
}

// Relies on mLevels being sorted by id, which ResizeLevels maintains. The empty test comes first
// because front and back need an element.
CResDescrManager::SResDescLevel* CResDescrManager::GetLevel(unsigned int uiId)
{
    if (mLevels.empty() || uiId > mLevels.back().mulLevelId || uiId < mLevels.front().mulLevelId)
        return nullptr;
    // When ids run from 0 without gaps, the id is the index and is found at once. With ids 1, 2,
    // 3, a search for 2 probes index 2, sees 3, and falls back to the scan.
    const size_t probe = std::min<size_t>(uiId, mLevels.size() - 1);
    if (mLevels[probe].mulLevelId == uiId)
        return &mLevels[probe];
    for (SResDescLevel& level : mLevels)
    {
        if (level.mulLevelId == uiId)
            return &level;
        if (level.mulLevelId > uiId)
            break;
    }
    return nullptr;
}

// Takes a position in the sorted list, not a level id, for callers that walk over all levels.
CResDescrManager::SResDescLevel* CResDescrManager::GetLevelAt(unsigned int uiIndex)
{
    return uiIndex < mLevels.size() ? &mLevels[uiIndex] : nullptr;
}

CResDescrManager::SResDescLevel& CResDescrManager::ResizeLevels(unsigned int uiId)
{
    // Finds the first level whose id is not lower, which is either the match or the place to
    // insert. With ids 1 and 5, a new 3 goes before the 5. Inserting can move levels, so
    // references taken earlier no longer hold.
    auto it = std::lower_bound(mLevels.begin(), mLevels.end(), uiId,
                               [](const SResDescLevel& level, unsigned int ui) { return level.mulLevelId < ui; });
    if (it != mLevels.end() && it->mulLevelId == uiId)
        return *it;
    SResDescLevel level;
    level.mulLevelId = uiId;
    return *mLevels.insert(it, std::move(level));
}

void CResDescrManager::RemoveLevel(unsigned int uiId)
{
    for (auto it = mLevels.begin(); it != mLevels.end(); ++it)
    {
        if (it->mulLevelId == uiId)
        {
            mLevels.erase(it);
            return;
        }
    }
}

bool CResDescrManager::Load(unsigned int uiId)
{
    std::string strName;
    if (!GenerateFilename(strName, uiId))
        return RefuseName(uiId);
    SResDescLevel loaded;
    loaded.mulLevelId = uiId;
    switch (ReadRecord(strName, loaded, SerializeLevel))
    {
    case Read::Missing: return false;
    // As with actors, a damaged file drops the level while a missing one leaves it alone.
    case Read::Failed: RemoveLevel(uiId); return false;
    case Read::Done: break;
    }
    ResizeLevels(uiId) = std::move(loaded);
    return true;
}

bool CResDescrManager::Load()
{
    mLevels.clear();
    bool bAny = false;
    // The folder may list its files in any order; ResizeLevels puts each level in its sorted
    // place.
    for (unsigned int uiId : ListIds("", mstrPrefix, mstrSuffix))
        bAny = Load(uiId) || bAny;
    return bAny;
}

bool CResDescrManager::Save(unsigned int uiId)
{
    SResDescLevel* pLevel = GetLevel(uiId);
    std::string strName;
    if (pLevel == nullptr)
        return false;
    if (!GenerateFilename(strName, uiId))
        return RefuseName(uiId);
    return CResDataBase::WriteReplacing(strName, [pLevel](KWFile& file) { SerializeLevel(file, *pLevel); });
}

bool CResDescrManager::Save()
{
    for (SResDescLevel& level : mLevels)
        if (!Save(level.mulLevelId))
            return false;
    return true;
}

// Works like the actor check: the first failing test of the first failing level gives the reason.
// Popup pictures and portraits are only compared with the invalid id, while texts, sounds and the
// mission picture are looked up in the store and checked there.
bool CResDescrManager::CheckDataIntegrity(std::wstring& wstrReport)
{
    wstrReport.clear();
    for (const SResDescLevel& level : mLevels)
    {
        wstrReport = Heading(L"Level ", level.mulLevelId);
        const wchar_t* pwszFailure = nullptr;
        const SResDescrDebriefing& debriefings = level.mDebriefings;
        if (!Passes(level.mMission.mulTextId))
            pwszFailure = L": missing mission description text.";
        else if (!Passes(level.mMission.mulPictureId))
            pwszFailure = L": missing or incorrect mission description picture.";
        else if (debriefings.mulSecondCount == 0 || debriefings.mulFirstCount == 0)
            pwszFailure = L": not enough debriefings found.";
        else if (!Passes(debriefings.mulSecondTextId) || !Passes(debriefings.mulFirstTextId))
            pwszFailure = L": debriefing text missing.";
        else if (!level.mPopups.mPictures.empty() && !Passes(level.mPopups.mulTextId))
            pwszFailure = L": popup text missing.";
        else if (std::find(level.mPopups.mPictures.begin(), level.mPopups.mPictures.end(),
                           CResDataBase::m_scuInvalidIdx) != level.mPopups.mPictures.end())
            pwszFailure = L": popup picture error.";
        else if (level.mShortBriefings.mulCount == 0 || !Passes(level.mShortBriefings.mulTextId))
            pwszFailure = L": short briefing text missing.";
        else
        {
            for (const SDialogue& dialogue : level.mDialogues)
            {
                if (!Passes(dialogue.mulTextId))
                    pwszFailure = L": dialog text missing.";
                else if (!Passes(dialogue.mulSampleTableId))
                    pwszFailure = L": dialog sound file missing.";
                else if (std::find(dialogue.mPortraits.begin(), dialogue.mPortraits.end(),
                                   CResDataBase::m_scuInvalidIdx) != dialogue.mPortraits.end())
                    pwszFailure = L": dialog portrait not found";
                // Leaves at the first bad dialogue, so that a later one does not overwrite the
                // reason.
                if (pwszFailure != nullptr)
                    break;
            }
        }
        if (pwszFailure != nullptr)
        {
            wstrReport += pwszFailure;
            return false;
        }
    }
    return true;
}

// The caller must pass three texts. Each call creates a new text table and overwrites the id; an
// earlier table stays in the store until that is emptied.
void CResDescrManager::SetMissionDescription(unsigned int uiLevelId, const std::wstring* pwstrTexts,
                                             const std::wstring& wstrTarga)
{
    SResDescLevel& level = ResizeLevels(uiLevelId);
    CResDataText* pText = new CResDataText(level.mMission.mulTextId);
    for (int i = 0; i < 3; ++i)
        pText->AddString(pwstrTexts[i]);
    GeneratePicture(wstrTarga, level.mMission.mulPictureId);
}

void CResDescrManager::AddDebriefing(unsigned int uiLevelId, unsigned int uiIndex, bool bFirst,
                                     const std::wstring& wstrText)
{
    SResDescLevel& level = ResizeLevels(uiLevelId);
    uint32_t& ulCount = bFirst ? level.mDebriefings.mulFirstCount : level.mDebriefings.mulSecondCount;
    uint32_t& ulTextId = bFirst ? level.mDebriefings.mulFirstTextId : level.mDebriefings.mulSecondTextId;
    // A count of 0 means that this set has no text table yet, so the count may only rise after
    // this test.
    if (ulCount == 0)
        new CResDataText(ulTextId);
    if (CResDataText* pText = StringTable<CResDataText>(ulTextId))
        pText->AddString(uiIndex, wstrText);
    ++ulCount;
}

void CResDescrManager::AddShortBriefing(unsigned int uiLevelId, unsigned int uiIndex, const std::wstring& wstrText)
{
    SResDescLevel& level = ResizeLevels(uiLevelId);
    if (level.mShortBriefings.mulCount == 0)
        new CResDataText(level.mShortBriefings.mulTextId);
    if (CResDataText* pText = StringTable<CResDataText>(level.mShortBriefings.mulTextId))
        pText->AddString(uiIndex, wstrText);
    ++level.mShortBriefings.mulCount;
}

void CResDescrManager::AddPopupText(unsigned int uiLevelId, unsigned int uiIndex, const std::wstring& wstrText,
                                    const std::wstring& wstrTarga)
{
    SResDescLevel& level = ResizeLevels(uiLevelId);
    // An empty picture list marks a level without a popup table, so the list must not be resized
    // before this test.
    if (level.mPopups.mPictures.empty())
        new CResDataText(level.mPopups.mulTextId);
    if (CResDataText* pText = StringTable<CResDataText>(level.mPopups.mulTextId))
        pText->AddString(uiIndex, wstrText);
    // Starts out invalid because the slot does not exist yet; GeneratePicture fills it with a
    // known or a new id.
    uint32_t ulPicture = CResDataBase::m_scuInvalidIdx;
    GeneratePicture(wstrTarga, ulPicture);
    ResizeTableIDs(level.mPopups.mPictures, uiIndex);
    level.mPopups.mPictures[uiIndex] = ulPicture;
}

void CResDescrManager::AddDialogue(unsigned int uiLevelId, unsigned int uiDialogue, unsigned int uiLine,
                                   const std::wstring& wstrText, const std::string& strSoundFile, uint32_t ulPortrait)
{
    SResDescLevel& level = ResizeLevels(uiLevelId);
    if (level.mDialogues.size() < static_cast<size_t>(uiDialogue) + 1)
        level.mDialogues.resize(static_cast<size_t>(uiDialogue) + 1);
    SDialogue& dialogue = level.mDialogues[uiDialogue];
    // The portrait list shows whether the dialogue already has its tables. It is sized at the end
    // of each call, even for an invalid portrait, so the tables are made just once.
    if (dialogue.mPortraits.empty())
    {
        new CResDataText(dialogue.mulTextId);
        new CResDataSoundCollection(dialogue.mulSampleTableId);
    }
    if (CResDataText* pText = StringTable<CResDataText>(dialogue.mulTextId))
        pText->AddString(uiLine, wstrText);
    if (auto* pSamples = StringTable<CResDataSoundCollection>(dialogue.mulSampleTableId))
        pSamples->AddString(uiLine, strSoundFile);
    ResizeTableIDs(dialogue.mPortraits, uiLine);
    dialogue.mPortraits[uiLine] = ulPortrait;
}

void CResDescrManager::GeneratePicture(const std::wstring& wstrTarga, uint32_t& ulPictureId)
{
    // A path loaded before shares its picture, so several levels can hold the same id.
    if (CResDataPicture::GetIdentifier(wstrTarga, ulPictureId))
        return;
    CResDataPicture* pPicture = new CResDataPicture(ulPictureId);
    // Must follow the constructor, since the association stores the id given there. If the file
    // does not load, the id stays set but names a resource without a picture, which Passes
    // rejects.
    pPicture->LoadFromTGA(wstrTarga);
}

void CResDescrManager::ResizeTableIDs(std::vector<uint32_t>& ids, unsigned int uiIndex)
{
    // Grows the list but does not shrink it. One id and index 3 give four slots, the last three
    // invalid until they are set. Widening before the + 1 keeps the largest index from wrapping to
    // 0 where size_t has 64 bits.
    if (ids.size() < static_cast<size_t>(uiIndex) + 1)
        ids.resize(static_cast<size_t>(uiIndex) + 1, CResDataBase::m_scuInvalidIdx);
}
