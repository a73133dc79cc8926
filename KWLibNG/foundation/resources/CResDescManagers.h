// Per-actor speech descriptions ("actor" + id + ".dat") and per-level
// mission descriptions ("QDLevel" + id + ".red"): numbers that tie game
// objects to texts, sample tables and pictures of the resource files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Records are held by value in one vector, so a pointer or reference to one of them lasts only
// until that vector reallocates or the record moves. The const string members leave the class
// without copy assignment.
class CExprDescManager
{
public:
    struct SExpression
    {
        uint32_t mulActorId = 0;
        // Four characters with no terminating zero: compare or write them by length, as a C string
        // function would run on into the next field.
        char macTag[4] = {'N', 'E', 'U', 'F'};
        uint32_t mulExtra = 2;
        // Unset ids start at the largest 32-bit value instead of 0, so a test against zero does
        // not detect them.
        uint32_t mulSampleTableId = 0xFFFFFFFFu;
        // The inner lists are independent vectors and may differ in length, so check the size of
        // the inner one before indexing it.
        std::vector<std::vector<uint32_t>> mExpressions;
        uint32_t mulTextTableId = 0xFFFFFFFFu;
    };

    CExprDescManager() = default;
    virtual ~CExprDescManager() = default;

    // False when the id cannot form a file name that stays in its folder.
    bool GenerateFilename(std::string& strName, unsigned int uiId) const;
    SExpression* GetActor(unsigned int uiId);
    unsigned int GetActorCount() const { return static_cast<unsigned int>(mActors.size()); }
    // Uses at(), so an index equal to GetActorCount() or above throws std::out_of_range instead of
    // reading past the end.
    SExpression& GetActorByIndex(unsigned int uiIndex) { return mActors.at(uiIndex); }
    SExpression& ResizeActors(unsigned int uiId);
    void RemoveActor(unsigned int uiId);

    bool Load(unsigned int uiId, const char* pszFolder);
    bool Load(const char* pszFolder);
    bool Save(unsigned int uiId);
    bool Save();
    bool CheckDataIntegrity(std::wstring& wstrReport);
    uint32_t AddExpression(unsigned int uiActorId, unsigned int uiExpression, unsigned int uiVariant,
                           const std::string& strSoundFile, const std::wstring& wstrText);

private:
    std::vector<SExpression> mActors;
    const std::string mstrPrefix = "actor";
    const std::string mstrSuffix = ".dat";
};

class CResDescrManager
{
public:
    struct SResDescrMission
    {
        uint32_t mulTextId = 0xFFFFFFFFu;
        uint32_t mulPictureId = 0xFFFFFFFFu;
    };
    struct SDialogue
    {
        uint32_t mulTextId = 0xFFFFFFFFu;
        uint32_t mulSampleTableId = 0xFFFFFFFFu;
        std::vector<uint32_t> mPortraits;
    };
    using SResDescrDialogues = std::vector<SDialogue>;
    struct SResDescrPopupText
    {
        uint32_t mulTextId = 0xFFFFFFFFu;
        std::vector<uint32_t> mPictures;
    };
    // Two separate pairs of a count and a text id. A new record has both counts at 0 and both ids
    // at 0xFFFFFFFF.
    struct SResDescrDebriefing
    {
        uint32_t mulFirstCount = 0;
        uint32_t mulFirstTextId = 0xFFFFFFFFu;
        uint32_t mulSecondCount = 0;
        uint32_t mulSecondTextId = 0xFFFFFFFFu;
    };
    struct SResDescrShortBriefing
    {
        uint32_t mulCount = 0;
        uint32_t mulTextId = 0xFFFFFFFFu;
    };
    // Of the five parts only the dialogues are a list; the other four exist once per level. The
    // vector that holds the levels has no key, so the id travels inside the record and starts at
    // 0.
    struct SResDescLevel
    {
        SResDescrMission mMission;
        SResDescrDialogues mDialogues;
        SResDescrPopupText mPopups;
        SResDescrDebriefing mDebriefings;
        SResDescrShortBriefing mShortBriefings;
        uint32_t mulLevelId = 0;
    };

    CResDescrManager() = default;
    virtual ~CResDescrManager() = default;

    bool GenerateFilename(std::string& strName, unsigned int uiId) const;
    SResDescLevel* GetLevel(unsigned int uiId);
    SResDescLevel* GetLevelAt(unsigned int uiIndex);
    unsigned int GetLevelCount() const { return static_cast<unsigned int>(mLevels.size()); }
    SResDescLevel& ResizeLevels(unsigned int uiId);
    void RemoveLevel(unsigned int uiId);

    bool Load(unsigned int uiId);
    bool Load();
    bool Save(unsigned int uiId);
    bool Save();
    bool CheckDataIntegrity(std::wstring& wstrReport);

    // The pointer to the texts carries no length: caller and method must agree on how many strings
    // stand behind it.
    void SetMissionDescription(unsigned int uiLevelId, const std::wstring* pwstrTexts, const std::wstring& wstrTarga);
    void AddDebriefing(unsigned int uiLevelId, unsigned int uiIndex, bool bFirst, const std::wstring& wstrText);
    void AddShortBriefing(unsigned int uiLevelId, unsigned int uiIndex, const std::wstring& wstrText);
    void AddPopupText(unsigned int uiLevelId, unsigned int uiIndex, const std::wstring& wstrText,
                      const std::wstring& wstrTarga);
    void AddDialogue(unsigned int uiLevelId, unsigned int uiDialogue, unsigned int uiLine, const std::wstring& wstrText,
                     const std::string& strSoundFile, uint32_t ulPortrait);
    void GeneratePicture(const std::wstring& wstrTarga, uint32_t& ulPictureId);
    // Static, so it works on the list passed in and cannot reach mLevels.
    static void ResizeTableIDs(std::vector<uint32_t>& ids, unsigned int uiIndex);

private:
    std::vector<SResDescLevel> mLevels;
    const std::string mstrPrefix = "QDLevel";
    const std::string mstrSuffix = ".red";
};
