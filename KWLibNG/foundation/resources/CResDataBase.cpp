/*
 * Keeps one process-wide list of numbered resources and moves it to and from a tagged archive. An
 * object's id is its index in the list plus a base id, and GetResource relies on that. Load either
 * reads all records at once or only notes their file positions, so that GetResource reads a record
 * when it is first asked for. Save pulls in what is still unread, writes a new file and lets go of
 * the old archive. Failed transfers travel as SSerializeError, which Load and Save turn into
 * false.
 */
#include "CResDataBase.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <unistd.h>

// Owns its objects: RemoveAll deletes them. A null entry stands for a record known from the
// archive's table but not yet read.
std::vector<CResDataBase*> CResDataBase::m_cResourceArray;
// Filled only by an on-demand Load, one offset per entry. Objects added afterwards have no offset
// and need none, because their entry already holds the object.
std::vector<uint32_t> CResDataBase::m_cResourceFilePosition;
KWFile CResDataBase::m_cArchive;
bool CResDataBase::m_bArchiveOpen = false;
uint32_t CResDataBase::m_ulBaseIdentifier = 0;

namespace
{
constexpr uint32_t kRecordHeadBytes = 12;  // tag, id, flags

void SerializeHeader(KWFile& file, CResDataBase::SResourceHeader& header)
{
    CResDataBase::Serialize(file, header.macTag, 4);
    CResDataBase::Serialize(file, &header.mulVersion);
    CResDataBase::Serialize(file, &header.mulCount);
}
}  // namespace

CResDataBase::CResDataBase(const char* pszTag, uint32_t& ulId)
{
    SetTag(pszTag);
    mulFlags = 0;
    // From here on the list owns the object, so whoever created it with new must not delete it.
    AddResource(this);
    ulId = mulId;
}

void CResDataBase::SetTag(const char* pszTag)
{
    std::memcpy(macTag, pszTag, 4);
}

void CResDataBase::AddResource(CResDataBase* pResource)
{
    if (m_cResourceArray.size() >= 0xFFFFFFFFu)
        throw SMaxObjReachedException();
    // With base 100 and three entries the new id is 103, which GetResource turns back into index
    // 3.
    pResource->mulId = static_cast<uint32_t>(m_cResourceArray.size()) + m_ulBaseIdentifier;
    m_cResourceArray.push_back(pResource);
}

void CResDataBase::RemoveAll()
{
    for (CResDataBase* pResource : m_cResourceArray)
        delete pResource;
    m_cResourceArray.clear();
    m_cResourceFilePosition.clear();
    if (m_bArchiveOpen)
    {
        m_cArchive.Close();
        m_bArchiveOpen = false;
    }
}

void CResDataBase::SetBaseIdentifier(uint32_t ulId)
{
    // Existing objects carry ids counted from the old base, so they have to go before the base
    // changes.
    RemoveAll();
    m_ulBaseIdentifier = ulId;
}

// Uses the default constructors, which do not register the object; the caller checks its id and
// places it in the list.
CResDataBase* CResDataBase::CreateResourceFromFile(KWFile& file)
{
    char acTag[4] = {0, 0, 0, 0};
    Serialize(file, acTag, 4);
    CResDataBase* pResource;
    if (std::memcmp(acTag, CResDataText::m_sacTag, 4) == 0)
        pResource = new CResDataText();
    else if (std::memcmp(acTag, CResDataPicture::m_sacTag, 4) == 0)
        pResource = new CResDataPicture();
    else if (std::memcmp(acTag, CResDataSoundCollection::m_sacTag, 4) == 0)
        pResource = new CResDataSoundCollection();
    else
        throw SSerializeError();
    try
    {
        pResource->SetTag(acTag);
        Serialize(file, &pResource->mulId);
        Serialize(file, &pResource->mulFlags);
        pResource->LoadResource(file);
    }
    catch (...)
    {
        delete pResource;
        throw;
    }
    return pResource;
}

void CResDataBase::ReadRecordAt(uint32_t ulIndex)
{
    if (!m_bArchiveOpen || ulIndex >= m_cResourceFilePosition.size() ||
        m_cArchive.Skip(static_cast<int32_t>(m_cResourceFilePosition[ulIndex]), 0) != 0)
        throw SSerializeError();
    CResDataBase* pResource = CreateResourceFromFile(m_cArchive);
    // The stored id must match the entry the table led to; otherwise a damaged table would answer
    // one id with another record.
    if (pResource->mulId != m_ulBaseIdentifier + ulIndex)
    {
        delete pResource;
        throw SSerializeError();
    }
    m_cResourceArray[ulIndex] = pResource;
}

// Returns null for an unknown id, but throws SSerializeError when an on-demand record cannot be
// read.
CResDataBase* CResDataBase::GetResource(uint32_t ulId)
{
    // Unsigned wrap-around covers ids below the base: 99 with base 100 gives 0xFFFFFFFF, which the
    // range test refuses.
    const uint32_t ulIndex = ulId - m_ulBaseIdentifier;
    if (ulIndex >= m_cResourceArray.size())
        return nullptr;
    if (m_cResourceArray[ulIndex] == nullptr)
        ReadRecordAt(ulIndex);
    return m_cResourceArray[ulIndex];
}

bool CResDataBase::Load(const std::string& strPath, bool bOnDemand)
{
    RemoveAll();
    if (m_cArchive.Open(strPath, KWFile::kModeRead) != 0)
        return false;
    m_bArchiveOpen = true;
    try
    {
        SResourceHeader header;
        SerializeHeader(m_cArchive, header);
        if (std::memcmp(header.macTag, "SRES", 4) != 0 || header.mulVersion != 256)
            throw SSerializeError();
        // Every record takes at least its head: a count the file cannot hold is corrupt.
        if (static_cast<uint64_t>(header.mulCount) * kRecordHeadBytes > m_cArchive.GetSize())
            throw SSerializeError();
        if (!bOnDemand)
        {
            m_cResourceArray.assign(header.mulCount, nullptr);
            for (uint32_t ul = 0; ul < header.mulCount; ++ul)
            {
                CResDataBase* pResource = CreateResourceFromFile(m_cArchive);
                // The first record sets the base and so must have the lowest id. Ids 7, 9, 8 go to
                // entries 0, 2, 1, while a 6 after the 7 wraps and is refused.
                if (ul == 0)
                    m_ulBaseIdentifier = pResource->mulId;
                const uint32_t ulIndex = pResource->mulId - m_ulBaseIdentifier;
                // As many records as entries, each in range and none twice, means that no entry
                // stays null.
                if (ulIndex >= header.mulCount || m_cResourceArray[ulIndex] != nullptr)
                {
                    delete pResource;
                    throw SSerializeError();
                }
                m_cResourceArray[ulIndex] = pResource;
            }
            m_cArchive.Close();
            m_bArchiveOpen = false;
            return true;
        }
        uint32_t ulTable = 0;
        if (m_cArchive.Skip(-4, 2) != 0)
            throw SSerializeError();
        Serialize(m_cArchive, &ulTable);
        // The table and the offset behind it must fit: three records need 4 * 3 + 4 = 16 bytes
        // from the table's start. The 64-bit sum keeps a huge offset from wrapping past the test.
        if (static_cast<uint64_t>(ulTable) + 4ull * header.mulCount + 4 > m_cArchive.GetSize() ||
            m_cArchive.Skip(static_cast<int32_t>(ulTable), 0) != 0)
            throw SSerializeError();
        for (uint32_t ul = 0; ul < header.mulCount; ++ul)
        {
            uint32_t ulPosition = 0;
            Serialize(m_cArchive, &ulPosition);
            m_cResourceFilePosition.push_back(ulPosition);
            m_cResourceArray.push_back(nullptr);
        }
        if (header.mulCount > 0)
        {
            // Steps over the first record's tag to its id, which gives the base without loading
            // the record.
            if (m_cArchive.Skip(static_cast<int32_t>(m_cResourceFilePosition[0] + 4), 0) != 0)
                throw SSerializeError();
            Serialize(m_cArchive, &m_ulBaseIdentifier);
        }
        // The archive stays open, since GetResource reads from it later.
        return true;
    }
    catch (const SSerializeError&)
    {
        RemoveAll();
        return false;
    }
}

bool CResDataBase::Save(const std::string& strPath)
{
    try
    {
        // Every pending record is read before any output, because the target may be the very
        // archive they come from.
        for (uint32_t ul = 0; ul < m_cResourceArray.size(); ++ul)
            GetResource(m_ulBaseIdentifier + ul);
    }
    catch (const SSerializeError&)
    {
        return false;
    }

    const bool bWritten = WriteReplacing(strPath, [](KWFile& output) {
        SResourceHeader header;
        header.mulCount = static_cast<uint32_t>(m_cResourceArray.size());
        SerializeHeader(output, header);
        std::vector<uint32_t> positions;
        for (uint32_t ul = 0;; ++ul)
        {
            CResDataBase* pResource = GetResource(m_ulBaseIdentifier + ul);
            if (pResource == nullptr)
                break;
            // The header takes 12 bytes, so the first position is 12. It is taken before the tag,
            // where ReadRecordAt expects a record to start.
            positions.push_back(output.GetPosition());
            Serialize(output, pResource->macTag, 4);
            Serialize(output, &pResource->mulId);
            Serialize(output, &pResource->mulFlags);
            if (!pResource->SaveResource(output))
                throw SSerializeError();
        }
        uint32_t ulTable = output.GetPosition();
        for (uint32_t& ulPosition : positions)
            Serialize(output, &ulPosition);
        Serialize(output, &ulTable);
    });
    if (!bWritten)
        return false;
    // All objects are in memory now, and the old offsets do not describe the new file.
    if (m_bArchiveOpen)
    {
        m_cArchive.Close();
        m_bArchiveOpen = false;
    }
    m_cResourceFilePosition.clear();
    return true;
}

bool CResDataBase::WriteReplacing(const std::string& strPath, const std::function<void(KWFile&)>& writer)
{
    const std::string strTemporary = strPath + ".tmp";
    KWFile output;
    if (output.Open(strTemporary, KWFile::kModeWrite) != 0)
        return false;
    try
    {
        writer(output);
        // Buffered write errors may show up only on the flush; without this test a short file
        // could replace the good one.
        if (std::fflush(output.GetStream()) != 0)
            throw SSerializeError();
    }
    catch (const SSerializeError&)
    {
        output.Close();
        KWFile::Delete(strTemporary);
        return false;
    }
    output.Close();
    if (!KWFile::Rename(strTemporary, strPath))
    {
        KWFile::Delete(strTemporary);
        return false;
    }
    return true;
}

namespace
{
void SerializeUnits(KWFile& file, std::wstring& wstr, uint16_t uwLength)
{
    std::vector<uint16_t> units(uwLength + 1u, 0);
    CResDataBase::Serialize(file, units.data(), static_cast<int32_t>(uwLength) * 2);
    wstr.clear();
    // Text ends at the first zero unit. A surrogate pair stays two wchar_t here, and ToUnits
    // passes both through unchanged when saving.
    for (uint16_t uw = 0; uw < uwLength && units[uw] != 0; ++uw)
        wstr += static_cast<wchar_t>(units[uw]);
}

void SerializeUnits(KWFile& file, std::string& str, uint16_t uwLength)
{
    std::vector<char> bytes(uwLength + 1u, 0);
    CResDataBase::Serialize(file, bytes.data(), uwLength);
    str = bytes.data();
}

// Wide text is written as UTF-16, the form the resource manager reads.
std::vector<uint16_t> ToUnits(const std::wstring& wstr)
{
    std::vector<uint16_t> units;
    for (wchar_t c : wstr)
    {
        const uint32_t ul = static_cast<uint32_t>(c);
        if (ul > 0xFFFFu && ul <= 0x10FFFFu)
        {
            // U+1F600 is 0xF600 after the subtraction; its upper bits give 0xD83D and its low ten
            // bits 0xDE00.
            units.push_back(static_cast<uint16_t>(0xD800u + ((ul - 0x10000u) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00u + ((ul - 0x10000u) & 0x3FFu)));
        }
        else
        {
            units.push_back(static_cast<uint16_t>(ul));
        }
    }
    return units;
}

void WriteString(KWFile& file, const std::wstring& wstr)
{
    std::vector<uint16_t> units = ToUnits(wstr);
    // The limit counts units, so a character above 0xFFFF takes two. Longer text fails the save
    // instead of being cut.
    if (units.size() > 0xFFFFu)
        throw CResDataBase::SSerializeError();
    uint16_t uwLength = static_cast<uint16_t>(units.size());
    CResDataBase::Serialize(file, &uwLength);
    CResDataBase::Serialize(file, units.data(), static_cast<int32_t>(units.size()) * 2);
}

void WriteString(KWFile& file, const std::string& str)
{
    if (str.size() > 0xFFFFu)
        throw CResDataBase::SSerializeError();
    uint16_t uwLength = static_cast<uint16_t>(str.size());
    CResDataBase::Serialize(file, &uwLength);
    CResDataBase::Serialize(file, const_cast<char*>(str.data()), uwLength);
}
}  // namespace

template <typename T>
bool CResDataStringArray<T>::LoadResource(KWFile& file)
{
    uint16_t uwCount = 0;
    Serialize(file, &uwCount);
    mvectorStrings.assign(uwCount, T());
    for (T& str : mvectorStrings)
    {
        uint16_t uwLength = 0;
        Serialize(file, &uwLength);
        SerializeUnits(file, str, uwLength);
    }
    return true;
}

template <typename T>
bool CResDataStringArray<T>::SaveResource(KWFile& file)
{
    if (mvectorStrings.size() > 0xFFFFu)
        throw SSerializeError();
    uint16_t uwCount = static_cast<uint16_t>(mvectorStrings.size());
    Serialize(file, &uwCount);
    for (const T& str : mvectorStrings)
        WriteString(file, str);
    return true;
}

// The bodies of LoadResource and SaveResource are visible only in this source file, so other
// sources can link against these two instantiations only.
template class CResDataStringArray<std::wstring>;
template class CResDataStringArray<std::string>;

bool CResDataSoundCollection::CheckIntegrity() const
{
    if (!CResDataStringArray::CheckIntegrity())
        return false;
    for (const std::string& strName : mvectorStrings)
        if (!KWFile::Exists(strName))
            return false;
    return true;
}

void g_Wide2Ansi(const wchar_t* pwszText, std::string& str)
{
    const size_t length = std::wcslen(pwszText);
    std::vector<char> buffer(length + 2, 0);
    std::mbstate_t state{};
    const wchar_t* pwsz = pwszText;
    size_t done = std::wcsrtombs(buffer.data(), &pwsz, buffer.size() - 1, &state);
    // A character the current C locale cannot express makes the conversion return -1; the result
    // is then empty, not half a name.
    if (done == static_cast<size_t>(-1))
        buffer[0] = '\0';
    str = buffer.data();
}
