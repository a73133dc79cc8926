/*
 * Builds the frame table and palettes from the index, then brings a frame's pixel data into memory
 * when it is first asked for. InitializeSpriteBank decides whether the bank is mapped or read from
 * its file, and ReadIndex stores an address or an offset accordingly. GetPackedData goes through
 * LoadPagedFrame, which copies the data, has CheckFrameData test it and refuses the frame for good
 * if that fails. AddRowFromResource appends run-time frames, which have no source to reload from
 * and stay until destruction. The draw manager has to be set before palettes are read, because its
 * bit depth fixes their colour format.
 */
#include "RZFrameHolder.h"

#include "RZSpriteBytes.h"
#include "RZSpriteEngine.h"

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWResourceManager.h"

#include <cstdio>
#include <cstring>
#include <memory>

RZFrameHolder* RZFrameHolder::mpFrameHolder = nullptr;
bool RZFrameHolder::mbMapBank = true;
RZSpriteEngine* RZSpriteEngine::mpEngine = nullptr;

namespace
{
const char* const kBankPath = "Data/Vintrane.bks";
const char* const kIndexPath = "Data/Vintrane.dic";
// Width 2, height 2, offset 4, size 4 and palette 2 bytes; ReadIndex takes the records apart at
// these positions.
constexpr uint32_t kFrameRecordSize = 14;

}  // namespace

RZFrameHolder::RZFrameHolder() : mpDrawManager(KWDrawManager::mpDrawManager)
{
    mpFrameHolder = this;
}

RZFrameHolder::~RZFrameHolder()
{
    for (RZpackedSprite& frame : mvectorFrames)
    {
        delete[] frame.mpuwData;
        frame.mpuwData = nullptr;
    }
    for (RZFrameDictionary* pDictionary : mvectorDictionaries)
        delete pDictionary;
    // A holder built later has already taken the pointer over, and must keep it.
    if (mpFrameHolder == this)
        mpFrameHolder = nullptr;
}

bool RZFrameHolder::IsFifteenScreen() const
{
    return mpDrawManager != nullptr && mpDrawManager->GetBitDepth() == 15;
}

uint16_t RZFrameHolder::RedColor() const
{
    return mpDrawManager != nullptr ? mpDrawManager->CreateColor(255, 0, 0) : static_cast<uint16_t>(0xF800);
}

bool RZFrameHolder::InitializeSpriteBank()
{
    if (!KWFile::Exists(std::string(kBankPath)))
        KWError(true, __FILE__, __LINE__, "No Sprite Bank Found !!");
    uint32_t ulBankSize = 0;
    {
        // The size is taken through a separate file object because it is needed whether the bank
        // is mapped or not. If the file does not open the size stays 0, and ReadIndex refuses
        // frames that claim any bytes.
        KWFile sizer;
        if (sizer.Open(kBankPath, KWFile::kModeRead) == 0)
            ulBankSize = sizer.GetSize();
    }
    uintptr_t base = 0;
    void* pMapped = mbMapBank ? mBankFile.MapFileInMemory(kBankPath, 1) : nullptr;
    if (pMapped == nullptr)
    {
        // base stays 0 here, so mulSource becomes a plain file offset; when mapped it is an
        // address. LoadPagedFrame tells the two apart by mbReadFromFile.
        mbReadFromFile = true;
        mBankFile.Open(kBankPath, KWFile::kModeRead);
    }
    else
    {
        mbReadFromFile = false;
        base = reinterpret_cast<uintptr_t>(pMapped);
    }
    KWFile index;
    if (index.Open(kIndexPath, KWFile::kModeRead) != 0)
        KWError(true, __FILE__, __LINE__, "Unable to open the sprite index file");
    const bool bRead = ReadIndex(index, base, ulBankSize);
    index.Close();
    if (!bRead)
        KWError(false, __FILE__, __LINE__, "The sprite index file is cut short");
    return bRead;
}

// The index holds a stamp, a palette count, the palettes each with its own entry count, a frame
// count and fixed-size records, read in that order. False means it ended early; palettes added
// before that point stay in the holder.
bool RZFrameHolder::ReadIndex(KWFile& index, uintptr_t base, uint32_t ulBankSize)
{
    uint16_t uwPalettes = 0;
    if (!index.SerializeValue(mulBankStamp) || !index.SerializeValue(uwPalettes))
        return false;
    std::vector<uint16_t> vectorPaletteToDictionary(uwPalettes, kNoDictionary);
    for (uint16_t i = 0; i < uwPalettes; ++i)
    {
        uint16_t uwCount = 0;
        if (!index.SerializeValue(uwCount))
            return false;
        if (static_cast<uint32_t>(uwCount) * 8u > RZBytesLeft(index))
            return false;
        // Equal palettes share one dictionary, so a palette's number in the file can differ from
        // its dictionary's; this table translates. A duplicate is still read to its end, which
        // leaves the file at the next palette.
        vectorPaletteToDictionary[i] = AddDictionary(uwCount, index);
    }
    uint32_t ulFrames = 0;
    if (!index.SerializeValue(ulFrames))
        return false;
    // The count is checked against the bytes that remain before the table grows.
    if (ulFrames > RZBytesLeft(index) / kFrameRecordSize)
        return false;
    std::vector<uint8_t> records(static_cast<size_t>(ulFrames) * kFrameRecordSize);
    if (!records.empty() && index.Serialize(records.data(), static_cast<int32_t>(records.size())) != 0)
        return false;
    const size_t first = mvectorFrames.size();
    mvectorFrames.resize(first + ulFrames);
    for (uint32_t i = 0; i < ulFrames; ++i)
    {
        const uint8_t* p = records.data() + static_cast<size_t>(i) * kFrameRecordSize;
        RZpackedSprite& frame = mvectorFrames[first + i];
        frame.muwWidth = RZReadU16(p);
        frame.muwHeight = RZReadU16(p + 2);
        const uint32_t ulOffset = RZReadU32(p + 4) & ~1u;
        frame.mulSize = RZReadU32(p + 8);
        const uint16_t uwPalette = RZReadU16(p + 12);
        frame.mpuwData = nullptr;
        frame.mbPageable = true;
        frame.mulSource = base + ulOffset;
        if (uwPalette == kNoDictionary)
            frame.muwDictionary = kNoDictionary;
        else if (uwPalette < uwPalettes)
            frame.muwDictionary = vectorPaletteToDictionary[uwPalette];
        else
            frame.muwDictionary = 0;
        // Testing the offset first keeps the subtraction valid. A sum could wrap: offset
        // 4294967290 plus size 10 is 4 in 32 bits and would pass.
        if (ulOffset > ulBankSize || frame.mulSize > ulBankSize - ulOffset)
        {
            KWError(false, __FILE__, __LINE__, "Frame %u lies outside the sprite bank", static_cast<unsigned>(first + i));
            // The slot is kept so that the frames after it keep their numbers.
            frame.muwWidth = frame.muwHeight = 0;
            frame.mulSize = 0;
            frame.mbRefused = true;
        }
    }
    return true;
}

bool RZFrameHolder::CheckFileValidity(KWFile& file) const
{
    uint32_t ulStamp = 0;
    return file.SerializeValue(ulStamp) && ulStamp == mulBankStamp;
}

uint16_t RZFrameHolder::AddDictionary(uint16_t uwCount, KWFile& file)
{
    if (uwCount == 0)
        return kNoDictionary;
    auto pDictionary = std::make_unique<RZFrameDictionary>();
    if (!pDictionary->InitializeEntriesFromFile(uwCount, file, IsFifteenScreen()))
        return kNoDictionary;
    for (size_t i = 0; i < mvectorDictionaries.size(); ++i)
    {
        // The entry count is compared too, so that a CRC collision cannot
        // hand a frame a palette shorter than its indexes need.
        const RZFrameDictionary& held = *mvectorDictionaries[i];
        if (held.GetCRC() == pDictionary->GetCRC() && held.GetEntryCount() == pDictionary->GetEntryCount())
            return static_cast<uint16_t>(i);
    }
    // 0xFFFF is reserved for kNoDictionary, so the last usable index is 0xFFFE.
    if (mvectorDictionaries.size() >= kNoDictionary)
        return kNoDictionary;
    mvectorDictionaries.push_back(pDictionary.release());
    return static_cast<uint16_t>(mvectorDictionaries.size() - 1);
}

uint16_t RZFrameHolder::AddDictionary(const std::string& strPath)
{
    auto it = mmapCustomPalettes.find(strPath);
    if (it != mmapCustomPalettes.end())
        return it->second;
    KWFile file;
    // A file that does not open is not remembered and is tried again next time, while the result
    // of a file that did open is kept, even when it is kNoDictionary.
    if (file.Open(strPath, KWFile::kModeRead) != 0)
        return kNoDictionary;
    // An entry takes 8 bytes and a partial one at the end is ignored: 2050 bytes give 256 entries.
    const uint32_t ulEntries = file.GetSize() / 8u;
    const uint16_t uwCount = ulEntries > 0xFFFFu ? static_cast<uint16_t>(0xFFFF) : static_cast<uint16_t>(ulEntries);
    const uint16_t uwDictionary = AddDictionary(uwCount, file);
    mmapCustomPalettes[strPath] = uwDictionary;
    file.Close();
    return uwDictionary;
}

RZFrameDictionary* RZFrameHolder::GetDictionary(uint16_t uwDictionary)
{
    // The list never exceeds 0xFFFF entries, so kNoDictionary falls outside it and gives null.
    return uwDictionary < mvectorDictionaries.size() ? mvectorDictionaries[uwDictionary] : nullptr;
}

RZFrameDictionary* RZFrameHolder::GetDictionaryForSprite(uint32_t ulFrame)
{
    return GetDictionary(GetDictionnary(ulFrame));
}

uint16_t RZFrameHolder::GetDictionnary(uint32_t ulFrame) const
{
    return ulFrame < mvectorFrames.size() ? mvectorFrames[ulFrame].muwDictionary : kNoDictionary;
}

uint16_t RZFrameHolder::GetSpriteWidth(uint32_t ulFrame) const
{
    return ulFrame < mvectorFrames.size() ? mvectorFrames[ulFrame].muwWidth : 0;
}

uint16_t RZFrameHolder::GetSpriteHeight(uint32_t ulFrame) const
{
    return ulFrame < mvectorFrames.size() ? mvectorFrames[ulFrame].muwHeight : 0;
}

const RZpackedSprite* RZFrameHolder::GetFrame(uint32_t ulFrame) const
{
    // The pointer goes into a vector and may be left dangling once ReadIndex or AddRowFromResource
    // adds frames.
    return ulFrame < mvectorFrames.size() ? &mvectorFrames[ulFrame] : nullptr;
}

// The first call for a collection packs its pictures into consecutive frames and returns the first
// number; a later call returns the same number. arrayOffsets receives the left and top of each
// picture both times, in picture order.
uint32_t RZFrameHolder::AddRowFromResource(KWResourceManager* pResources, int32_t slCollection, uint32_t& ulCount,
                                           KWArray<KWGeoVector2D>& arrayOffsets)
{
    arrayOffsets.Clear();
    const int32_t slPictures = pResources != nullptr ? pResources->GetNumberOfPictureOfCollection(slCollection) : 0;
    const uint32_t ulPictures = slPictures > 0 ? static_cast<uint32_t>(slPictures) : 0u;
    ulCount = ulPictures;
    auto surfaceOf = [&](uint32_t i) {
        uint32_t ulSurface = 0;
        if (!pResources->GetSurfaceForResource(slCollection, i, ulSurface))
            KWError(true, __FILE__, __LINE__, "Unable to retrieve surface from resource");
        return ulSurface;
    };
    auto it = mmapResourceRows.find(slCollection);
    if (it != mmapResourceRows.end())
    {
        for (uint32_t i = 0; i < ulPictures; ++i)
        {
            uint32_t ulSize = 0;
            uint16_t uwWidth = 0, uwHeight = 0;
            int32_t slLeft = 0, slTop = 0;
            // The offsets are not stored in the holder, so the pictures are packed again just to
            // find them and the data is thrown away.
            delete[] CreatePackedSpriteFromSurface(surfaceOf(i), ulSize, uwWidth, uwHeight, slLeft, slTop);
            arrayOffsets.InsertLast(KWGeoVector2D(static_cast<float>(slLeft), static_cast<float>(slTop)));
        }
        return it->second;
    }
    const uint32_t ulFirst = static_cast<uint32_t>(mvectorFrames.size());
    mvectorFrames.resize(mvectorFrames.size() + ulPictures);
    const uint16_t uwShadow = RZSpriteEngine::ShadowColor();
    for (uint32_t i = 0; i < ulPictures; ++i)
    {
        const uint32_t ulSurface = surfaceOf(i);
        RZpackedSprite& frame = mvectorFrames[ulFirst + i];
        // Run-time frames cannot be paged in again, so DropPagedFrame must pass them by.
        frame.mbPageable = false;
        int32_t slLeft = 0, slTop = 0;
        frame.mpuwData =
            CreatePackedSpriteFromSurface(ulSurface, frame.mulSize, frame.muwWidth, frame.muwHeight, slLeft, slTop);
        frame.muwDictionary = kNoDictionary;
        if (frame.mpuwData == nullptr)
        {
            frame.muwWidth = frame.muwHeight = 0;
            frame.mulSize = 0;
            frame.mbRefused = true;
        }
        else
        {
            // Direct frames carry colours in their own data, so the shadow mark is replaced here;
            // the pass over the dictionaries does not reach them.
            ApplyTovelLaw(frame.mpuwData, frame.mulSize, uwShadow);
        }
        arrayOffsets.InsertLast(KWGeoVector2D(static_cast<float>(slLeft), static_cast<float>(slTop)));
    }
    mmapResourceRows[slCollection] = ulFirst;
    return ulFirst;
}

void RZFrameHolder::ApplyTovelLaw()
{
    const uint16_t uwShadow = RZSpriteEngine::ShadowColor();
    for (RZFrameDictionary* pDictionary : mvectorDictionaries)
        pDictionary->ApplyTovelLaw(uwShadow);
}

// Walks the packed lines instead of sweeping every word, because the first and last column numbers
// in front of a line could equal the shadow mark and must not change. ulSize is in bytes.
void RZFrameHolder::ApplyTovelLaw(uint16_t* puwData, uint32_t ulSize, uint16_t uwShadow)
{
    const uint32_t ulWords = ulSize / 2u;
    uint32_t i = 0;
    while (i + 2 <= ulWords)
    {
        const uint16_t uwFirst = puwData[i];
        const uint16_t uwLast = puwData[i + 1];
        i += 2;
        if (uwLast == 0xFFFF || uwFirst > uwLast)
            continue;
        // First 3 and last 6 mean 4 pixels, columns 3 to 6. The limit stops a line that claims
        // more than the buffer holds.
        const uint32_t ulEnd = std::min<uint32_t>(ulWords, i + (uwLast - uwFirst) + 1u);
        for (; i < ulEnd; ++i)
            puwData[i] = RZRekeyShadow(puwData[i], kSpriteShadowMark, uwShadow);
    }
}

void RZFrameHolder::DumpOneDictionary()
{
    if (mpDrawManager != nullptr)
        mpDrawManager->PrintConsole("Dumping first dictionary into dump.txt");
    KWFile file;
    if (file.Open("dump.txt", KWFile::kModeWrite) != 0)
        return;
    if (mpDrawManager != nullptr)
        mpDrawManager->PrintConsole("Dumping default.");
    if (!mvectorDictionaries.empty())
        mvectorDictionaries[0]->Dump(file);
    file.Close();
}

// ---- Frame cache ----

uint16_t* RZFrameHolder::GetPackedData(uint32_t ulFrame)
{
    // Null means the number is out of range, or the frame is refused or was found malformed on
    // loading. The data belongs to the holder, and for a paged frame it lasts until DropPagedFrame
    // or GoToNewMission.
    if (ulFrame >= mvectorFrames.size())
        return nullptr;
    RZpackedSprite& frame = mvectorFrames[ulFrame];
    if (frame.mbRefused)
        return nullptr;
    if (frame.mbPageable && frame.mpuwData == nullptr)
    {
        LoadPagedFrame(ulFrame);
        // A load that ends in refusal counts as a miss once; later requests return above without
        // touching the counters.
        ++mulCacheMisses;
        return frame.mpuwData;
    }
    ++mulCacheHits;
    return frame.mpuwData;
}

bool RZFrameHolder::LoadPagedFrame(uint32_t ulFrame)
{
    if (ulFrame >= mvectorFrames.size())
        return true;
    RZpackedSprite& frame = mvectorFrames[ulFrame];
    if (frame.mpuwData != nullptr || frame.mbRefused)
        return true;
    // Zeroed, so that a failed read leaves an empty buffer, which the check refuses.
    uint16_t* puwData = new uint16_t[(static_cast<size_t>(frame.mulSize) + 1u) / 2u]();
    if (mbReadFromFile)
    {
        if (mBankFile.Skip(static_cast<int32_t>(frame.mulSource), 0) == 0 && frame.mulSize > 0)
            mBankFile.Serialize(puwData, static_cast<int32_t>(frame.mulSize));
    }
    else if (frame.mulSize > 0)
    {
        // Copied even from the mapped bank, so the frame owns a buffer that DropPagedFrame can
        // delete the same way in both modes.
        std::memcpy(puwData, reinterpret_cast<const void*>(frame.mulSource), frame.mulSize);
    }
    frame.mpuwData = puwData;
    if (!CheckFrameData(frame))
    {
        KWError(false, __FILE__, __LINE__, "Frame %u of the sprite bank is malformed", static_cast<unsigned>(ulFrame));
        delete[] frame.mpuwData;
        frame.mpuwData = nullptr;
        frame.mbRefused = true;
    }
    return true;
}

bool RZFrameHolder::CheckFrameData(RZpackedSprite& frame) const
{
    const uint16_t* puw = frame.mpuwData;
    const size_t words = frame.mulSize / 2u;
    if (frame.muwDictionary != kNoDictionary)
    {
        // One index covers four pixels, with the line rounded up: width 10 needs 3 indexes, and
        // height 5 makes that 15 words.
        const size_t perLine = (static_cast<size_t>(frame.muwWidth) + 3u) / 4u;
        const size_t total = perLine * frame.muwHeight;
        if (total > words)
            return false;
        uint16_t uwHighest = 0;
        for (size_t i = 0; i < total; ++i)
            uwHighest = std::max(uwHighest, puw[i]);
        frame.muwHighestIndex = uwHighest;
        return true;
    }
    // A direct frame is a run of lines, each a first column, a last column and the pixels between
    // them inclusive. Data left over after the last line is accepted.
    size_t pos = 0;
    for (uint32_t y = 0; y < frame.muwHeight; ++y)
    {
        if (pos + 2 > words)
            return false;
        const uint16_t uwFirst = puw[pos];
        const uint16_t uwLast = puw[pos + 1];
        pos += 2;
        if (uwLast == 0xFFFF)
        {
            // An empty line may only say so with a first of 0xFFFF (or 0).
            if (uwFirst != 0xFFFF && uwFirst != 0)
                return false;
            continue;
        }
        if (uwFirst > uwLast || uwLast >= frame.muwWidth)
            return false;
        pos += static_cast<size_t>(uwLast - uwFirst) + 1u;
        if (pos > words)
            return false;
    }
    return true;
}

bool RZFrameHolder::DropPagedFrame(uint32_t ulFrame)
{
    if (ulFrame >= mvectorFrames.size())
        return true;
    RZpackedSprite& frame = mvectorFrames[ulFrame];
    // Pointers handed out by GetPackedData for this frame end here; the next request loads it
    // again.
    if (frame.mbPageable && frame.mpuwData != nullptr)
    {
        delete[] frame.mpuwData;
        frame.mpuwData = nullptr;
    }
    return true;
}

void RZFrameHolder::GoToNewMission()
{
    for (uint32_t i = 0; i < mvectorFrames.size(); ++i)
        DropPagedFrame(i);
}

bool RZFrameHolder::GetFrameCacheInformation(RZframeCacheInfo& info) const
{
    info = RZframeCacheInfo();
    for (const RZpackedSprite& frame : mvectorFrames)
    {
        // Refused frames have no data and count as out; one refused by ReadIndex adds 0 bytes.
        if (frame.mpuwData != nullptr)
        {
            ++info.mulValues[2];
            info.mulValues[4] += frame.mulSize;
            if (frame.mulSource == 0)
                ++info.mulValues[0];
        }
        else
        {
            ++info.mulValues[1];
            info.mulValues[3] += frame.mulSize;
        }
    }
    return true;
}

bool RZFrameHolder::RecordFrameCacheInformation(KWFile& file) const
{
    RZframeCacheInfo info;
    GetFrameCacheInformation(info);
    // Four 32-bit values of at most 10 digits, three semicolons, a newline and the final zero need
    // 45 characters. The order is frames out, bytes out, frames in, bytes in.
    char szLine[96];
    const int n = std::snprintf(szLine, sizeof(szLine), "%lu;%lu;%lu;%lu\n", static_cast<unsigned long>(info.mulValues[1]),
                                static_cast<unsigned long>(info.mulValues[3]), static_cast<unsigned long>(info.mulValues[2]),
                                static_cast<unsigned long>(info.mulValues[4]));
    file.Serialize(szLine, n);
    return true;
}

std::string RZFrameHolder::GetCacheHitText() const
{
    const uint32_t ulTotal = mulCacheHits + mulCacheMisses;
    // Before the first request the ratio is 0 instead of a division by zero; 3 hits and 1 miss
    // give 75.
    const double dRatio = ulTotal == 0 ? 0.0 : 100.0 * static_cast<double>(mulCacheHits) / static_cast<double>(ulTotal);
    char szLine[128];
    std::snprintf(szLine, sizeof(szLine), "Cache hit %d, Cache Miss %d, Hit Ratio %f %%", static_cast<int>(mulCacheHits),
                  static_cast<int>(mulCacheMisses), dRatio);
    return szLine;
}

std::string RZFrameHolder::GetMemoryText() const
{
    char szLine[128];
    std::snprintf(szLine, sizeof(szLine), "Physically allocated ram %d, Logically allocated %d",
                  static_cast<int>(mMemoryManager.GetMemoryAllocatedReal()),
                  static_cast<int>(mMemoryManager.GetMemoryAllocated()));
    return szLine;
}
