// Fonts of the interface: one abstract base that measures and draws one
// character at a pen position, bitmap fonts cut from a 16-bit picture with a
// separate alpha picture, and TrueType fonts drawn through SDL_ttf. Each font
// lives in a small description file opening with a tag of its kind.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWPictureSixteen.h"

class KWFile;
class KWRenderContext;

struct FONT_HEADER
{
    char mszName[36] = {};
    uint32_t mulStyles = 0;  // 1 bold, 2 italic
    uint32_t mulHeight = 0;  // pixels (bitmap) or point size (TrueType)
};

struct NATIVE_FONT_HEADER
{
    uint32_t mulReserved = 0;  // kept and written back, never used
    uint32_t mulBaseLine = 0;
    uint32_t mulCount = 0;
};

struct SPACING_FONT_HEADER
{
    int32_t mslExtra = 0;  // pixels after every character
};

struct TT_FONT_HEADER
{
    char mszFileName[32] = {};
    uint32_t mulColor = 0;  // red in the lowest byte, then green, then blue
};

struct CharacterInfo
{
    uint32_t mulX = 0;
    uint32_t mulWidth = 0;
    int32_t mslBefore = 0;
    int32_t mslAfter = 0;
};

class KWFont
{
public:
    enum : uint32_t
    {
        kStyleBold = 1,
        kStyleItalic = 2,
    };

    KWFont();
    explicit KWFont(const FONT_HEADER& header);
    virtual ~KWFont();
    KWFont(const KWFont&) = delete;
    KWFont& operator=(const KWFont&) = delete;

    virtual uint32_t GetImplementationVersion() const = 0;
    virtual void GetImplementationTag(char acTag[6]) const = 0;
    virtual bool AttachToRenderContext(KWRenderContext* pContext, uint32_t ulFlags);
    virtual bool DetachFromRenderContext();
    virtual uint32_t GetBaseLine() const = 0;
    virtual uint32_t GetCharacterWidth(wchar_t c, int32_t& slBefore, int32_t& slAfter) const = 0;
    virtual int32_t GetExtraSpacing() const = 0;
    virtual bool Render(wchar_t c, KWGeoPoint2D& pen, const KWGeoBoundingBox2D& clip, bool bSilent) const = 0;
    virtual bool LoadFromStream(KWFile& file);
    virtual bool SaveToStream(KWFile& file);

    bool Load(const std::string& strName);
    bool Save(const std::string& strName);

    std::string GetFileTag() const { return std::string(mcTag, 6); }
    uint32_t GetFileVersion() const { return mulVersion; }
    std::string GetName() const { return std::string(mHeader.mszName); }
    uint32_t GetStyles() const { return mHeader.mulStyles; }
    uint32_t GetHeight() const { return mHeader.mulHeight; }
    bool IsValid() const { return mbValid; }
    bool IsNativeFont() const;
    KWRenderContext* GetRenderContext() const { return mpRenderContext; }

    // Width plus the spaces before and after (no extra spacing).
    int32_t GetCharacterWidth(wchar_t c) const;
    // Width of a string without the first character's space before and the
    // last one's space after, which go to the two outputs.
    int32_t GetWidth(const std::wstring& str, int32_t& slFirst, int32_t& slLast) const;
    // The same with both outer spaces added back.
    int32_t GetWidth(const std::wstring& str) const;
    // Draws every character whatever each one answers; the number drawn.
    uint32_t Render(const std::wstring& str, KWGeoPoint2D& pen, const KWGeoBoundingBox2D& clip, bool bSilent) const;

    // Characters asked of a font that it lacks, by font name. Nothing in the
    // engine reads it; it is there for whoever makes the font files.
    static std::map<std::string, std::set<wchar_t>> mMissingCharsMap;
    static void ReportMissingChar(const std::string& strFont, wchar_t c);

protected:
    KWRenderContext* mpRenderContext = nullptr;
    bool mbValid = true;
    char mcTag[6] = {};
    uint32_t mulVersion = 0;
    FONT_HEADER mHeader;
};

class KWNativeFont : public KWFont
{
public:
    KWNativeFont();
    explicit KWNativeFont(const std::string& strName);
    KWNativeFont(const FONT_HEADER& header, const NATIVE_FONT_HEADER& native, const SPACING_FONT_HEADER& spacing,
                 const std::map<wchar_t, CharacterInfo>& characters, const KWPictureSixteen& glyphs,
                 const KWPictureSixteen& alpha);
    ~KWNativeFont() override;

    uint32_t GetImplementationVersion() const override { return 512; }
    void GetImplementationTag(char acTag[6]) const override;
    bool AttachToRenderContext(KWRenderContext* pContext, uint32_t ulFlags) override;
    bool DetachFromRenderContext() override;
    uint32_t GetBaseLine() const override { return mNativeHeader.mulBaseLine; }
    using KWFont::GetCharacterWidth;
    uint32_t GetCharacterWidth(wchar_t c, int32_t& slBefore, int32_t& slAfter) const override;
    int32_t GetExtraSpacing() const override { return mSpacingHeader.mslExtra; }
    using KWFont::Render;
    bool Render(wchar_t c, KWGeoPoint2D& pen, const KWGeoBoundingBox2D& clip, bool bSilent) const override;
    bool LoadFromStream(KWFile& file) override;
    bool SaveToStream(KWFile& file) override;

    // The character's record, or the space's when the font lacks it (the
    // character is then recorded as missing); null when neither exists.
    const CharacterInfo* GetCharacterInfo(wchar_t c) const;
    const std::map<wchar_t, CharacterInfo>& GetCharactersInfo() const { return mapCharacters; }
    // 0 the glyph picture, 1 the alpha picture.
    const KWPictureSixteen& GetPicture(uint32_t ulIndex) const { return ulIndex == 0 ? mGlyphs : mAlpha; }
    uint32_t GetGlyphsHandle() const { return mulGlyphs; }

private:
    // Empties the character map and the extra spacing; false.
    bool RefuseSpacing();

    NATIVE_FONT_HEADER mNativeHeader;
    SPACING_FONT_HEADER mSpacingHeader;
    std::map<wchar_t, CharacterInfo> mapCharacters;
    KWPictureSixteen mGlyphs;
    KWPictureSixteen mAlpha;
    uint32_t mulGlyphs = 0;
};

class KWTrueTypeFont : public KWFont
{
public:
    KWTrueTypeFont();
    explicit KWTrueTypeFont(const std::string& strName);
    KWTrueTypeFont(const FONT_HEADER& header, const TT_FONT_HEADER& ttHeader);
    ~KWTrueTypeFont() override;

    uint32_t GetImplementationVersion() const override { return 256; }
    void GetImplementationTag(char acTag[6]) const override;
    uint32_t GetBaseLine() const override;
    using KWFont::GetCharacterWidth;
    uint32_t GetCharacterWidth(wchar_t c, int32_t& slBefore, int32_t& slAfter) const override;
    int32_t GetExtraSpacing() const override { return 0; }
    using KWFont::Render;
    bool Render(wchar_t c, KWGeoPoint2D& pen, const KWGeoBoundingBox2D& clip, bool bSilent) const override;
    bool LoadFromStream(KWFile& file) override;
    bool SaveToStream(KWFile& file) override;

    bool CreateSystemObjects();
    void DestroySystemObjects();
    uint32_t GetColor() const { return mTTHeader.mulColor; }
    std::string GetTrueTypeName() const { return std::string(mTTHeader.mszFileName); }
    uint32_t GetCharWidth(uint16_t uwCode) const;
    TTF_Font* GetHandle() const { return mpTTF; }

private:
    // The glyph SDL_ttf renders for a character, kept for the font's life:
    // the same surface the renderer would make anew on every call.
    SDL_Surface* GetGlyph(uint16_t uwCode) const;

    TT_FONT_HEADER mTTHeader;
    TTF_Font* mpTTF = nullptr;
    mutable std::unordered_map<uint16_t, SDL_Surface*> mmapGlyphs;
};
