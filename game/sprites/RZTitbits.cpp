// The debris manager: ownership, the tick with its clean-up and cap, the
// saved section of the manager and of one titbit, and the debug text.
#include "RZTitbits.h"

#include "RZLevelEngine.h"
#include "RZSectorMotion.h"
#include "RZSpriteElement.h"
#include "RZSpriteEngine.h"
#include "RZSpriteFontManager.h"
#include "RZSpriteSound.h"

#include "KWError.h"
#include "KWFile.h"
#include "KWFont.h"
#include "KWSimpleTextRenderer.h"

#include <algorithm>

// Null while no manager exists: creating a titbit then returns false, and numbers are not drawn.
RZTitbits* RZTitbits::mpInstance = nullptr;
RZSpriteFontManager* RZSpriteFontManager::mpInstance = nullptr;
RZSpriteSound* RZSpriteSound::mpSound = nullptr;

namespace
{
const char* const kFontName = "Titbits";

// Returns false so that a caller can report and leave in one statement. The line it records is
// this helper's, so the reason must tell the failures apart.
bool Failed(const char* pszReason)
{
    KWError(false, __FILE__, __LINE__, "Serialize failed reason is %s", pszReason);
    return false;
}

bool Failed(KWFile& file) { return Failed(file.TranslateLastError().c_str()); }

// The kinds that fade, go with a grayed causer and count towards the cap.
bool IsCleanedUp(typeTitbit eKind) { return eKind <= RZTitbitKind::kGrenadeSplinter || eKind == RZTitbitKind::kBullet; }

// False for a titbit without a causer, for a causer without a position and for one whose sector is
// not a motion area; such titbits are not removed on this ground.
bool IsCauserGrayed(RZSpriteElement* pCauser)
{
    if (pCauser == nullptr || pCauser->GetPositionInterface() == nullptr)
        return false;
    const auto* pArea = dynamic_cast<const RZSectorMotionArea*>(pCauser->GetPositionInterface()->GetSector());
    return pArea != nullptr && pArea->IsGrayed();
}
}  // namespace

// ---- Manager -------------------------------------------------------------

RZTitbits::RZTitbits()
    : mpFont(RZSpriteFontManager::Font(kFontName)), mpFontShadow(RZSpriteFontManager::Font(kFontName))
{
    mpInstance = this;
    if (mpFont != nullptr)
        mpFont->AttachToRenderContext(&mRenderContext, 0);
    // Both fonts are asked for under the same name and may be one object, which is then attached
    // just once.
    if (mpFontShadow != nullptr && mpFontShadow != mpFont)
        mpFontShadow->AttachToRenderContext(&mRenderContext, 0);
}

RZTitbits::~RZTitbits()
{
    // Done first, while mpInstance and the fonts are still in place for the titbits' destructors.
    Clear();
    // The fonts stay with the font manager: they must not keep pointing at our context.
    if (mpFont != nullptr && mpFont->GetRenderContext() == &mRenderContext)
        mpFont->DetachFromRenderContext();
    if (mpFontShadow != nullptr && mpFontShadow->GetRenderContext() == &mRenderContext)
        mpFontShadow->DetachFromRenderContext();
    // A manager created later may have taken over the pointer, which must then stay.
    if (mpInstance == this)
        mpInstance = nullptr;
}

void RZTitbits::Clear()
{
    std::vector<RZTitbitElement*> vectTitbits;
    // The member is emptied before the first delete, so nothing that runs during the deletions can
    // find a dead titbit through GetTitbits.
    vectTitbits.swap(mvectTitbits);
    for (RZTitbitElement* pTitbit : vectTitbits)
        delete pTitbit;
}

// Appending keeps the vector in order of age, which the cap in Hourglass relies on to drop the
// oldest. A titbit must be added once only, as each entry is deleted.
void RZTitbits::AddTitbit(RZTitbitElement* pTitbit)
{
    mvectTitbits.push_back(pTitbit);
    if (RZSpriteEngine::mpEngine != nullptr)
        RZSpriteEngine::mpEngine->AddDisplayable(pTitbit->AsDisplayable());
}

// Three passes: faded pieces and those of a grayed causer go first, then the surplus over the cap,
// then the rest are ticked. Removing before ticking spares work on titbits that are about to go.
void RZTitbits::Hourglass()
{
    uint32_t ulCounted = 0;
    auto kept = mvectTitbits.begin();
    for (RZTitbitElement* pTitbit : mvectTitbits)
    {
        // This is where flying pieces end, since their own tick does not report them finished.
        // Survivors are moved down in place; the write position cannot overtake the read position.
        if (IsCleanedUp(pTitbit->GetKind()) &&
            (pTitbit->GetFadeAlpha() == 0 || IsCauserGrayed(pTitbit->GetCauser())))
        {
            delete pTitbit;
            continue;
        }
        ulCounted += IsCleanedUp(pTitbit->GetKind()) ? 1u : 0u;
        *kept++ = pTitbit;
    }
    mvectTitbits.erase(kept, mvectTitbits.end());

    // The oldest go first; grenades, blood and numbers are not counted.
    kept = mvectTitbits.begin();
    for (RZTitbitElement* pTitbit : mvectTitbits)
    {
        // With 33 counted titbits the first three in the vector are deleted and 30 stay. Uncounted
        // kinds in between are passed over and keep their places.
        if (ulCounted > kulMostFlying && IsCleanedUp(pTitbit->GetKind()))
        {
            --ulCounted;
            delete pTitbit;
            continue;
        }
        *kept++ = pTitbit;
    }
    mvectTitbits.erase(kept, mvectTitbits.end());

    // A tick may make new titbits: walk by index over those there now.
    const size_t ulTicked = mvectTitbits.size();
    // The results are noted first and the deletions made afterwards, so the indices stay valid
    // during the ticks even if an addition moves the vector's storage.
    std::vector<bool> vectFinished(ulTicked, false);
    for (size_t i = 0; i < ulTicked; ++i)
        vectFinished[i] = !mvectTitbits[i]->Hourglass();
    size_t ulKept = 0;
    for (size_t i = 0; i < mvectTitbits.size(); ++i)
    {
        // Titbits added during the ticks lie beyond ulTicked: they are kept and get their first
        // tick next time.
        if (i < ulTicked && vectFinished[i])
            delete mvectTitbits[i];
        else
            mvectTitbits[ulKept++] = mvectTitbits[i];
    }
    mvectTitbits.resize(ulKept);
}

void RZTitbits::RenderText(const std::wstring& strText, const KWGeoBoundingBox2D& box, uint32_t ulFlags,
                           bool bOffset) const
{
    // The shadow pass comes first so that the text proper lies on top of it. Both passes draw to
    // the surface last given to SetTextSurface.
    KWSimpleTextRenderer renderer;
    if (bOffset && mpFontShadow != nullptr)
        renderer.Render(mpFontShadow, strText, box + KWGeoVector2D(1.0f, 1.0f), ulFlags, 0, true);
    if (mpFont != nullptr)
        renderer.Render(mpFont, strText, box, ulFlags, 0, true);
}

bool RZTitbits::Serialize(KWFile& file)
{
    if (file.IsWriting())
    {
        uint32_t ulCount = static_cast<uint32_t>(mvectTitbits.size());
        if (!file.SerializeValue(ulCount))
            return Failed(file);
        for (RZTitbitElement* pTitbit : mvectTitbits)
        {
            // The kind stands ahead of the section because reading needs it to create the titbit,
            // with its frames and surface, before the section can be filled in.
            uint32_t ulKind = pTitbit->GetKind();
            if (!file.SerializeValue(ulKind))
                return Failed(file);
            if (!pTitbit->Serialize(file))
                return false;
        }
        return true;
    }
    // Reading replaces the present titbits. They are gone even if the load fails further on.
    Clear();
    uint32_t ulCount = 0;
    if (!file.SerializeValue(ulCount))
        return Failed(file);
    // Every titbit makes a sprite and a surface: a count beyond the file is refused first.
    if (static_cast<uint64_t>(ulCount) * RZTitbitElement::kullLeastSavedSize >
        static_cast<uint64_t>(file.GetSize() - file.GetPosition()))
        return Failed("the titbit count runs past the file");
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        uint32_t ulKind = 0;
        if (!file.SerializeValue(ulKind))
            return Failed(file);
        RZTitbitElement* pTitbit = new RZTitbitElement();
        // The causer is left null here and restored by the titbit's own section.
        if (!pTitbit->Create(ulKind, nullptr))
        {
            delete pTitbit;
            return Failed("no debris manager");
        }
        // No delete on this failure: Create has already handed the titbit to the manager, which
        // frees it.
        if (!pTitbit->Serialize(file))
            return false;
    }
    return true;
}

// ---- One titbit's section ----------------------------------------------------

bool RZTitbitElement::Serialize(KWFile& file)
{
    if (mpSprite == nullptr)
        return Failed("a titbit without a sprite");
    if (!mpSprite->Serialize(file))
        return false;
    // A causer no longer in the world's element array has been deleted: it is saved as none.
    RZLevelElement* pCauser = nullptr;
    if (file.IsWriting() && mpCauser != nullptr)
    {
        const KWList<RZSpriteElement*>& listElements = RZSpriteEngine::Elements();
        if (listElements.Find(mpCauser, true) >= 0)
            pCauser = mpCauser;
    }
    // Works in both directions: when writing it takes the causer chosen above, when reading
    // pCauser starts null and is filled in.
    if (!RZLevelEngine::Get().SerializeElementPointer(file, pCauser))
        return false;
    if (file.IsReading())
    {
        mpCauser = dynamic_cast<RZSpriteElement*>(pCauser);
        // A null causer is valid; a pointer that is set but of another type is refused.
        if (pCauser != nullptr && mpCauser == nullptr)
            return Failed("a causer that is not an element");
    }
    // The number travels as an unsigned word with its bits unchanged: -5 is stored as 4294967291
    // and becomes -5 again.
    uint32_t ulNumber = static_cast<uint32_t>(mslNumber);
    // Read into a local so that the value from the file can be compared with the kind the titbit
    // was made for.
    uint32_t ulKind = meKind;
    if (!file.SerializeValue(meAnimation) || !file.SerializeValue(ulNumber) || !file.SerializeValue(ulKind))
        return Failed(file);
    mslNumber = static_cast<int32_t>(ulNumber);
    // The frames and the surface were made for the kind of the entry.
    if (ulKind != meKind)
        return Failed("a titbit kind that differs from its entry");
    return IDisplayable::Serialize(file);
}
