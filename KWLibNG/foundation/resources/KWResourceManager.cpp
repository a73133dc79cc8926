/*
 * Reads resource files into tables of surfaces, strings, sample names and cursor data, and hands
 * these out by resource id. Attaching a file walks its records once: each new id gets an entry
 * with its file, payload position and type, and most payloads are loaded on the spot. The getters
 * go through Find, which returns what is loaded or has RecoverResource read the payload again from
 * the noted position. Reference counts drive the other direction: when a count falls back to 0,
 * the surfaces of certain types are deleted until the next request. The loaders serve both paths,
 * with id 0 meaning a first pass over a file, so 0 cannot be used to recover a resource. The
 * public entry points share one recursive mutex, because they call one another while holding it.
 */
#include "KWResourceManager.h"

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWPictureSixteen.h"

#include <algorithm>
#include <cstring>

KWResourceManager* KWResourceManager::mpResourceManager = nullptr;

namespace
{
const char* const kSource = "KWLibNG/KWResourceManager";
constexpr uint32_t kOnDemand = 1u;
// Counted in units, not bytes: the limit is 8192 bytes for 16-bit text and 4096 bytes for sample
// names.
constexpr uint16_t kLongestString = 4096;

bool ReadField(KWFile& file, void* pData, int32_t slBytes)
{
    return file.Serialize(pData, slBytes) == 0;
}

// Whether the whole picture stream at the file position lies in the file;
// its length in bytes goes to ulBytes. The position is left unchanged.
bool PictureFits(KWFile& file, uint32_t& ulBytes)
{
    const uint32_t ulStart = file.GetPosition();
    uint16_t uwWidth = 0, uwHeight = 0;
    uint32_t ulCompression = 0, ulSize = 0;
    const bool bHeader = file.SerializeValue(uwWidth) && file.SerializeValue(uwHeight) &&
                         file.SerializeValue(ulCompression) && file.SerializeValue(ulSize);
    file.Skip(static_cast<int32_t>(ulStart), 0);
    // The header is 2 + 2 + 4 + 4 = 12 bytes, so a picture with ulSize 100 takes 112 bytes in the
    // stream.
    ulBytes = 12u + ulSize;
    // The header test has to come first: with fewer than 12 bytes left the unsigned subtraction
    // would wrap to a huge number and let any size pass.
    return bHeader && ulSize <= file.GetSize() - ulStart - 12u;
}
}  // namespace

// The draw manager pointer is copied here, so a draw manager has to exist before this object is
// built for pictures to get surfaces. While the pointer is null, pictures are still read but their
// places hold 0.
KWResourceManager::KWResourceManager() : mpDrawManager(KWDrawManager::mpDrawManager)
{
    mpResourceManager = this;
    KWCursorResources::mpInstalled = this;
    KWWidgetResources::mpInstance = this;
}

KWResourceManager::~KWResourceManager()
{
    // File entries hold plain pointers to these files and reloads read through them, which is why
    // the files stay open until the manager goes. Both lists own their files.
    for (KWList<KWFile*>* pList : {&mlistFiles, &mlistPartialFiles})
    {
        while (pList->Size() > 0)
        {
            KWFile* pFile = pList->GetFirst();
            pList->DeleteFirst();
            pFile->Close();
            delete pFile;
        }
    }
    // The static pointers are cleared only while they still name this object; a manager built
    // later may have replaced them and must stay installed.
    if (mpResourceManager == this)
        mpResourceManager = nullptr;
    if (KWCursorResources::mpInstalled == this)
        KWCursorResources::mpInstalled = nullptr;
    if (KWWidgetResources::mpInstance == this)
        KWWidgetResources::mpInstance = nullptr;
}

// Exactly four bytes are compared, so the type needs no terminating zero, but a trailing space as
// in "PIC " counts. The state number is the number of picture places of a widget; for an unknown
// type *pulStates is left as it was.
KWResourceManager::Kind KWResourceManager::KindOf(const char* pacType, uint32_t* pulStates)
{
    struct Entry
    {
        const char* pszType;
        Kind kind;
        uint32_t ulStates;
    };
    static const Entry kTypes[] = {
        {"PIC ", Kind::Picture, 1}, {"PICC", Kind::Collection, 0}, {"BTTN", Kind::Widget, 4},
        {"TOGL", Kind::Widget, 5},  {"NPTF", Kind::Widget, 6},     {"SLID", Kind::Widget, 6},
        {"RDO ", Kind::Widget, 7},  {"CUR ", Kind::Cursor, 0},     {"TEXT", Kind::Text, 0},
        {"WAVE", Kind::Wave, 0},
    };
    for (const Entry& entry : kTypes)
    {
        if (std::memcmp(entry.pszType, pacType, 4) == 0)
        {
            if (pulStates != nullptr)
                *pulStates = entry.ulStates;
            return entry.kind;
        }
    }
    return Kind::Unknown;
}

// The file must start with "SRES" and version 256 (0x100) before its records are read. On success
// the manager owns the open file; on failure it is kept only if entries already point to it.
bool KWResourceManager::AttachResourceFile(const std::string& strPath)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    KWFile* pFile = new KWFile();
    if (pFile->Open(strPath, KWFile::kModeRead) != 0)
    {
        delete pFile;
        return false;
    }
    char acMagic[4] = {0, 0, 0, 0};
    uint32_t ulVersion = 0;
    if (!ReadField(*pFile, acMagic, 4) || std::memcmp(acMagic, "SRES", 4) != 0)
    {
        KWError(false, kSource, __LINE__, "Tried to add a file which is not a resource to the resource manager");
        delete pFile;
        return false;
    }
    if (!pFile->SerializeValue(ulVersion) || ulVersion != 256)
    {
        KWError(false, kSource, __LINE__, "Unsupported version of the resource file");
        delete pFile;
        return false;
    }
    // The size before loading shows afterwards whether this file registered anything. With 40
    // entries before and 43 after a failure, three entries point to the file and it must live on;
    // with 40 still, nothing refers to it and it can go.
    const size_t previousEntries = mmapFileEntries.size();
    if (!LoadFileResourceVersion100(*pFile))
    {
        // Records registered so far may still be reloaded from this file.
        if (mmapFileEntries.size() != previousEntries)
            mlistPartialFiles.InsertFirst(pFile);
        else
            delete pFile;
        return false;
    }
    mlistFiles.InsertFirst(pFile);
    return true;
}

bool KWResourceManager::LoadFileResourceVersion100(KWFile& file)
{
    // A file cut short is refused with a report; what it registered before
    // the cut stays usable.
    uint32_t ulCount = 0;
    if (!file.SerializeValue(ulCount))
    {
        KWError(false, kSource, __LINE__, "Resource file ends inside its record table");
        return false;
    }
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        // The fifth byte stays zero, so the type can be printed with %s in the report below.
        char acType[5] = {0, 0, 0, 0, 0};
        int32_t slId = 0;
        if (!ReadField(file, acType, 4) || !file.SerializeValue(slId))
        {
            KWError(false, kSource, __LINE__, "Resource file ends inside its record table");
            return false;
        }
        // Must be set before a loader runs: the loaders get id 0 here, and PrepareLoad replaces it
        // with this one.
        mslCurrentId = slId;
        // emplace leaves an existing count alone, so an id that occurs again in a later file does
        // not lose the references already taken.
        mmapReferences.emplace(slId, 0u);
        bool bLoaded = true;
        switch (KindOf(acType, nullptr))
        {
        case Kind::Text: bLoaded = LoadStringTableResource(&file, 0); break;
        case Kind::Wave: bLoaded = LoadWaveTableResource(&file, 0); break;
        // The length of a record follows from its type, so an unknown one cannot be stepped over
        // and reading ends here.
        case Kind::Unknown:
            KWError(false, kSource, __LINE__, "Unsupported resource type in resource file (%s)", acType);
            return false;
        default: bLoaded = LoadPictureBearing(&file, 0, acType); break;
        }
        if (!bLoaded)
            return false;  // reported by the loader
        // The loaders do not check the result of every read, so a read error inside a payload is
        // caught here, before the next record is taken from a wrong position.
        if (file.GetLastError() == KWFile::kErrRead)
        {
            KWError(false, kSource, __LINE__, "Resource %d is cut short in its resource file", slId);
            return false;
        }
    }
    return true;
}

// Serves two cases. With slId 0 it fills in the current id, registers the payload if the id is new
// and returns the given file, already at the payload. Otherwise it ignores pFile and moves the
// registered file to the noted position; null means an unknown id or a failed seek.
KWFile* KWResourceManager::PrepareLoad(KWFile* pFile, int32_t& slId, bool& bFresh, const char* pacType)
{
    bFresh = slId == 0;
    if (bFresh)
    {
        slId = mslCurrentId;
        // The first registration of an id wins: later reloads go to the file that brought it
        // first.
        if (mmapFileEntries.find(slId) != mmapFileEntries.end())
            return pFile;  // already registered: read past, keep nothing
        KWResourceFileEntry entry;
        entry.mpFile = pFile;
        // The record's type and id have been read by now, so this is the start of the payload,
        // which is where a reload has to begin.
        entry.mulPosition = static_cast<uint32_t>(pFile->Tell());
        std::memcpy(entry.macType, pacType, 4);
        mmapFileEntries.emplace(slId, entry);
        return pFile;
    }
    auto it = mmapFileEntries.find(slId);
    if (it == mmapFileEntries.end())
        return nullptr;
    KWFile* pSource = it->second.mpFile;
    if (pSource->Skip(static_cast<int32_t>(it->second.mulPosition), 0) != 0)
        return nullptr;
    return pSource;
}

// A place holding 0 has no surface and is passed over. The list ends up empty even without a draw
// manager.
void KWResourceManager::DeleteSurfaceOfPictureResource(SurfaceList& surfaces)
{
    for (int32_t sl = 0; sl < surfaces.Size(); ++sl)
        if (surfaces.Get(sl) != 0 && mpDrawManager != nullptr)
            mpDrawManager->DeleteSurface(surfaces.Get(sl));
    surfaces.Clear();
}

// Reads the type's own header, works out how many places there are and which hold a picture, then
// reads or skips the pictures in order. Even when nothing is kept, the file must end up behind the
// payload, since the next record starts there.
bool KWResourceManager::LoadPictureBearing(KWFile* pFileGiven, int32_t slId, const char* pacType)
{
    bool bFresh = false;
    // Has to be worked out before PrepareLoad, which registers the id and would make every record
    // look known.
    const bool bKnownBefore = slId != 0 || mmapFileEntries.count(mslCurrentId) != 0;
    KWFile* pFile = PrepareLoad(pFileGiven, slId, bFresh, pacType);
    if (pFile == nullptr)
        return false;
    // A fresh load of an id registered earlier only reads past its payload.
    const bool bKeepNothing = bFresh && bKnownBefore;
    // On a reload the old surfaces go first; otherwise the assignment to the map further down
    // would overwrite their numbers and nobody could delete them.
    if (!bFresh)
    {
        auto it = mmapSurfaces.find(slId);
        if (it != mmapSurfaces.end())
        {
            DeleteSurfaceOfPictureResource(it->second);
            mmapSurfaces.erase(it);
        }
    }

    uint32_t ulStates = 0;
    const Kind kind = KindOf(pacType, &ulStates);
    uint32_t ulFlags = 0;
    KWResourceMouseEntry cursor;
    // These defaults describe a plain "PIC ": one place, with bit 0 of the mask set. The branches
    // below change them for the other kinds.
    uint32_t ulPictures = 1;
    uint32_t ulMask = 1;
    uint32_t ulPlaces = 1;
    if (kind == Kind::Cursor)
    {
        uint16_t uwX = 0, uwY = 0;
        pFile->SerializeValue(ulFlags);
        pFile->SerializeValue(cursor.muwFlags);
        pFile->SerializeValue(uwX);
        pFile->SerializeValue(uwY);
        pFile->SerializeValue(cursor.muwFrameLength);
        pFile->SerializeValue(ulPictures);
        cursor.mHotSpot = KWGeoPoint2D(static_cast<float>(uwX), static_cast<float>(uwY));
        ulFlags = 0;  // cursors are never loaded on demand
        // All bits set: cursors, like collections, store a picture for each place, and the mask
        // test below lets all of them through.
        ulMask = 0xFFFFFFFFu;
        ulPlaces = ulPictures;
    }
    else
    {
        pFile->SerializeValue(ulFlags);
        if (kind == Kind::Collection)
        {
            pFile->SerializeValue(ulPictures);
            ulMask = 0xFFFFFFFFu;
            ulPlaces = ulPictures;
        }
        else if (kind == Kind::Widget)
        {
            // Bit n tells whether state n has a picture in the stream. A "TOGL" with mask 19
            // (binary 10011) stores three pictures for places 0, 1 and 4; places 2 and 3 stay 0.
            pFile->SerializeValue(ulMask);
            ulPlaces = ulStates;
        }
    }
    // Every picture takes at least its 12-byte header: a count the file
    // cannot hold stops here instead of sizing a list from it.
    if (kind == Kind::Collection || kind == Kind::Cursor)
    {
        // Multiplied in 64 bits, as a large count would wrap in 32: 357913942 * 12 is 4294967304,
        // which would shrink to 8 and pass the test.
        if (static_cast<uint64_t>(ulPlaces) * 12u > pFile->GetSize() - pFile->GetPosition())
        {
            KWError(false, kSource, __LINE__, "Corrupted picture count in resource %d", slId);
            return false;
        }
    }
    // A first pass over an on-demand resource only registers it and steps over its pictures. The
    // first getter call then comes back with a real id, bFresh is false and the surfaces are made.
    const bool bMakeSurfaces = !bKeepNothing && !(bFresh && (ulFlags & kOnDemand) != 0);
    SurfaceList surfaces;
    surfaces.Resize(static_cast<int32_t>(ulPlaces));
    for (uint32_t ul = 0; ul < ulPlaces; ++ul)
    {
        surfaces[static_cast<int32_t>(ul)] = 0;
        // The bit number is taken modulo 32, because shifting a 32-bit value by 32 or more is
        // undefined. Collections and cursors may have more places than that, and their full mask
        // gives the same answer for each.
        if ((ulMask & (1u << (ul & 31u))) == 0 || (kind == Kind::Widget && ul >= 32))
            continue;
        uint32_t ulBytes = 0;
        if (!PictureFits(*pFile, ulBytes))
        {
            KWError(false, kSource, __LINE__, "Resource %d is cut short in its resource file", slId);
            return false;
        }
        if (!bMakeSurfaces)
        {
            pFile->Skip(static_cast<int32_t>(ulBytes), 1);
            continue;
        }
        KWPictureSixteen picture;
        // A picture that fails to load leaves 0 in its place, so the indexes of the pictures after
        // it do not shift.
        if (!picture.LoadFromStream(*pFile))
            continue;
        uint32_t ulSurface = 0;
        if (mpDrawManager != nullptr && picture.GetWidth() > 0 && picture.GetHeight() > 0)
        {
            ulSurface = mpDrawManager->CreateSurface(picture.GetWidth(), picture.GetHeight(), 0, false);
            // CreateSurface reports failure with 0xFFFFFFFF. It is turned into 0 because the code
            // that deletes and measures surfaces tests for 0 alone.
            if (ulSurface == 0xFFFFFFFFu || !picture.SaveToSurface(mpDrawManager, ulSurface))
                ulSurface = 0;
        }
        picture.Erase();
        surfaces[static_cast<int32_t>(ul)] = ulSurface;
    }
    // Leaves the maps untouched: an on-demand resource must stay absent so that Find recovers it,
    // and a repeated id must not replace the first one's surfaces.
    if (!bMakeSurfaces)
        return true;
    mmapSurfaces[slId] = surfaces;
    if (kind == Kind::Cursor)
        mmapCursors[slId] = cursor;
    return true;
}

// "TEXT" holds 16-bit units, "WAVE" bytes; both are a u32, a u16 count and
// strings of a u16 length, cut at their first zero and at 4096 units.
template <typename Unit, typename Text>
bool KWResourceManager::LoadStringTable(KWFile* pFileGiven, int32_t slId, const char* pacType,
                                        std::map<int32_t, KWArray<Text>>& map, const char* pszTooLong)
{
    bool bFresh = false;
    // Asked before PrepareLoad registers the id. On a reload slId is not 0, so this is false and
    // the strings are stored again.
    const bool bKnownBefore = slId == 0 && mmapFileEntries.count(mslCurrentId) != 0;
    KWFile* pFile = PrepareLoad(pFileGiven, slId, bFresh, pacType);
    if (pFile == nullptr)
        return false;
    // Read only to move the file on to the count.
    uint32_t ulUnused = 0;
    uint16_t uwCount = 0;
    pFile->SerializeValue(ulUnused);
    pFile->SerializeValue(uwCount);
    KWArray<Text> strings;
    std::vector<Unit> units(kLongestString + 1u);
    for (uint16_t uw = 0; uw < uwCount && pFile->GetPosition() < pFile->GetSize(); ++uw)
    {
        uint16_t uwLength = 0;
        if (!pFile->SerializeValue(uwLength))
            break;
        uint16_t uwRead = uwLength;
        // Only the kept part is read and the rest is skipped, so that the next length is found. A
        // text of 5000 units has 4096 read and 904 units, or 1808 bytes, skipped.
        if (uwLength > kLongestString)
        {
            KWError(false, kSource, __LINE__, "%s", pszTooLong);
            uwRead = kLongestString;
        }
        std::fill(units.begin(), units.end(), Unit(0));
        // A failed read ends the loop, yet the strings before it are still stored and the method
        // returns true; during attaching, the caller's check of the file's last error picks up the
        // failure.
        if (pFile->Serialize(units.data(), static_cast<int32_t>(uwRead * sizeof(Unit))) != 0)
            break;
        if (uwLength > uwRead)
            pFile->Skip(static_cast<int32_t>((uwLength - uwRead) * sizeof(Unit)), 1);
        Text text;
        for (uint16_t i = 0; i < uwRead && units[i] != 0; ++i)
            text += static_cast<typename Text::value_type>(units[i]);
        strings.InsertLast(text);
    }
    // For a repeated id the strings were read only to get past them, and the first table stays.
    if (!bKnownBefore)
        map[slId] = strings;
    return true;
}

bool KWResourceManager::LoadStringTableResource(KWFile* pFile, int32_t slId)
{
    // The unit type sets the byte size: 4096 units of two bytes are the 8kb named in the message.
    return LoadStringTable<uint16_t>(pFile, slId, "TEXT", mmapTexts, "String size is greater than 8kb, truncating");
}

bool KWResourceManager::LoadWaveTableResource(KWFile* pFile, int32_t slId)
{
    return LoadStringTable<char>(pFile, slId, "WAVE", mmapSamples, "String size is greater than 4kb, truncating");
}

// Reads the payload of a registered id again and puts it back into its map. An unknown id is
// reported; an id whose loading failed earlier is refused without a word.
bool KWResourceManager::RecoverResource(int32_t slId)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    auto it = mmapFileEntries.find(slId);
    // Id 0 is refused even if a file registered it, because the loaders take 0 for a first pass
    // and would then work with the null file passed below.
    if (it == mmapFileEntries.end() || slId == 0)
    {
        KWError(false, kSource, __LINE__, "Asking to recover a resource with unknown id %ld", static_cast<long>(slId));
        return false;
    }
    // A record that failed to load fails the same way every time: loading it
    // again on every request would only repeat the work and the report.
    if (msetFailed.count(slId) != 0)
        return false;
    char acType[4];
    std::memcpy(acType, it->second.macType, 4);
    bool bLoaded = false;
    switch (KindOf(acType, nullptr))
    {
    case Kind::Wave: return false;  // sample tables are never dropped
    case Kind::Text: bLoaded = LoadStringTableResource(nullptr, slId); break;
    case Kind::Unknown: return false;
    default: bLoaded = LoadPictureBearing(nullptr, slId, acType); break;
    }
    if (!bLoaded)
        msetFailed.insert(slId);
    return bLoaded;
}

// Tells Find whether a record of this kind can put anything into the surface map. The map
// parameter is unnamed because only its type matters, to pick this overload.
bool KWResourceManager::Fills(const std::map<int32_t, SurfaceList>&, Kind kind)
{
    return kind != Kind::Text && kind != Kind::Wave && kind != Kind::Unknown;
}

// Frees the surfaces but keeps the file entry, so the next request loads them again. An id of -1
// is passed over silently, an unregistered one is reported.
void KWResourceManager::DismissResource(int32_t slId)
{
    if (slId == -1)
        return;
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    auto entry = mmapFileEntries.find(slId);
    if (entry == mmapFileEntries.end())
    {
        KWError(false, kSource, __LINE__, "Asking to recover a resource with unknow id");
        return;
    }
    // Surfaces of types not listed here, such as "SLID", "RDO " and "CUR ", stay loaded even with
    // no references left.
    static const char* const kDismissable[] = {"PIC ", "PICC", "BTTN", "TOGL", "NPTF"};
    const bool bDismissable = std::any_of(std::begin(kDismissable), std::end(kDismissable), [&](const char* psz) {
        return std::memcmp(psz, entry->second.macType, 4) == 0;
    });
    auto it = mmapSurfaces.find(slId);
    if (!bDismissable || it == mmapSurfaces.end())
        return;
    DeleteSurfaceOfPictureResource(it->second);
    mmapSurfaces.erase(it);
}

// Counts only and loads nothing. Ids enter the map with 0 when their file is attached, so an id
// from no attached file fails.
bool KWResourceManager::AddReference(int32_t slId)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    auto it = mmapReferences.find(slId);
    if (it == mmapReferences.end())
    {
        KWError(false, kSource, __LINE__, "Unable to add a reference to a non existing resource");
        return false;
    }
    ++it->second;
    return true;
}

bool KWResourceManager::ReleaseReference(int32_t slId)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    auto it = mmapReferences.find(slId);
    if (it == mmapReferences.end())
    {
        KWError(false, kSource, __LINE__, "Unable to remove a reference to a non existing resource");
        return false;
    }
    // Checked before the decrement: the count is unsigned, and 0 would wrap to 4294967295 and keep
    // the surfaces for good.
    if (it->second == 0)
    {
        KWError(false, kSource, __LINE__, "Coherence problem with the reference count");
        return false;
    }
    // DismissResource locks the same mutex again on this thread, which works because it is
    // recursive.
    if (--it->second == 0)
        DismissResource(slId);
    return true;
}

uint32_t KWResourceManager::GetReferenceCount(int32_t slId) const
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    auto it = mmapReferences.find(slId);
    return it == mmapReferences.end() ? 0u : it->second;
}

bool KWResourceManager::HasTextResource(int32_t slId) const
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // An id with a reference entry counts as well, so a resource that is registered but not loaded
    // is found without loading it.
    return mmapTexts.count(slId) != 0 || mmapReferences.count(slId) != 0;
}

bool KWResourceManager::HasPictureResource(int32_t slId) const
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    return mmapSurfaces.count(slId) != 0 || mmapReferences.count(slId) != 0;
}

// The common way in for the getters, which hold the mutex while calling it. It returns the loaded
// entry, or recovers the resource and looks again. The pointer leads into the map and ends with
// the entry, so use it before the lock is released.
template <typename Map>
typename Map::mapped_type* KWResourceManager::Find(Map& map, int32_t slId, const char* pszFailure)
{
    auto it = map.find(slId);
    if (it != map.end())
        return &it->second;
    auto entry = mmapFileEntries.find(slId);
    // A registered id that failed before, or whose type never fills this map, gives null at once:
    // asking a text for its surface should not reload the text. An unregistered id goes on to
    // RecoverResource, which reports it.
    if (entry != mmapFileEntries.end() &&
        (msetFailed.count(slId) != 0 || !Fills(map, KindOf(entry->second.macType, nullptr))))
        return nullptr;
    if (!RecoverResource(slId))
    {
        KWError(false, kSource, __LINE__, pszFailure, static_cast<long>(slId));
        return nullptr;
    }
    it = map.find(slId);
    return it != map.end() ? &it->second : nullptr;
}

namespace
{
const char* const kRecoverFailed = "Unable to recover a resource";
}

// True means the place exists, not that it has a picture. For a "TOGL" with mask 19, index 2 gives
// true with surface 0, while index 5 gives false.
bool KWResourceManager::GetSurfaceForResource(int32_t slId, uint32_t ulIndex, uint32_t& ulSurface)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    ulSurface = 0;
    SurfaceList* pSurfaces = Find(mmapSurfaces, slId, kRecoverFailed);
    if (pSurfaces == nullptr || ulIndex >= pSurfaces->GetSize())
        return false;
    ulSurface = pSurfaces->Get(static_cast<int32_t>(ulIndex));
    return true;
}

bool KWResourceManager::GetSurfaceForResource(int32_t slId, KWResourceWidgetID state, uint32_t& ulSurface)
{
    // Negative states are turned away before the cast to unsigned, and without loading the
    // resource.
    if (state < 0)
    {
        ulSurface = 0;
        return false;
    }
    return GetSurfaceForResource(slId, static_cast<uint32_t>(state), ulSurface);
}

// Takes the largest width and the largest height separately, so surfaces of 32x10 and 20x16 give
// 32x16. With no usable surface the size becomes 0x0 and the result is false; if the resource is
// not found, size is left alone.
bool KWResourceManager::GetDimension(int32_t slId, KWGeoVector2D& size)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    SurfaceList* pSurfaces = Find(mmapSurfaces, slId, kRecoverFailed);
    if (pSurfaces == nullptr)
        return false;
    float fWidth = 0.0f, fHeight = 0.0f;
    bool bAny = false;
    for (int32_t sl = 0; sl < pSurfaces->Size(); ++sl)
    {
        const uint32_t ulSurface = pSurfaces->Get(sl);
        if (ulSurface == 0 || mpDrawManager == nullptr)
            continue;
        fWidth = std::max(fWidth, static_cast<float>(mpDrawManager->GetWidth(ulSurface)));
        fHeight = std::max(fHeight, static_cast<float>(mpDrawManager->GetHeight(ulSurface)));
        bAny = true;
    }
    size = KWGeoVector2D(fWidth, fHeight);
    return bAny;
}

// Counts places, including those without a picture, so a "TOGL" gives 5 whatever its mask. The
// call may load the resource, and 0 also stands for a failure.
int32_t KWResourceManager::GetNumberOfPictureOfCollection(int32_t slId)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    SurfaceList* pSurfaces = Find(mmapSurfaces, slId, kRecoverFailed);
    return pSurfaces != nullptr ? pSurfaces->Size() : 0;
}

int32_t KWResourceManager::GetNumberOfStringOfCollection(int32_t slId)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    auto* pStrings = Find(mmapTexts, slId, kRecoverFailed);
    return pStrings != nullptr ? pStrings->Size() : 0;
}

int32_t KWResourceManager::GetNumberOfSampleOfCollection(int32_t slId)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    auto* pNames = Find(mmapSamples, slId, kRecoverFailed);
    return pNames != nullptr ? pNames->Size() : 0;
}

// Copies the string out while the lock is held. On a bad id or index wstr keeps its old content,
// so check the result.
bool KWResourceManager::GetStringForResource(int32_t slId, uint32_t ulIndex, std::wstring& wstr)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    auto* pStrings = Find(mmapTexts, slId, "Unable to recover resource %ld");
    if (pStrings == nullptr || ulIndex >= pStrings->GetSize())
        return false;
    wstr = pStrings->Get(static_cast<int32_t>(ulIndex));
    return true;
}

bool KWResourceManager::GetSampleForResource(int32_t slId, uint32_t ulIndex, std::string& str)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    auto* pNames = Find(mmapSamples, slId, kRecoverFailed);
    if (pNames == nullptr || ulIndex >= pNames->GetSize())
        return false;
    str = pNames->Get(static_cast<int32_t>(ulIndex));
    return true;
}

const KWGeoPoint2D& KWResourceManager::GetHotSpotForMouse(int32_t slId)
{
    // Static, because the method returns a reference and the fallback must outlive the call.
    static const KWGeoPoint2D kNoHotSpot(0.0f, 0.0f);
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    KWResourceMouseEntry* pCursor = Find(mmapCursors, slId, kRecoverFailed);
    // Cursor entries are never removed, so the reference stays valid.
    return pCursor != nullptr ? pCursor->mHotSpot : kNoHotSpot;
}

// A result of 0 may be the stored value or mean that no cursor has this id; the two cannot be told
// apart here.
uint16_t KWResourceManager::GetFrameLengthForMouse(int32_t slId)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    KWResourceMouseEntry* pCursor = Find(mmapCursors, slId, kRecoverFailed);
    return pCursor != nullptr ? pCursor->muwFrameLength : 0;
}

uint16_t KWResourceManager::GetFlagsForMouse(int32_t slId)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    KWResourceMouseEntry* pCursor = Find(mmapCursors, slId, kRecoverFailed);
    return pCursor != nullptr ? pCursor->muwFlags : 0;
}
