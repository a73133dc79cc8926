// Sprite scripts: the ".qds" files that say which bank frames make each
// animation row of a kind of sprite, read once per mission and shared.
#pragma once

#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KWFile;

// Animation codes below this name sprite rows; the rest are order codes.
constexpr uint16_t kSpriteAnimationCodes = 600;
constexpr uint16_t kNoRow = 65535;

enum RZframeKind : int32_t
{
    RZFK_CHARACTER = 0,
    RZFK_CHARACTER_ALTERNATE = 1,
    RZFK_ANIMATION = 2,
    RZFK_OBJECT = 3,
};

class RZSpriteScript
{
public:
    uint16_t muwActionDoneFrame = 0;
    float mfAverageSpeed = 0.0f;
    KWGeoPoint2D mAnchor;
    uint16_t muwTotalDistance = 0;
    std::vector<uint32_t> mvectorFrames;
    std::vector<uint16_t> mvectorWaits;
    std::vector<uint16_t> mvectorDistances;
    std::vector<KWGeoVector2D> mvectorOffsets;
    std::vector<uint16_t> mvectorSounds;
};

class RZSpriteInfo
{
public:
    bool mbPaletted = false;
    std::vector<RZSpriteScript>* mpRows = nullptr;  // owned by the scriptor's cache
    uint16_t* mpuwFirstRows = nullptr;              // kSpriteAnimationCodes entries, owned by the cache
    KWGeoVector2D mvLargestSize;
    KWGeoVector2D mvAnchorOffset;
};

class RZSpriteScriptor
{
public:
    static RZSpriteScriptor* mpInstance;
    static RZSpriteScriptor* GetInstance();

    RZSpriteScriptor();
    virtual ~RZSpriteScriptor();
    RZSpriteScriptor(const RZSpriteScriptor&) = delete;
    RZSpriteScriptor& operator=(const RZSpriteScriptor&) = delete;

    RZSpriteInfo LoadSpriteScript(RZframeKind kind, const std::string& strFile, const std::string& strProfile);
    bool FindProfile(KWFile& file, const char* pszName);
    // False when the file runs short; rows of out-of-range codes are kept
    // but not entered in the first-row table.
    bool LoadRows(KWFile& file, uint32_t ulCount, std::vector<RZSpriteScript>& rows, std::vector<uint16_t>& firstRows);

private:
    struct Entry
    {
        RZSpriteInfo mInfo;
        std::unique_ptr<std::vector<RZSpriteScript>> mpRows;
        std::unique_ptr<uint16_t[]> mpuwFirstRows;
    };
    std::map<std::string, Entry> mmapCache;
    std::string mstrCurrentFile;  // for the reports of the readers
};
