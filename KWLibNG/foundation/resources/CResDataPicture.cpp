/*
 * Holds one picture per resource and remembers which source file it came from, so that callers can
 * reuse it. LoadFromTGA adds an association from path to id, GetIdentifier finds it by exact path,
 * and the destructor removes it. Pictures read from an archive get no association.
 */
#include "CResDataBase.h"

#include "KWPictureSixteen.h"
#include "KWPictureTarga.h"

std::vector<std::pair<std::wstring, uint32_t>> CResDataPicture::m_scFileAssociations;

CResDataPicture::~CResDataPicture()
{
    delete mpPicture;
    for (auto it = m_scFileAssociations.begin(); it != m_scFileAssociations.end(); ++it)
    {
        // Ids are handed out again once the list is emptied, so a stale association would name a
        // different picture.
        if (it->second == mulId)
        {
            m_scFileAssociations.erase(it);
            break;
        }
    }
}

bool CResDataPicture::LoadResource(KWFile& file)
{
    if (mpPicture == nullptr)
        mpPicture = new KWPictureSixteen();
    if (!mpPicture->LoadFromStream(file))
        throw SSerializeError();
    return true;
}

bool CResDataPicture::SaveResource(KWFile& file)
{
    if (mpPicture == nullptr || !mpPicture->SaveToStream(file))
        throw SSerializeError();
    return true;
}

bool CResDataPicture::GetIdentifier(const std::wstring& wstrPath, uint32_t& ulId)
{
    for (const auto& association : m_scFileAssociations)
    {
        if (association.first == wstrPath)
        {
            ulId = association.second;
            return true;
        }
    }
    return false;
}

void CResDataPicture::LoadFromTGA(const std::wstring& wstrPath)
{
    if (wstrPath.empty())
        return;
    std::string strPath;
    g_Wide2Ansi(wstrPath.c_str(), strPath);
    KWPictureTarga targa;
    // On failure a new object stays registered without a picture: CheckIntegrity then answers
    // false, and SaveResource throws, which makes the whole Save fail.
    if (!targa.LoadFromFile(strPath))
        return;
    if (mpPicture == nullptr)
        mpPicture = new KWPictureSixteen();
    mpPicture->Clone(targa);
    m_scFileAssociations.emplace_back(wstrPath, mulId);
}
