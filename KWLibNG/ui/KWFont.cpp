/*
 * Measures and draws text one character at a time, moving a pen as it goes, and reads and writes
 * the font descriptions behind it. Loading runs through the virtual LoadFromStream: the base part
 * checks a six-byte tag and reads the common header, then the derived part reads its own fields;
 * saving keeps the same order. Bitmap fonts must be attached to a render context before they can
 * draw, because attaching turns their two pictures into a glyph handle. TrueType fonts need
 * CreateSystemObjects once their header is known, and they draw straight onto the context's SDL
 * surface.
 */
#include "KWFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFile.h"
#include "KWRenderContext.h"

// Shared by all fonts and keyed by font name, so two fonts with the same name fill one entry.
std::map<std::string, std::set<wchar_t>> KWFont::mMissingCharsMap;

namespace
{
// A fixed text field read from a file ends inside its field whatever the
// file holds.
template <size_t N>
bool SerializeText(KWFile& file, char (&acText)[N])
{
    // Serialize reports success as 0, while SerializeValue reports it as true. The terminator is
    // set even after a failed transfer, so the field can be turned into a string either way.
    const bool bOK = file.Serialize(acText, static_cast<int32_t>(N)) == 0;
    acText[N - 1] = '\0';
    return bOK;
}

// The order of the fields is the file layout, and the same call serves reading and writing, so a
// reordering here changes the format in both directions.
bool SerializeHeader(KWFile& file, FONT_HEADER& header)
{
    return SerializeText(file, header.mszName) && file.SerializeValue(header.mulStyles) &&
           file.SerializeValue(header.mulHeight);
}

// A picture keeps the compression it was stored with, so that a font file
// saves back as it was read.
bool LoadPicture(KWFile& file, KWPictureSixteen& picture)
{
    // The picture header is read twice: once here to learn the compression, then again by
    // LoadFromStream. The start is remembered because that second read has to begin at the header.
    const uint32_t ulStart = file.GetPosition();
    KWPictureSixteenHeader header;
    if (!KWPictureSixteen::SerializeHeader(file, header) || file.Skip(static_cast<int32_t>(ulStart), 0) != 0)
        return false;
    if (!picture.LoadFromStream(file))
        return false;
    picture.SetCompression(header.mulCompression);
    return true;
}

uint32_t Remaining(const KWFile& file)
{
    // Both values are unsigned, so the comparison comes first: a position past the end gives 0
    // instead of a huge wrapped difference.
    return file.GetSize() > file.GetPosition() ? file.GetSize() - file.GetPosition() : 0;
}

// A glyph picture is at most 65535 pixels wide: a glyph wider than that, or
// a space that moves the pen further, is not a font's.
constexpr int64_t kLargestSpacing = 0xFFFF;

// Both limits are included: 65535 and -65535 pass, 65536 does not.
bool SpacingFits(int64_t llValue)
{
    return llValue >= -kLargestSpacing && llValue <= kLargestSpacing;
}

// Sums of widths and spaces are taken in 64 bits and handed out clamped to
// the 32 bits of the callers, so no sum overflows whatever a font holds.
int32_t Clamp32(int64_t ll)
{
    return static_cast<int32_t>(std::clamp<int64_t>(ll, INT32_MIN, INT32_MAX));
}
}  // namespace

// ---- KWFont ----

KWFont::KWFont() {}

// The name is cut to 35 characters at most, because GetName reads up to the first zero and a
// caller's full field may hold none.
KWFont::KWFont(const FONT_HEADER& header) : mHeader(header)
{
    mHeader.mszName[sizeof(mHeader.mszName) - 1] = '\0';
}

KWFont::~KWFont() {}

// The virtual detach runs while the old context is still set, so a derived font can give back what
// it holds there before the pointer is replaced. The context is borrowed, not owned.
bool KWFont::AttachToRenderContext(KWRenderContext* pContext, uint32_t /*ulFlags*/)
{
    if (mpRenderContext != nullptr)
        DetachFromRenderContext();
    mpRenderContext = pContext;
    return true;
}

bool KWFont::DetachFromRenderContext()
{
    mpRenderContext = nullptr;
    return true;
}

// Asks the object for the tag of its class and not for mcTag, so the answer does not depend on
// what a file held. The tag has no terminating zero, hence memcmp over six bytes.
bool KWFont::IsNativeFont() const
{
    char acTag[6];
    GetImplementationTag(acTag);
    return std::memcmp(acTag, "KWFONT", 6) == 0;
}

// The outcome is kept in mbValid as well as returned, which is how the constructors that take a
// file name report failure through IsValid.
bool KWFont::Load(const std::string& strName)
{
    KWFile file;
    if (file.Open(strName, KWFile::kModeRead) != KWFile::kErrNone)
    {
        mbValid = false;
        return false;
    }
    mbValid = LoadFromStream(file);
    return mbValid;
}

bool KWFont::Save(const std::string& strName)
{
    KWFile file;
    if (file.Open(strName, KWFile::kModeWrite) != KWFile::kErrNone)
        return false;
    return SaveToStream(file);
}

bool KWFont::LoadFromStream(KWFile& file)
{
    // The tag and version go straight into the members, so after a refused file GetFileTag still
    // tells what kind of file it was. The name, styles and height are left untouched in that case.
    if (file.Serialize(mcTag, 6) != 0 || !file.SerializeValue(mulVersion))
        return false;
    char acOwn[6];
    GetImplementationTag(acOwn);
    if (std::memcmp(acOwn, mcTag, 6) != 0)
    {
        KWError(false, __FILE__, __LINE__, "Error in font tag!");
        return false;
    }
    return SerializeHeader(file, mHeader);
}

bool KWFont::SaveToStream(KWFile& file)
{
    // Tag and version are replaced by those of the class before writing, so a font read from
    // another version is saved in the current layout. The derived SaveToStream relies on this when
    // it writes its own fields.
    GetImplementationTag(mcTag);
    mulVersion = GetImplementationVersion();
    return file.Serialize(mcTag, 6) == 0 && file.SerializeValue(mulVersion) && SerializeHeader(file, mHeader);
}

void KWFont::ReportMissingChar(const std::string& strFont, wchar_t c)
{
    mMissingCharsMap[strFont].insert(c);
}

// The width is unsigned and the spaces may be negative, so the sum is taken in 64 bits: width 10
// with spaces -1 and 2 gives 11.
int32_t KWFont::GetCharacterWidth(wchar_t c) const
{
    int32_t slBefore = 0, slAfter = 0;
    const uint32_t ulWidth = GetCharacterWidth(c, slBefore, slAfter);
    return Clamp32(static_cast<int64_t>(ulWidth) + slBefore + slAfter);
}

// The extra spacing is counted after the last character too. With extra 1, a first character of
// width 10 and spaces 1 and 2, then one of width 8 and spaces 1 and 3, the total is 10+1+2+8+1+1 =
// 23, with slFirst 1 and slLast 3. The overload below returns 27, which is how far
// KWNativeFont::Render moves the pen for the same pair. An empty string gives 0 for all three.
int32_t KWFont::GetWidth(const std::wstring& str, int32_t& slFirst, int32_t& slLast) const
{
    slFirst = 0;
    slLast = 0;
    int64_t llTotal = 0;
    const int64_t llExtra = GetExtraSpacing();
    for (size_t i = 0; i < str.size(); ++i)
    {
        int32_t slBefore = 0, slAfter = 0;
        llTotal += static_cast<int64_t>(GetCharacterWidth(str[i], slBefore, slAfter)) + llExtra;
        if (i == 0)
            slFirst = slBefore;
        else
            llTotal += slBefore;
        if (i + 1 == str.size())
            slLast = slAfter;
        else
            llTotal += slAfter;
    }
    return Clamp32(llTotal);
}

int32_t KWFont::GetWidth(const std::wstring& str) const
{
    int32_t slFirst = 0, slLast = 0;
    const int64_t llWidth = GetWidth(str, slFirst, slLast);
    return Clamp32(llWidth + slFirst + slLast);
}

// One pen is passed through all the calls, so a character starts where the one before left it. The
// answer is the length of the string.
uint32_t KWFont::Render(const std::wstring& str, KWGeoPoint2D& pen, const KWGeoBoundingBox2D& clip,
                        bool bSilent) const
{
    for (const wchar_t c : str)
        Render(c, pen, clip, bSilent);
    return static_cast<uint32_t>(str.size());
}

// ---- KWNativeFont ----

KWNativeFont::KWNativeFont() {}

KWNativeFont::KWNativeFont(const std::string& strName)
{
    // Inside this constructor the virtual calls made by Load already reach the overrides of
    // KWNativeFont, so the whole bitmap format is read.
    Load(strName);
}

// Builds a font from parts in memory. SaveToStream writes native.mulCount as given and then the
// whole map, so the count must equal characters.size() for the file to read back. No glyph handle
// exists until the font is attached.
KWNativeFont::KWNativeFont(const FONT_HEADER& header, const NATIVE_FONT_HEADER& native,
                           const SPACING_FONT_HEADER& spacing, const std::map<wchar_t, CharacterInfo>& characters,
                           const KWPictureSixteen& glyphs, const KWPictureSixteen& alpha)
    : KWFont(header), mNativeHeader(native), mSpacingHeader(spacing), mapCharacters(characters), mGlyphs(glyphs),
      mAlpha(alpha)
{
    GetImplementationTag(mcTag);
    mulVersion = GetImplementationVersion();
}

KWNativeFont::~KWNativeFont() {}

void KWNativeFont::GetImplementationTag(char acTag[6]) const
{
    std::memcpy(acTag, "KWFONT", 6);
}

bool KWNativeFont::AttachToRenderContext(KWRenderContext* pContext, uint32_t ulFlags)
{
    // The base call comes first because it detaches from a previous context, which unloads the old
    // handle before mulGlyphs is overwritten below.
    KWFont::AttachToRenderContext(pContext, ulFlags);
    // Bit 0 of the flags is handed on to LoadGlyphs. A handle of 0 does not make the attach fail;
    // it shows later, when Render refuses to blit.
    if (mpRenderContext != nullptr)
        mulGlyphs = mpRenderContext->LoadGlyphs(mGlyphs, mAlpha, (ulFlags & 1) != 0);
    return true;
}

bool KWNativeFont::DetachFromRenderContext()
{
    // The glyphs are unloaded before the base clears mpRenderContext, since the handle belongs to
    // that context. Zeroing the handle makes a second detach harmless.
    if (mpRenderContext != nullptr && mulGlyphs != 0)
        mpRenderContext->UnloadGlyphs(mulGlyphs);
    mulGlyphs = 0;
    return KWFont::DetachFromRenderContext();
}

// Measuring and drawing both come through here, so a lacking character is reported on either path,
// and the set absorbs the repeats. The pointer leads into the map and lasts until the map is
// cleared by a new load.
const CharacterInfo* KWNativeFont::GetCharacterInfo(wchar_t c) const
{
    auto it = mapCharacters.find(c);
    if (it != mapCharacters.end())
        return &it->second;
    ReportMissingChar(GetName(), c);
    it = mapCharacters.find(L' ');
    return it != mapCharacters.end() ? &it->second : nullptr;
}

uint32_t KWNativeFont::GetCharacterWidth(wchar_t c, int32_t& slBefore, int32_t& slAfter) const
{
    const CharacterInfo* pInfo = GetCharacterInfo(c);
    if (pInfo == nullptr)
    {
        slBefore = slAfter = 0;
        return 0;
    }
    slBefore = pInfo->mslBefore;
    slAfter = pInfo->mslAfter;
    return pInfo->mulWidth;
}

// Moves the pen by the space before, cuts the glyph's rectangle against the clip box and blits
// what is left. In silent mode the pen moves just the same but nothing is drawn, which lets a
// caller measure by rendering.
bool KWNativeFont::Render(wchar_t c, KWGeoPoint2D& pen, const KWGeoBoundingBox2D& clip, bool bSilent) const
{
    const CharacterInfo* pInfo = GetCharacterInfo(c);
    if (pInfo == nullptr)
        return false;
    const float fWidth = static_cast<float>(pInfo->mulWidth);
    const float fHeight = static_cast<float>(GetHeight());
    pen.x += static_cast<float>(pInfo->mslBefore);

    // Clipped on every side; a glyph cut on the left or at the top shows
    // its right or lower part, where it stands.
    const float fLeft = std::max(pen.x, clip.GetTopLeft().x);
    const float fTop = std::max(pen.y, clip.GetTopLeft().y);
    const float fRight = std::min(pen.x + fWidth, clip.GetBottomRight().x);
    const float fBottom = std::min(pen.y + fHeight, clip.GetBottomRight().y);
    // The comparisons are negated so that a NaN coordinate is refused along with an empty
    // rectangle.
    if (!clip.IsSomewhere() || !(fRight > fLeft) || !(fBottom > fTop))
        return false;
    // What the clip cut off on the left is skipped in the picture too. With mulX 40, width 10, pen
    // at 95 and clip edge at 98, the source runs from 43 to 50 and lands on 98 to 105. Glyphs sit
    // side by side in one row, so the vertical source starts at 0 plus the cut.
    const float fSourceX = static_cast<float>(pInfo->mulX) + (fLeft - pen.x);
    const float fSourceY = fTop - pen.y;
    const KWGeoBoundingBox2D source(fSourceX, fSourceY, fSourceX + (fRight - fLeft), fSourceY + (fBottom - fTop));
    const KWGeoBoundingBox2D destination(fLeft, fTop, fRight, fBottom);

    bool bResult = true;
    if (!bSilent)
        bResult = mpRenderContext != nullptr && mulGlyphs != 0 &&
                  mpRenderContext->BlitGlyph(mulGlyphs, source, destination);
    // The pen moves by the full width even if the glyph was partly clipped or the blit failed, so
    // the following characters keep their places.
    pen.x += fWidth + static_cast<float>(static_cast<int64_t>(pInfo->mslAfter) + GetExtraSpacing());
    return bResult;
}

bool KWNativeFont::LoadFromStream(KWFile& file)
{
    // Emptied before anything is read, so a load that fails early does not leave the characters of
    // the previous font behind.
    mapCharacters.clear();
    mSpacingHeader.mslExtra = 0;
    if (!KWFont::LoadFromStream(file))
        return false;
    if (!file.SerializeValue(mNativeHeader.mulReserved) || !file.SerializeValue(mNativeHeader.mulBaseLine) ||
        !file.SerializeValue(mNativeHeader.mulCount))
        return false;
    // The extra spacing is stored in version 512; for other versions it keeps the 0 set above.
    if (mulVersion == 512 && !file.SerializeValue(mSpacingHeader.mslExtra))
        return false;
    if (!SpacingFits(mSpacingHeader.mslExtra))
    {
        KWError(false, __FILE__, __LINE__, "The extra spacing of font %s lies outside a picture", GetName().c_str());
        return RefuseSpacing();
    }
    // A count larger than the records the file can hold is a lie; nothing
    // is read for it.
    if (static_cast<uint64_t>(mNativeHeader.mulCount) * 18u > Remaining(file))
        return false;
    // A record is a 2-byte code and four 4-byte values, 18 bytes in all, so a count of 100 needs
    // 1800 bytes still in the file to get this far.
    for (uint32_t i = 0; i < mNativeHeader.mulCount; ++i)
    {
        uint16_t uwCode = 0;
        CharacterInfo info;
        if (!file.SerializeValue(uwCode) || !file.SerializeValue(info.mulX) || !file.SerializeValue(info.mulWidth) ||
            !file.SerializeValue(info.mslBefore) || !file.SerializeValue(info.mslAfter))
            return false;
        // The width is unsigned and needs an upper limit alone. With these limits one character
        // adds at most 4 * 65535 = 262140 to a sum, extra spacing included.
        if (info.mulWidth > kLargestSpacing || !SpacingFits(info.mslBefore) || !SpacingFits(info.mslAfter))
        {
            KWError(false, __FILE__, __LINE__, "The spacing of character %u in font %s lies outside a picture",
                    static_cast<uint32_t>(uwCode), GetName().c_str());
            return RefuseSpacing();
        }
        // A code that occurs twice keeps its last record.
        mapCharacters[static_cast<wchar_t>(uwCode)] = info;
    }
    if (LoadPicture(file, mGlyphs) && LoadPicture(file, mAlpha))
        return true;
    // Glyph surfaces are made from both pictures when the font is attached:
    // a font with one picture refused keeps neither.
    mGlyphs = KWPictureSixteen();
    mAlpha = KWPictureSixteen();
    KWError(false, __FILE__, __LINE__, "Unable to read the glyph pictures of font %s", GetName().c_str());
    return false;
}

bool KWNativeFont::RefuseSpacing()
{
    // An invalid font is still measured and drawn with, as an empty one.
    mapCharacters.clear();
    // GetWidth adds the extra spacing for characters without a record too, so a value left here
    // would give text in an emptied font a width.
    mSpacingHeader.mslExtra = 0;
    return false;
}

bool KWNativeFont::SaveToStream(KWFile& file)
{
    if (!KWFont::SaveToStream(file))
        return false;
    // Mirrors LoadFromStream. The extra spacing is written without a condition because the base
    // has just stored version 512, the one whose reader expects it.
    if (!file.SerializeValue(mNativeHeader.mulReserved) || !file.SerializeValue(mNativeHeader.mulBaseLine) ||
        !file.SerializeValue(mNativeHeader.mulCount) || !file.SerializeValue(mSpacingHeader.mslExtra))
        return false;
    for (auto& entry : mapCharacters)
    {
        uint16_t uwCode = static_cast<uint16_t>(entry.first);
        CharacterInfo& info = entry.second;
        if (!file.SerializeValue(uwCode) || !file.SerializeValue(info.mulX) || !file.SerializeValue(info.mulWidth) ||
            !file.SerializeValue(info.mslBefore) || !file.SerializeValue(info.mslAfter))
            return false;
    }
    return mGlyphs.SaveToStream(file) && mAlpha.SaveToStream(file);
}

// ---- KWTrueTypeFont ----

KWTrueTypeFont::KWTrueTypeFont() {}

KWTrueTypeFont::KWTrueTypeFont(const std::string& strName)
{
    // Load fills in the file name, height and styles that CreateSystemObjects needs, so the order
    // of the two calls matters.
    Load(strName);
    CreateSystemObjects();
}

KWTrueTypeFont::KWTrueTypeFont(const FONT_HEADER& header, const TT_FONT_HEADER& ttHeader)
    : KWFont(header), mTTHeader(ttHeader)
{
    mTTHeader.mszFileName[sizeof(mTTHeader.mszFileName) - 1] = '\0';
    GetImplementationTag(mcTag);
    mulVersion = GetImplementationVersion();
    CreateSystemObjects();
}

KWTrueTypeFont::~KWTrueTypeFont()
{
    DestroySystemObjects();
}

void KWTrueTypeFont::GetImplementationTag(char acTag[6]) const
{
    std::memcpy(acTag, "KWTTFT", 6);
}

// Reads the description and leaves mpTTF and the cached glyphs alone. After loading into a font
// already in use, CreateSystemObjects must be called for the new file, size and colour to take
// effect.
bool KWTrueTypeFont::LoadFromStream(KWFile& file)
{
    if (!KWFont::LoadFromStream(file))
        return false;
    return SerializeText(file, mTTHeader.mszFileName) && file.SerializeValue(mTTHeader.mulColor);
}

bool KWTrueTypeFont::SaveToStream(KWFile& file)
{
    return KWFont::SaveToStream(file) && SerializeText(file, mTTHeader.mszFileName) &&
           file.SerializeValue(mTTHeader.mulColor);
}

// Opens the TrueType file named in the header, first by its exact name and then ignoring case. The
// old font and its glyphs are dropped first, so a failure leaves the font without a handle: widths
// are then 0 and Render returns false.
bool KWTrueTypeFont::CreateSystemObjects()
{
    DestroySystemObjects();
    std::string strName = GetTrueTypeName();
    if (strName.find(".ttf") == std::string::npos)
        strName += ".ttf";
    std::FILE* pStream = std::fopen(strName.c_str(), "rb");
    if (pStream == nullptr)
        pStream = KWFile::open_caseinsensitive(strName.c_str(), "rb");
    if (pStream == nullptr)
        return false;
    // The 1 makes the SDL_RWops own the stream. Until it exists the stream must be closed by hand;
    // afterwards closing the ops closes both.
    SDL_RWops* pOps = SDL_RWFromFP(pStream, 1);
    if (pOps == nullptr)
    {
        std::fclose(pStream);
        return false;
    }
    if (TTF_WasInit() == 0 && TTF_Init() < 0)
    {
        SDL_RWclose(pOps);
        return false;
    }
    // The 1 hands pOps to SDL_ttf, which closes it on failure as well, so it must not be closed
    // again below. The height is capped because the size parameter is a signed int.
    mpTTF = TTF_OpenFontRW(pOps, 1, static_cast<int>(std::min<uint32_t>(GetHeight(), 0x7FFFFFFF)));
    if (mpTTF == nullptr)
        return false;
    int slStyle = TTF_STYLE_NORMAL;
    if ((GetStyles() & kStyleBold) != 0)
        slStyle |= TTF_STYLE_BOLD;
    if ((GetStyles() & kStyleItalic) != 0)
        slStyle |= TTF_STYLE_ITALIC;
    TTF_SetFontStyle(mpTTF, slStyle);
    return true;
}

// May be called repeatedly, since the map is emptied and the handle reset. The cached surfaces
// belong to this font and are freed here.
void KWTrueTypeFont::DestroySystemObjects()
{
    for (auto& entry : mmapGlyphs)
        if (entry.second != nullptr)
            SDL_FreeSurface(entry.second);
    mmapGlyphs.clear();
    if (mpTTF != nullptr)
        TTF_CloseFont(mpTTF);
    mpTTF = nullptr;
}

uint32_t KWTrueTypeFont::GetBaseLine() const
{
    return mpTTF != nullptr ? static_cast<uint32_t>(std::max(0, TTF_FontAscent(mpTTF))) : 0;
}

uint32_t KWTrueTypeFont::GetCharWidth(uint16_t uwCode) const
{
    if (mpTTF == nullptr)
        return 0;
    // SDL_ttf measures a zero-terminated string of 16-bit codes, so the character is wrapped as a
    // string of one.
    const Uint16 auwText[2] = {uwCode, 0};
    int w = 0, h = 0;
    if (TTF_SizeUNICODE(mpTTF, auwText, &w, &h) != 0 || w < 0)
        return 0;
    return static_cast<uint32_t>(w);
}

uint32_t KWTrueTypeFont::GetCharacterWidth(wchar_t c, int32_t& slBefore, int32_t& slAfter) const
{
    slBefore = slAfter = 0;
    return GetCharWidth(static_cast<uint16_t>(c));
}

// Needs an open mpTTF, which Render checks before calling. The surface stays owned by the cache,
// so callers must not free it.
SDL_Surface* KWTrueTypeFont::GetGlyph(uint16_t uwCode) const
{
    auto it = mmapGlyphs.find(uwCode);
    if (it != mmapGlyphs.end())
        return it->second;
    const Uint16 auwText[2] = {uwCode, 0};
    SDL_Color color;
    // Unpacks the colour from the lowest byte up: 0x00FF8040 gives red 64, green 128 and blue 255.
    color.r = static_cast<Uint8>(mTTHeader.mulColor & 0xFF);
    color.g = static_cast<Uint8>((mTTHeader.mulColor >> 8) & 0xFF);
    color.b = static_cast<Uint8>((mTTHeader.mulColor >> 16) & 0xFF);
    color.unused = 0;
    SDL_Surface* pGlyph = TTF_RenderUNICODE_Solid(mpTTF, auwText, color);
    // The glyph's background is colour 0 of its palette.
    if (pGlyph != nullptr)
        SDL_SetColorKey(pGlyph, SDL_SRCCOLORKEY, 0);
    // A null result is stored too, so a character that could not be rendered is not tried again
    // until the cache is emptied.
    mmapGlyphs[uwCode] = pGlyph;
    return pGlyph;
}

bool KWTrueTypeFont::Render(wchar_t c, KWGeoPoint2D& pen, const KWGeoBoundingBox2D& clip, bool bSilent) const
{
    // The cast gives null both for a detached font and for a context of another kind; drawing
    // needs the draw manager and surface that KWNativeRenderContext supplies.
    const KWNativeRenderContext* pContext = dynamic_cast<const KWNativeRenderContext*>(mpRenderContext);
    if (pContext == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "True type font without rendercontext!");
        return false;
    }
    KWDrawManager* pManager = pContext->GetDrawManager();
    SDL_Surface* pTarget = pManager != nullptr ? pManager->GetSurface(pContext->GetSurface()) : nullptr;
    if (pTarget == nullptr || mpTTF == nullptr)
        return false;
    SDL_Surface* pGlyph = GetGlyph(static_cast<uint16_t>(c));
    if (pGlyph == nullptr)
        return false;

    int32_t slX = KWDrawTruncate(pen.x), slY = KWDrawTruncate(pen.y);
    int32_t slW = pGlyph->w, slH = pGlyph->h;
    int32_t slSourceX = 0, slSourceY = 0;
    const int32_t slLeft = KWDrawTruncate(clip.GetTopLeft().x), slTop = KWDrawTruncate(clip.GetTopLeft().y);
    const int32_t slRight = KWDrawTruncate(clip.GetBottomRight().x);
    const int32_t slBottom = KWDrawTruncate(clip.GetBottomRight().y);
    // Cutting at the left or top moves the source by the same amount. A glyph 12 wide at x 5 with
    // the clip from 8 to 15 gets source x 3 and width 9, and the right edge then trims the width
    // to 7.
    if (slX < slLeft)
    {
        slSourceX = slLeft - slX;
        slW -= slSourceX;
        slX = slLeft;
    }
    if (slY < slTop)
    {
        slSourceY = slTop - slY;
        slH -= slSourceY;
        slY = slTop;
    }
    slW = std::min(slW, slRight - slX);
    slH = std::min(slH, slBottom - slY);
    if (slW <= 0 || slH <= 0)
        return true;
    // SDL_Rect holds 16-bit coordinates, so a position outside that range is not blitted, as the
    // cast would wrap it to somewhere else on the surface.
    if (!bSilent && slX < 0x8000 && slY < 0x8000 && slX > -0x8000 && slY > -0x8000)
    {
        SDL_Rect source = {static_cast<Sint16>(slSourceX), static_cast<Sint16>(slSourceY), static_cast<Uint16>(slW),
                           static_cast<Uint16>(slH)};
        SDL_Rect destination = {static_cast<Sint16>(slX), static_cast<Sint16>(slY), 0, 0};
        SDL_UpperBlit(pGlyph, &source, pTarget, &destination);
    }
    // Uses the uncut glyph width plus one pixel, so a glyph 12 wide moves the pen by 13 however
    // much of it was clipped.
    pen.x += static_cast<float>(pGlyph->w + 1);
    return true;
}
