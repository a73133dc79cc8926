#include "MEDigest.h"

#include "MEPlatform.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>

namespace mendrel
{
namespace
{
struct MdCtxFree
{
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

std::string Hex(const unsigned char* p, unsigned int n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (unsigned int i = 0; i < n; ++i)
    {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

class Digester
{
public:
    explicit Digester(DigestKind kind) : mCtx(EVP_MD_CTX_new())
    {
        mbOk = mCtx && EVP_DigestInit_ex(mCtx.get(), kind == DigestKind::Md5 ? EVP_md5() : EVP_sha1(), nullptr) == 1;
    }
    void Update(const void* p, size_t n) { mbOk = mbOk && EVP_DigestUpdate(mCtx.get(), p, n) == 1; }
    std::string Final()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (!mbOk || EVP_DigestFinal_ex(mCtx.get(), digest, &n) != 1)
            return std::string();
        return Hex(digest, n);
    }

private:
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> mCtx;
    bool mbOk = false;
};
}  // namespace

std::string DigestHex(DigestKind kind, const std::string& strBytes)
{
    Digester d(kind);
    d.Update(strBytes.data(), strBytes.size());
    return d.Final();
}

bool DigestFileHex(FileSystem& fs, DigestKind kind, const std::string& strPath, std::string& strHex)
{
    if (IsForkPath(strPath))
    {
        std::string strFork;
        if (!fs.ReadFile(strPath, strFork))
            return false;
        strHex = DigestHex(kind, strFork);
        return true;
    }
    Digester d(kind);
    if (!ReadChunks(fs.Resolve(strPath), [&](const char* p, size_t n) { d.Update(p, n); }))
        return false;
    strHex = d.Final();
    return !strHex.empty();
}

std::string Sha1Bracketed(const std::string& strBytes)
{
    const std::string strHex = DigestHex(DigestKind::Sha1, strBytes);
    std::string s = "<";
    for (size_t i = 0; i < strHex.size(); i += 8)
    {
        if (i != 0)
            s += ' ';
        s.append(strHex, i, 8);
    }
    return s + ">";
}

std::string getValidSHA1FromSHA1Data(const std::string& strText)
{
    std::string s;
    for (char c : strText)
        if (c != ' ')
            s += c;
    return s.size() < 2 ? std::string() : s.substr(1, s.size() - 2);
}

std::string ParseMd5ToolOutput(const std::string& strOutput)
{
    std::string strResult;
    size_t pos = 0;
    while (pos < strOutput.size())
    {
        const size_t eq = strOutput.find("= ", pos);
        if (eq == std::string::npos)
            break;
        pos = eq + 1;
        while (pos < strOutput.size() && (strOutput[pos] == ' ' || strOutput[pos] == '\t' || strOutput[pos] == '\n'))
            ++pos;
        const size_t nl = strOutput.find('\n', pos);
        strResult += strOutput.substr(pos, (nl == std::string::npos ? strOutput.size() : nl) - pos);
        pos = nl == std::string::npos ? strOutput.size() : nl;
    }
    return strResult;
}
}  // namespace mendrel
