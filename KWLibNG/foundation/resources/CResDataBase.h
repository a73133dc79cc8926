// The description store: texts, speech sample lists and pictures that the
// actor and level descriptions refer to by number, in the tagged "SRES"
// container with a trailing index table for on-demand reading.
#pragma once

#include "KWFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class KWPictureSixteen;

class CResDataBase
{
public:
    struct SSerializeError
    {
    };
    struct SMaxObjReachedException
    {
    };
    struct SResourceHeader
    {
        char macTag[4] = {'S', 'R', 'E', 'S'};
        uint32_t mulVersion = 256;
        uint32_t mulCount = 0;
    };

    static constexpr uint32_t m_scuInvalidIdx = 0xFFFFFFFFu;

    CResDataBase() = default;
    virtual bool CheckIntegrity() const = 0;
    virtual ~CResDataBase() = default;
    virtual bool LoadResource(KWFile& file) = 0;
    virtual bool SaveResource(KWFile& file) = 0;

    const char* GetTag() const { return macTag; }
    uint32_t GetId() const { return mulId; }
    uint32_t GetFlags() const { return mulFlags; }

    static bool Load(const std::string& strPath, bool bOnDemand);
    static bool Save(const std::string& strPath);
    static CResDataBase* GetResource(uint32_t ulId);
    static uint32_t GetResourceCnt() { return static_cast<uint32_t>(m_cResourceArray.size()); }
    static void RemoveAll();
    static void SetBaseIdentifier(uint32_t ulId);
    static uint32_t GetBaseIdentifier() { return m_ulBaseIdentifier; }
    static void AddResource(CResDataBase* pResource);
    static CResDataBase* CreateResourceFromFile(KWFile& file);

    // Writes a file through a temporary name and renames it over the old
    // one, so a failed write never loses the previous file. The writer
    // throws SSerializeError on failure.
    static bool WriteReplacing(const std::string& strPath, const std::function<void(KWFile&)>& writer);

    // Transfers one field in the file's direction; a failed transfer throws.
    template <typename T>
    static void Serialize(KWFile& file, T* pData, int32_t slBytes = static_cast<int32_t>(sizeof(T)))
    {
        if (file.Serialize(pData, slBytes) != 0)
            throw SSerializeError();
    }

protected:
    // Registers a new object under the next id, given back through ulId.
    CResDataBase(const char* pszTag, uint32_t& ulId);
    void SetTag(const char* pszTag);

    char macTag[4] = {0, 0, 0, 0};
    uint32_t mulId = m_scuInvalidIdx;
    uint32_t mulFlags = 0;

private:
    static void ReadRecordAt(uint32_t ulIndex);

    static std::vector<CResDataBase*> m_cResourceArray;
    static std::vector<uint32_t> m_cResourceFilePosition;
    static KWFile m_cArchive;
    static bool m_bArchiveOpen;
    static uint32_t m_ulBaseIdentifier;
};

// Strings are kept as the resource manager reads them back: a u16 length
// and that many 16-bit units for wide text, bytes for narrow names.
template <typename T>
class CResDataStringArray : public CResDataBase
{
public:
    CResDataStringArray() = default;
    uint32_t AddString(const T& str)
    {
        mvectorStrings.push_back(str);
        return static_cast<uint32_t>(mvectorStrings.size() - 1);
    }
    void AddString(uint32_t ulIndex, const T& str)
    {
        if (mvectorStrings.size() < static_cast<size_t>(ulIndex) + 1)
            mvectorStrings.resize(static_cast<size_t>(ulIndex) + 1);
        mvectorStrings[ulIndex] = str;
    }
    const std::vector<T>& GetStrings() const { return mvectorStrings; }
    bool CheckIntegrity() const override
    {
        for (const T& str : mvectorStrings)
            if (str.empty())
                return false;
        return true;
    }
    bool LoadResource(KWFile& file) override;
    bool SaveResource(KWFile& file) override;

protected:
    CResDataStringArray(const char* pszTag, uint32_t& ulId) : CResDataBase(pszTag, ulId) {}
    std::vector<T> mvectorStrings;
};

class CResDataText : public CResDataStringArray<std::wstring>
{
public:
    static constexpr const char* m_sacTag = "TEXT";
    CResDataText() = default;
    explicit CResDataText(uint32_t& ulId) : CResDataStringArray(m_sacTag, ulId) {}
};

class CResDataSoundCollection : public CResDataStringArray<std::string>
{
public:
    static constexpr const char* m_sacTag = "WAVE";
    CResDataSoundCollection() = default;
    explicit CResDataSoundCollection(uint32_t& ulId) : CResDataStringArray(m_sacTag, ulId) {}
    // Every named sound file must exist as well.
    bool CheckIntegrity() const override;
};

class CResDataPicture : public CResDataBase
{
public:
    static constexpr const char* m_sacTag = "PIC ";
    CResDataPicture() = default;
    explicit CResDataPicture(uint32_t& ulId) : CResDataBase(m_sacTag, ulId) {}
    ~CResDataPicture() override;

    bool CheckIntegrity() const override { return mpPicture != nullptr; }
    bool LoadResource(KWFile& file) override;
    bool SaveResource(KWFile& file) override;

    static bool GetIdentifier(const std::wstring& wstrPath, uint32_t& ulId);
    void LoadFromTGA(const std::wstring& wstrPath);
    KWPictureSixteen* GetPicture() const { return mpPicture; }

    static std::vector<std::pair<std::wstring, uint32_t>> m_scFileAssociations;

private:
    KWPictureSixteen* mpPicture = nullptr;
};

void g_Wide2Ansi(const wchar_t* pwszText, std::string& str);
