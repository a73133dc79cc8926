// The single resource manager: attaches "SRES" resource files and hands out
// their pictures (as draw-manager surfaces), widget pictures, cursors, texts
// and sample-name tables by a global numeric id.
#pragma once

#include "KWArray.h"
#include "KWCursor.h"
#include "KWFile.h"
#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"
#include "KWList.h"
#include "KWResourceWidgetID.h"
#include "KWUIRenderer.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

class KWDrawManager;

struct KWResourceFileEntry
{
    KWFile* mpFile = nullptr;  // not owned
    uint32_t mulPosition = 0;  // right after the record's id
    char macType[4] = {0, 0, 0, 0};
};

struct KWResourceMouseEntry
{
    KWGeoPoint2D mHotSpot;
    uint16_t muwFlags = 0;
    uint16_t muwFrameLength = 0;
};

// The cursor getters also serve the input thread, through KWCursorResources;
// the widget renderers find the pictures through KWWidgetResources.
class KWResourceManager : public KWCursorResources, public KWWidgetResources
{
public:
    static KWResourceManager* mpResourceManager;

    KWResourceManager();
    ~KWResourceManager() override;
    KWResourceManager(const KWResourceManager&) = delete;
    KWResourceManager& operator=(const KWResourceManager&) = delete;

    bool AttachResourceFile(const std::string& strPath);
    bool RecoverResource(int32_t slId);
    void DismissResource(int32_t slId) override;
    bool AddReference(int32_t slId) override;
    bool ReleaseReference(int32_t slId);
    bool HasTextResource(int32_t slId) const;
    bool HasPictureResource(int32_t slId) const;

    bool GetSurfaceForResource(int32_t slId, uint32_t ulIndex, uint32_t& ulSurface) override;
    bool GetSurfaceForResource(int32_t slId, KWResourceWidgetID state, uint32_t& ulSurface);
    bool GetDimension(int32_t slId, KWGeoVector2D& size) override;
    int32_t GetNumberOfPictureOfCollection(int32_t slId) override;
    int32_t GetNumberOfStringOfCollection(int32_t slId);
    int32_t GetNumberOfSampleOfCollection(int32_t slId);
    bool GetStringForResource(int32_t slId, uint32_t ulIndex, std::wstring& wstr);
    bool GetSampleForResource(int32_t slId, uint32_t ulIndex, std::string& str);
    const KWGeoPoint2D& GetHotSpotForMouse(int32_t slId) override;
    uint16_t GetFrameLengthForMouse(int32_t slId) override;
    uint16_t GetFlagsForMouse(int32_t slId) override;
    uint32_t GetReferenceCount(int32_t slId) const;

private:
    using SurfaceList = KWArray<uint32_t>;
    enum class Kind
    {
        Picture,
        Collection,
        Widget,
        Cursor,
        Text,
        Wave,
        Unknown
    };
    static Kind KindOf(const char* pacType, uint32_t* pulStates);

    bool LoadFileResourceVersion100(KWFile& file);
    bool LoadPictureBearing(KWFile* pFile, int32_t slId, const char* pacType);
    bool LoadStringTableResource(KWFile* pFile, int32_t slId);
    bool LoadWaveTableResource(KWFile* pFile, int32_t slId);
    template <typename Unit, typename Text>
    bool LoadStringTable(KWFile* pFile, int32_t slId, const char* pacType, std::map<int32_t, KWArray<Text>>& map,
                         const char* pszTooLong);
    // Where a reload reads from; false when the id has no file entry.
    KWFile* PrepareLoad(KWFile* pFile, int32_t& slId, bool& bFresh, const char* pacType);
    void DeleteSurfaceOfPictureResource(SurfaceList& surfaces);
    // Looks an id up in one map, recovering it once when it is absent. A
    // record of a type that never fills the map answers as missing without a
    // reload, and so does a record whose reload failed once.
    template <typename Map>
    typename Map::mapped_type* Find(Map& map, int32_t slId, const char* pszFailure);
    // Whether records of a type fill the map (one overload per map).
    static bool Fills(const std::map<int32_t, SurfaceList>&, Kind kind);
    static bool Fills(const std::map<int32_t, KWResourceMouseEntry>&, Kind kind) { return kind == Kind::Cursor; }
    static bool Fills(const std::map<int32_t, KWArray<std::wstring>>&, Kind kind) { return kind == Kind::Text; }
    static bool Fills(const std::map<int32_t, KWArray<std::string>>&, Kind kind) { return kind == Kind::Wave; }

    KWDrawManager* mpDrawManager = nullptr;
    int32_t mslCurrentId = 1;
    KWList<KWFile*> mlistFiles;
    KWList<KWFile*> mlistPartialFiles;  // attaches that failed midway: their records may still reload
    std::map<int32_t, uint32_t> mmapReferences;
    std::map<int32_t, SurfaceList> mmapSurfaces;
    std::map<int32_t, KWResourceFileEntry> mmapFileEntries;
    std::map<int32_t, KWResourceMouseEntry> mmapCursors;
    std::map<int32_t, KWArray<std::wstring>> mmapTexts;
    std::map<int32_t, KWArray<std::string>> mmapSamples;
    // Records whose reload failed: reported then, never loaded again.
    std::set<int32_t> msetFailed;
    // The input thread reads cursor data while the main thread loads.
    mutable std::recursive_mutex mMutex;
};
