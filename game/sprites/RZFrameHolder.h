// The sprite bank: the frame table of "Data/Vintrane.bks" read through its
// index "Data/Vintrane.dic", the palettes, the frame cache that pages frame
// data in and out, the frame decoders and the packer of run-time frames.
#pragma once

#include "RZFrameDictionary.h"
#include "RZFrameMemoryManager.h"

#include "KWArray.h"
#include "KWFile.h"
#include "KWGeoVector2D.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class KWDrawManager;
class KWDrawViewport;
class KWResourceManager;

constexpr uint16_t kNoDictionary = 0xFFFF;

struct RZpackedSprite
{
    uint16_t muwWidth = 0;
    uint16_t muwHeight = 0;
    uint32_t mulSize = 0;
    uint16_t* mpuwData = nullptr;
    uintptr_t mulSource = 0;  // address in the mapped bank, or file offset; 0 for run-time frames
    bool mbPageable = false;
    uint16_t muwDictionary = kNoDictionary;
    // Set when the frame's data was found malformed: it is never drawn.
    bool mbRefused = false;
    // The largest palette index of a paletted frame, found on page-in.
    uint16_t muwHighestIndex = 0;
};

enum UnpackingMethod : int32_t
{
    UM_WIPE_SHADOW = 0,
    UM_INTO_THE_SHADOW = 1,
    UM_COLORED = 2,
    UM_RED = 3,
    UM_PLAIN = 4,
};

// Statistics of the frame cache: [0] run-time frames, [1] frames out,
// [2] frames in, [3] bytes out, [4] bytes in; the rest stays 0.
struct RZframeCacheInfo
{
    uint32_t mulValues[39] = {};
};

// Direct decoders: skip is in bytes after each line (rounded down to even).
void AsmUncompressFrame(const uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulSkip, uint16_t uwWidth,
                        uint16_t uwHeight, uint16_t uwKey);
void AsmUncompressFrameTovelLaw(const uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulSkip,
                                uint16_t uwWidth, uint16_t uwHeight, uint16_t uwKey, uint16_t uwShadow);
void AsmUncompressFrameWipeShadow(const uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulSkip,
                                  uint16_t uwWidth, uint16_t uwHeight, uint16_t uwKey, uint16_t uwShadow);
void AsmUncompressFrameIntoTheShadow(const uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulSkip,
                                     uint16_t uwWidth, uint16_t uwHeight, uint16_t uwKey, uint16_t uwShadow,
                                     uint16_t uwFill);

class RZFrameHolder
{
public:
    static RZFrameHolder* mpFrameHolder;

    RZFrameHolder();
    virtual ~RZFrameHolder();
    RZFrameHolder(const RZFrameHolder&) = delete;
    RZFrameHolder& operator=(const RZFrameHolder&) = delete;

    // The draw manager is KWDrawManager::mpDrawManager at construction; the
    // creator may set another before InitializeSpriteBank.
    void SetDrawManager(KWDrawManager* pDrawManager) { mpDrawManager = pDrawManager; }
    KWDrawManager* GetDrawManager() const { return mpDrawManager; }

    // ---- Bank and dictionaries ----
    bool InitializeSpriteBank();
    bool CheckFileValidity(KWFile& file) const;
    uint16_t AddDictionary(uint16_t uwCount, KWFile& file);
    uint16_t AddDictionary(const std::string& strPath);
    RZFrameDictionary* GetDictionaryForSprite(uint32_t ulFrame);
    RZFrameDictionary* GetDictionary(uint16_t uwDictionary);
    uint16_t GetDictionnary(uint32_t ulFrame) const;
    uint16_t GetNumberOfDictionaries() const { return static_cast<uint16_t>(mvectorDictionaries.size()); }
    uint16_t GetSpriteWidth(uint32_t ulFrame) const;
    uint16_t GetSpriteHeight(uint32_t ulFrame) const;
    uint32_t GetNumberOfFrames() const { return static_cast<uint32_t>(mvectorFrames.size()); }
    const RZpackedSprite* GetFrame(uint32_t ulFrame) const;
    uint32_t AddRowFromResource(KWResourceManager* pResources, int32_t slCollection, uint32_t& ulCount,
                                KWArray<KWGeoVector2D>& arrayOffsets);
    void ApplyTovelLaw();
    static void ApplyTovelLaw(uint16_t* puwData, uint32_t ulSize, uint16_t uwShadow);
    void DumpOneDictionary();
    uint32_t GetBankStamp() const { return mulBankStamp; }
    bool IsReadFromFile() const { return mbReadFromFile; }
    // Cleared, the bank is read from its file as when the mapping fails
    // (tests reach that path with real frames).
    static bool mbMapBank;
    uint16_t GetShadowLevel() const { return muwShadowLevel; }

    // ---- Frame cache ----
    uint16_t* GetPackedData(uint32_t ulFrame);
    bool LoadPagedFrame(uint32_t ulFrame);
    bool DropPagedFrame(uint32_t ulFrame);
    void GoToNewMission();
    bool GetFrameCacheInformation(RZframeCacheInfo& info) const;
    bool RecordFrameCacheInformation(KWFile& file) const;
    uint32_t GetCacheHits() const { return mulCacheHits; }
    uint32_t GetCacheMisses() const { return mulCacheMisses; }
    RZFrameMemoryManager& GetMemoryManager() { return mMemoryManager; }
    // The developer console's lines on the cache and the memory manager.
    std::string GetCacheHitText() const;
    std::string GetMemoryText() const;

    // ---- Decoders ----
    uint32_t UnCompressFrame(KWDrawViewport& viewport, uint32_t ulFrame, float fLight, uint16_t uwDictionary);
    uint32_t UnCompressFrameColored(UnpackingMethod method, KWDrawViewport& viewport, uint32_t ulFrame,
                                    uint16_t uwDictionary, uint16_t uwColor);
    uint32_t UnCompressFrameWipeShadow(KWDrawViewport& viewport, uint32_t ulFrame, float fLight,
                                       uint16_t uwDictionary);
    uint32_t UnCompressFrameIntoTheShadow(KWDrawViewport& viewport, uint32_t ulFrame, uint16_t uwFill,
                                          float fLight, uint16_t uwDictionary);
    void UncompressVectorFrame(const uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulSkip, uint16_t uwWidth,
                               uint16_t uwHeight, uint16_t uwDictionary, float fLight);
    void UncompressVectorFrameColored(UnpackingMethod method, const uint16_t* puwSource, uint16_t* puwDestination,
                                      uint32_t ulSkip, uint16_t uwWidth, uint16_t uwHeight, uint16_t uwDictionary,
                                      uint16_t uwColor);
    void UncompressVectorFrameWipeShadow(const uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulSkip,
                                         uint16_t uwWidth, uint16_t uwHeight, uint16_t uwDictionary, float fLight,
                                         uint16_t uwKey);
    static void ConvertToFifteen(uint16_t* puwPixels, uint16_t uwWidth, uint16_t uwHeight, uint32_t ulPitch,
                                 uint16_t uwSkipColor);
    static void ConvertToSixteen(uint16_t* puwPixels, uint16_t uwWidth, uint16_t uwHeight, uint32_t ulPitch,
                                 uint16_t uwSkipColor);
    // New direct frame data owned by the caller (delete[]), or null when the
    // surface cannot be locked.
    uint16_t* CreatePackedSpriteFromSurface(uint32_t ulSurface, uint32_t& ulSize, uint16_t& uwWidth,
                                            uint16_t& uwHeight, int32_t& slLeft, int32_t& slTop);

private:
    bool ReadIndex(KWFile& index, uintptr_t base, uint32_t ulBankSize);
    // False when the frame's data does not hold what its record says.
    bool CheckFrameData(RZpackedSprite& frame) const;
    // The frame and its data for a decode into the viewport, or null (with a
    // report) when it cannot be drawn there.
    RZpackedSprite* FrameForDecode(uint32_t ulFrame, const KWDrawViewport& viewport, const char* pszCaller);
    // The dictionary for a paletted decode, or null when it cannot serve the frame.
    RZFrameDictionary* PaletteForDecode(const RZpackedSprite& frame, uint16_t uwDictionary);
    bool IsFifteenScreen() const;
    uint16_t RedColor() const;

    KWDrawManager* mpDrawManager = nullptr;
    std::vector<RZpackedSprite> mvectorFrames;
    std::vector<RZFrameDictionary*> mvectorDictionaries;
    uint16_t muwShadowLevel = 40;
    std::map<int32_t, uint32_t> mmapResourceRows;
    KWFile mBankFile;
    uint32_t mulBankStamp = 0;
    uint32_t mulCacheMisses = 0;
    uint32_t mulCacheHits = 0;
    RZFrameMemoryManager mMemoryManager;
    std::map<std::string, uint16_t> mmapCustomPalettes;
    bool mbReadFromFile = false;
};
