// Chunk streams, section tags and the string encodings of Toolbox.
#include "Toolbox.h"

#include <cstring>

std::vector<ChunkInfo> gstackChunkSize;

namespace
{
// The first character read is the most significant byte of the number.
uint32_t PackID(const unsigned char ubBytes[4])
{
    return (static_cast<uint32_t>(ubBytes[0]) << 24) | (static_cast<uint32_t>(ubBytes[1]) << 16) |
           (static_cast<uint32_t>(ubBytes[2]) << 8) | static_cast<uint32_t>(ubBytes[3]);
}

// An ID as its four characters in file order, for messages.
struct IDText
{
    explicit IDText(uint32_t ulID)
    {
        for (int i = 0; i < 4; ++i)
            mszText[i] = static_cast<char>((ulID >> (24 - 8 * i)) & 0xFF);
        mszText[4] = 0;
    }
    char mszText[5];
};

// Reads ID, size and version as far as the file allows; answers the number
// of bytes consumed. Fields that could not be read stay 0.
int32_t ReadHeader(KWFile& file, uint32_t& ulID, uint32_t& ulSize, uint32_t& ulVersion, int32_t slFields)
{
    unsigned char ubID[4] = {};
    ulID = 0;
    ulSize = 0;
    ulVersion = 0;
    if (file.Serialize(ubID, 4) != 0)
        return 0;
    ulID = PackID(ubID);
    if (slFields < 2 || !file.SerializeValue(ulSize))
        return 4;
    if (slFields < 3 || !file.SerializeValue(ulVersion))
        return 8;
    return 12;
}
}  // namespace

void Toolbox::ChunkStart(KWFile& file, uint32_t ulExpectedID, uint32_t ulExpectedVersion)
{
    uint32_t ulID, ulSize, ulVersion;
    ReadHeader(file, ulID, ulSize, ulVersion, 3);
    if (ulID != ulExpectedID)
    {
        const IDText expected(ulExpectedID);
        KWError(true, __FILE__, __LINE__, "Error in chunk %s : Expected chunk %s but found %s", expected.mszText,
                expected.mszText, IDText(ulID).mszText);
    }
    if (ulVersion != ulExpectedVersion)
        KWError(true, __FILE__, __LINE__, "Error in chunk %s : Version %d does not match %d",
                IDText(ulExpectedID).mszText, static_cast<int32_t>(ulVersion), static_cast<int32_t>(ulExpectedVersion));

    ChunkInfo info;
    info.mulID = ulID;
    info.mulVersion = ulVersion;
    info.mulStart = static_cast<uint32_t>(file.Tell());
    info.mulSize = ulSize;
    gstackChunkSize.push_back(info);
}

void Toolbox::ChunkEnd(KWFile& file)
{
    // Every reader pairs its calls; an unpaired end is a reader's fault and
    // would otherwise go on misreading the stream.
    if (gstackChunkSize.empty())
        KWError(true, __FILE__, __LINE__, "Error in chunk : no chunk is open");

    const ChunkInfo& info = gstackChunkSize.back();
    const int32_t slConsumed = static_cast<int32_t>(static_cast<uint32_t>(file.Tell()) - info.mulStart + 4);
    if (slConsumed != static_cast<int32_t>(info.mulSize))
        KWError(true, __FILE__, __LINE__, "Error in chunk %s : Read size %d does not match expected size %d",
                IDText(info.mulID).mszText, slConsumed, static_cast<int32_t>(info.mulSize));
    gstackChunkSize.pop_back();
}

uint32_t Toolbox::GetNextChunk(KWFile& file)
{
    uint32_t ulID, ulSize, ulVersion;
    const int32_t slRead = ReadHeader(file, ulID, ulSize, ulVersion, 1);
    if (slRead > 0)
        file.Skip(-slRead, 1);
    return ulID;
}

bool Toolbox::ChunkIsFine(KWFile& file, uint32_t ulID, uint32_t ulVersion)
{
    uint32_t ulFoundID, ulSize, ulFoundVersion;
    const int32_t slRead = ReadHeader(file, ulFoundID, ulSize, ulFoundVersion, 3);
    if (slRead > 0)
        file.Skip(-slRead, 1);
    return slRead == 12 && ulFoundID == ulID && ulFoundVersion == ulVersion;
}

int32_t Toolbox::SkipChunk(KWFile& file)
{
    uint32_t ulID, ulSize, ulVersion;
    const int32_t slRead = ReadHeader(file, ulID, ulSize, ulVersion, 2);
    if (slRead < 8)
    {
        if (slRead > 0)
            file.Skip(-slRead, 1);
        return KWFile::kErrRead;
    }
    // A size running past the end of the file stops at the end: readers
    // that loop until the position reaches the size then finish.
    const uint32_t ulPosition = static_cast<uint32_t>(file.Tell());
    if (ulPosition > file.GetSize() || ulSize > file.GetSize() - ulPosition)
    {
        file.Skip(0, 2);
        file.SetLastError(KWFile::kErrSeek);
        return KWFile::kErrSeek;
    }
    return file.Skip(static_cast<int32_t>(ulSize), 1);
}

namespace
{
// Saving a world opens thousands of sections under a few dozen names: the
// digest of each name is computed once per thread and kept.
struct SectionTag
{
    std::string mstrName;
    unsigned char maubDigest[16];
};

const unsigned char* DigestOf(const char* pszSectionName)
{
    constexpr size_t kKept = 64;
    thread_local std::vector<SectionTag> vecTags;
    thread_local size_t next = 0;
    for (const SectionTag& tag : vecTags)
        if (tag.mstrName == pszSectionName)
            return tag.maubDigest;
    MD5 digest = Toolbox::MD5_string(reinterpret_cast<const unsigned char*>(pszSectionName));
    unsigned char* pubDigest = digest.raw_digest();
    SectionTag* pSlot;
    if (vecTags.size() < kKept)
        pSlot = &vecTags.emplace_back();
    else
    {
        pSlot = &vecTags[next];
        next = (next + 1) % kKept;
    }
    pSlot->mstrName = pszSectionName;
    std::memcpy(pSlot->maubDigest, pubDigest, 16);
    delete[] pubDigest;
    return pSlot->maubDigest;
}
}  // namespace

bool Toolbox::ValidateStream(KWFile& file, const char* pszSectionName)
{
    const unsigned char* pubExpected = DigestOf(pszSectionName);
    unsigned char ubStored[16];
    std::memcpy(ubStored, pubExpected, 16);

    if (file.IsReading())
    {
        std::memset(ubStored, 0, sizeof(ubStored));
        const bool bRead = file.Serialize(ubStored, 16) == 0;
        // A damaged save must not end the game: the reader stops at the
        // section, names it and hands the failure up.
        if (!bRead || std::memcmp(ubStored, pubExpected, 16) != 0)
        {
            KWError(false, __FILE__, __LINE__, "Digital signature of readed stream is not valid (expected %s)",
                    pszSectionName);
            return false;
        }
        return true;
    }
    if (file.Serialize(ubStored, 16) != 0)
    {
        ReportSerializeFailure(file);
        return false;
    }
    return true;
}

void Toolbox::ReportSerializeFailure(KWFile& file)
{
    KWError(false, __FILE__, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
}

bool Toolbox::SerializeString(KWFile& file, std::string& str)
{
    if (file.IsReading())
    {
        uint16_t uwLength = 0;
        if (!file.SerializeValue(uwLength))
        {
            ReportSerializeFailure(file);
            return false;
        }
        std::string strBytes(uwLength, '\0');
        if (uwLength > 0 && file.Serialize(strBytes.data(), uwLength) != 0)
        {
            ReportSerializeFailure(file);
            return false;
        }
        str.assign(strBytes.c_str());
        return true;
    }

    // The length field holds 65535 at most; a longer text is cut there so
    // that the stream stays readable.
    uint16_t uwLength = static_cast<uint16_t>(str.size() > 0xFFFF ? 0xFFFF : str.size());
    if (!file.SerializeValue(uwLength) || (uwLength > 0 && file.Serialize(str.data(), uwLength) != 0))
    {
        ReportSerializeFailure(file);
        return false;
    }
    return true;
}

bool Toolbox::SerializeWideString(KWFile& file, std::wstring& wstr)
{
    if (file.IsReading())
    {
        uint16_t uwLength = 0;
        if (!file.SerializeValue(uwLength))
        {
            ReportSerializeFailure(file);
            return false;
        }
        std::vector<uint16_t> vectorUnits(uwLength);
        if (uwLength > 0 && file.Serialize(vectorUnits.data(), 2 * uwLength) != 0)
        {
            ReportSerializeFailure(file);
            return false;
        }
        wstr.clear();
        for (uint16_t uwUnit : vectorUnits)
        {
            if (uwUnit == 0)
                break;
            wstr += static_cast<wchar_t>(uwUnit);
        }
        return true;
    }

    uint16_t uwLength = static_cast<uint16_t>(wstr.size() > 0xFFFF ? 0xFFFF : wstr.size());
    std::vector<uint16_t> vectorUnits(uwLength);
    for (uint16_t i = 0; i < uwLength; ++i)
        vectorUnits[i] = static_cast<uint16_t>(static_cast<uint32_t>(wstr[i]) & 0xFFFF);
    if (!file.SerializeValue(uwLength) || (uwLength > 0 && file.Serialize(vectorUnits.data(), 2 * uwLength) != 0))
    {
        ReportSerializeFailure(file);
        return false;
    }
    return true;
}
