/*
 * Reads sprite profiles from ".qds" files and hands out infos that point into a cache.
 * LoadSpriteScript answers from the cache when it can; otherwise it opens the file, checks its
 * stamp, has FindProfile move to the named profile and LoadRows read the rows. That order is
 * fixed, because each step reads from where the previous one left the file. The cache owns the
 * rows and the first-row table, so the pointers in an info hold only as long as the scriptor
 * lives.
 */
#include "RZSpriteScriptor.h"

#include "RZFrameHolder.h"
#include "RZSpriteBytes.h"

#include "KWError.h"
#include "KWFile.h"
#include "RZGlobalOptions.h"
#include "Toolbox.h"

#include <cstdlib>
#include <cstring>

RZSpriteScriptor* RZSpriteScriptor::mpInstance = nullptr;

namespace
{
// The name takes 32 bytes, then come the row count at 32, the largest size at 34 and 36, and two
// 32-bit anchor offsets at 38 and 42, which end at 46.
constexpr uint32_t kProfileHeaderSize = 46;
// Frame count at 0, action-done frame at 2, anchor at 4 and 8, animation code at 12.
constexpr uint32_t kRowHeaderSize = 14;
// Bank frame in 4 bytes, then wait, distance, x offset, y offset and sound in 2 bytes each.
constexpr uint32_t kFrameRecordSize = 14;
constexpr uint32_t kNameSize = 32;

int32_t I32(const uint8_t* p)
{
    return static_cast<int32_t>(RZReadU32(p));
}

int16_t I16(const uint8_t* p)
{
    return static_cast<int16_t>(RZReadU16(p));
}

// Serialize answers 0 on success, which is turned into true here.
bool Read(KWFile& file, uint8_t* p, uint32_t ulCount)
{
    return file.Serialize(p, static_cast<int32_t>(ulCount)) == 0;
}
}  // namespace

RZSpriteScriptor* RZSpriteScriptor::GetInstance()
{
    // The new object is not lost: its constructor stores it in mpInstance.
    if (mpInstance == nullptr)
        new RZSpriteScriptor();
    return mpInstance;
}

RZSpriteScriptor::RZSpriteScriptor()
{
    mpInstance = this;
}

RZSpriteScriptor::~RZSpriteScriptor()
{
    mmapCache.clear();
    // Destroying an older scriptor leaves a newer registered one in place.
    if (mpInstance == this)
        mpInstance = nullptr;
}

RZSpriteInfo RZSpriteScriptor::LoadSpriteScript(RZframeKind kind, const std::string& strFile,
                                                const std::string& strProfile)
{
    const std::string strKey = strFile + strProfile;
    auto it = mmapCache.find(strKey);
    if (it != mmapCache.end())
        return it->second.mInfo;

    const std::string& strFolder =
        kind == RZFK_ANIMATION ? gGlobalOptions.mstrAnimationsFolder : gGlobalOptions.mstrCharactersFolder;
    const std::string strPath = Toolbox::CreateCrypticName(strFolder + "/" + strFile + ".qds");
    KWFile file;
    if (kind == RZFK_ANIMATION)
    {
        if (!KWFile::Exists(strPath))
            KWError(true, __FILE__, __LINE__, "STRENG VERBOTEN : Unable to find RZS file %s in directory %s, file error",
                    strFile.c_str(), strFolder.c_str());
        if (file.Open(strPath, KWFile::kModeRead) != 0)
            KWError(true, __FILE__, __LINE__, "VERBOTEN : Unable to read RZS file %s in directory %s, file error",
                    strFile.c_str(), strFolder.c_str());
    }
    else if (file.Open(strPath, KWFile::kModeRead) != 0)
    {
        KWError(true, __FILE__, __LINE__, "Unable to read RZS file %s in directory %s, file error", strFile.c_str(),
                strFolder.c_str());
    }
    RZFrameHolder* pHolder = RZFrameHolder::mpFrameHolder;
    uint32_t ulStamp = 0;
    // Without a frame holder the stamp is read but compared with nothing, which still moves the
    // file on to the profile count.
    const bool bValid = pHolder != nullptr ? pHolder->CheckFileValidity(file) : file.SerializeValue(ulStamp);
    if (!bValid)
        KWError(true, __FILE__, __LINE__, "RZS file %s/%s was not generated with the current bank", strFolder.c_str(),
                strFile.c_str());
    mstrCurrentFile = strFolder + "/" + strFile;
    if (!FindProfile(file, strProfile.c_str()))
        KWError(true, __FILE__, __LINE__, "Unable to read profile named %s from the qds file", strProfile.c_str());

    uint8_t header[kProfileHeaderSize];
    std::vector<RZSpriteScript> rows;
    std::vector<uint16_t> firstRows(kSpriteAnimationCodes, kNoRow);
    // FindProfile stepped back to the start of the header, so it is read again here, and its row
    // count drives LoadRows.
    if (!Read(file, header, kProfileHeaderSize) || !LoadRows(file, RZReadU16(header + 32), rows, firstRows))
        KWError(true, __FILE__, __LINE__, "Unable to read RZS file %s in directory %s, file error", strFile.c_str(),
                strFolder.c_str());
    file.Close();

    Entry entry;
    // The rows and the table sit on the heap, so moving the entry into the map does not change the
    // addresses given to the info.
    entry.mpRows = std::make_unique<std::vector<RZSpriteScript>>(std::move(rows));
    entry.mpuwFirstRows = std::make_unique<uint16_t[]>(kSpriteAnimationCodes);
    std::copy(firstRows.begin(), firstRows.end(), entry.mpuwFirstRows.get());
    RZSpriteInfo& info = entry.mInfo;
    info.mpRows = entry.mpRows.get();
    info.mpuwFirstRows = entry.mpuwFirstRows.get();
    info.mvLargestSize = KWGeoVector2D(static_cast<float>(RZReadU16(header + 34)), static_cast<float>(RZReadU16(header + 36)));
    info.mvAnchorOffset = KWGeoVector2D(static_cast<float>(I32(header + 38)), static_cast<float>(I32(header + 42)));
    // A profile without rows or frames has nothing to draw: it counts as direct.
    const std::vector<RZSpriteScript>& loaded = *entry.mpRows;
    // The first frame of the first row decides for the whole profile.
    info.mbPaletted = pHolder != nullptr && !loaded.empty() && !loaded[0].mvectorFrames.empty() &&
                      pHolder->GetDictionnary(loaded[0].mvectorFrames[0]) < kNoDictionary;
    auto inserted = mmapCache.emplace(strKey, std::move(entry));
    return inserted.first->second.mInfo;
}

// On success the file stands at the start of the matching profile's header. On failure its
// position is wherever the search stopped.
bool RZSpriteScriptor::FindProfile(KWFile& file, const char* pszName)
{
    uint16_t uwCount = 0;
    if (!file.SerializeValue(uwCount) || uwCount == 0)
        return false;
    uint8_t header[kProfileHeaderSize];
    if (!Read(file, header, kProfileHeaderSize))
        return false;
    const size_t nameLength = std::strlen(pszName);
    for (uint32_t i = 0;; ++i)
    {
        const void* pEnd = std::memchr(header, 0, kNameSize);
        // Both length and bytes must agree, so "ab" does not match a profile named "abc".
        if (pEnd == nullptr)
        {
            // Without its end the name matches nothing, and is not read past its field.
            KWError(false, __FILE__, __LINE__, "A profile name of %s has no end", mstrCurrentFile.c_str());
        }
        else if (static_cast<size_t>(static_cast<const uint8_t*>(pEnd) - header) == nameLength &&
                 std::memcmp(header, pszName, nameLength) == 0)
        {
            return file.Skip(-static_cast<int32_t>(kProfileHeaderSize), 1) == 0;
        }
        // Tested before the rows are skipped, so the search does not read on past the last
        // profile.
        if (i + 1 >= uwCount)
            return false;
        // Profiles have no stored size, so each row is passed by its frame count: 3 frames mean 3
        // * 14 = 42 bytes to skip.
        const uint16_t uwRows = RZReadU16(header + 32);
        for (uint16_t r = 0; r < uwRows; ++r)
        {
            uint8_t row[kRowHeaderSize];
            if (!Read(file, row, kRowHeaderSize))
                return false;
            const uint32_t ulBytes = static_cast<uint32_t>(RZReadU16(row)) * kFrameRecordSize;
            if (ulBytes > RZBytesLeft(file) || file.Skip(static_cast<int32_t>(ulBytes), 1) != 0)
                return false;
        }
        if (!Read(file, header, kProfileHeaderSize))
            return false;
    }
}

// Expects the file just after a profile header. When it returns false, rows may be partly filled
// and must not be used.
bool RZSpriteScriptor::LoadRows(KWFile& file, uint32_t ulCount, std::vector<RZSpriteScript>& rows,
                                std::vector<uint16_t>& firstRows)
{
    rows.clear();
    firstRows.assign(kSpriteAnimationCodes, kNoRow);
    // Every row has at least its header: a count beyond that is refused before anything grows.
    if (ulCount > RZBytesLeft(file) / kRowHeaderSize)
        return false;
    rows.resize(ulCount);
    std::vector<uint8_t> records;
    for (uint32_t i = 0; i < ulCount; ++i)
    {
        uint8_t header[kRowHeaderSize];
        if (!Read(file, header, kRowHeaderSize))
            return false;
        const uint16_t uwFrames = RZReadU16(header);
        const uint16_t uwCode = RZReadU16(header + 12);
        if (uwCode >= kSpriteAnimationCodes)
            KWError(false, __FILE__, __LINE__, "Row %u of %s has animation code %u", static_cast<unsigned>(i),
                    mstrCurrentFile.c_str(), static_cast<unsigned>(uwCode));
        else if (firstRows[uwCode] == kNoRow && i < kNoRow)
            firstRows[uwCode] = static_cast<uint16_t>(i);
        RZSpriteScript& row = rows[i];
        row.muwActionDoneFrame = RZReadU16(header + 2);
        row.mAnchor = KWGeoPoint2D(static_cast<float>(I32(header + 4)), static_cast<float>(I32(header + 8)));
        const uint32_t ulBytes = static_cast<uint32_t>(uwFrames) * kFrameRecordSize;
        if (ulBytes > RZBytesLeft(file))
            return false;
        // One buffer serves all the rows. A row without frames reads nothing and keeps empty
        // lists.
        records.resize(ulBytes);
        if (ulBytes > 0 && !Read(file, records.data(), ulBytes))
            return false;
        row.mvectorFrames.resize(uwFrames);
        row.mvectorWaits.resize(uwFrames);
        row.mvectorDistances.resize(uwFrames);
        row.mvectorOffsets.resize(uwFrames);
        row.mvectorSounds.resize(uwFrames);
        uint16_t uwDistance = 0;
        uint16_t uwTicks = 0;
        for (uint16_t f = 0; f < uwFrames; ++f)
        {
            const uint8_t* p = records.data() + static_cast<size_t>(f) * kFrameRecordSize;
            row.mvectorFrames[f] = RZReadU32(p);
            row.mvectorWaits[f] = RZReadU16(p + 4);
            // The sign is dropped: -6 becomes 6. Widening first lets -32768 become 32768, which
            // still fits the unsigned field.
            row.mvectorDistances[f] = static_cast<uint16_t>(std::abs(static_cast<int32_t>(I16(p + 6))));
            row.mvectorOffsets[f] = KWGeoVector2D(static_cast<float>(I16(p + 8)), static_cast<float>(I16(p + 10)));
            row.mvectorSounds[f] = RZReadU16(p + 12);
            uwDistance = static_cast<uint16_t>(uwDistance + row.mvectorDistances[f]);
            // A wait of 0 still counts as one tick. Distances 4 and 6 with waits 0 and 4 give 10 /
            // 5 = 2.0 as the average speed below.
            uwTicks = static_cast<uint16_t>(uwTicks + std::max<uint16_t>(row.mvectorWaits[f], 1));
        }
        // A row without frames has no ticks, so its speed is 0 and nothing is divided by zero.
        row.mfAverageSpeed = uwTicks == 0 ? 0.0f : static_cast<float>(uwDistance) / static_cast<float>(uwTicks);
        row.muwTotalDistance = uwDistance;
    }
    return true;
}
