// One palette of the sprite bank: entries of four colours, each standing for
// four pixels of a paletted frame, with the light, tint and red variants made
// from the loaded table on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KWFile;

enum RZvariant : int32_t
{
    RZV_COLORED = 0,
    RZV_RED = 1,
};

// Pure green in each screen format, and the bank's shadow marker.
constexpr uint16_t kSpriteKey16 = 0x07C0;
constexpr uint16_t kSpriteKey15 = 0x03E0;
constexpr uint16_t kSpriteShadowMark = 31;

// The shadow re-keying of one colour: a colour already equal to the new
// shadow moves off it by one, then the old shadow colour becomes the new.
inline uint16_t RZRekeyShadow(uint16_t c, uint16_t uwOld, uint16_t uwNew)
{
    if (c == uwNew)
        c = static_cast<uint16_t>(uwNew + 1u);
    return c == uwOld ? uwNew : c;
}

class RZFrameDictionary
{
public:
    RZFrameDictionary() = default;
    ~RZFrameDictionary();
    RZFrameDictionary(const RZFrameDictionary& other);
    RZFrameDictionary& operator=(const RZFrameDictionary& other);
    void Copy(const RZFrameDictionary& other);

    // Reads count entries; bFifteen converts them to the 5-5-5 screen format.
    // False (and an empty dictionary) when the file runs short.
    bool InitializeEntriesFromFile(uint16_t uwCount, KWFile& file, bool bFifteen);
    void SetNumberOfVariant(uint16_t uwCount);
    void SelectVariant(float fLight);
    // uwRedColor is pure red in the screen format (asked of the draw manager).
    void SelectVariant(RZvariant kind, uint16_t uwColor, uint16_t uwRedColor);
    uint16_t* CreateLightVariant(float f) const;
    uint16_t* CreateColoredVariant(uint16_t uwColor);
    // Re-keys the shadow colour of every table; marks the dictionary re-keyed.
    void ApplyTovelLaw(uint16_t uwShadow);
    bool Dump(KWFile& file) const;

    uint16_t GetEntryCount() const { return muwCount; }
    uint32_t GetCRC() const { return mulCRC; }
    const uint16_t* GetCurrentTable() const { return mpuwCurrent; }
    const uint16_t* GetLoadedTable() const;
    uint16_t GetShadowColor() const { return muwShadowColor; }
    bool IsShadowApplied() const { return mbShadowApplied; }
    bool IsFifteen() const { return mbFifteen; }
    uint16_t GetNumberOfVariant() const { return muwVariantCount; }
    uint16_t GetKey() const { return mbFifteen ? kSpriteKey15 : kSpriteKey16; }

private:
    void Release();
    uint16_t* NewTable() const { return new uint16_t[static_cast<size_t>(muwCount) * 4u](); }
    // A new table from the loaded one: key and shadow colours are copied,
    // every other colour goes through the rule.
    template <typename Rule>
    uint16_t* MapLoadedTable(Rule rule) const;

    uint16_t muwCount = 0;
    uint16_t* mpuwCurrent = nullptr;
    uint16_t* mpuwLoaded = nullptr;  // owned; also the middle light variant
    uint32_t mulCRC = 0;
    uint16_t muwShadowColor = kSpriteShadowMark;
    bool mbShadowApplied = false;
    bool mbFifteen = false;
    uint16_t* mpuwColored = nullptr;
    uint16_t* mpuwRed = nullptr;
    std::vector<uint16_t*> mvectorLight;  // the middle entry is mpuwLoaded
    uint16_t muwVariantCount = 0;
    uint16_t muwColoredColor = 0;
};
