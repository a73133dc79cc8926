/*
 * Loads and saves the bytecode image of compiled scripts and finds classes and functions in it.
 * Reading from a stdio stream or a KWFile first pulls the bytes into memory; ReadImage then parses
 * them through a bounds-checked cursor and appends the classes to mlistClasses. Serialize writes
 * the same fields in the same order, so a layout change must be made on both sides. Loading,
 * reading and writing return an item count, with 0 for failure. The script type helpers and the
 * compiler's message table follow the same data definitions here.
 */
#include "SCSerialize.h"

#include <algorithm>
#include <cstring>

#include "KWError.h"
#include "KWFile.h"

namespace
{
// Longest names the compiler writes; anything longer is a damaged record.
constexpr uint32_t kMaxNameLength = 255;
constexpr uint32_t kMaxTypeNameLength = 31;
// Symbols reach 14-bit offsets, so no area a script can use is near this
// size; a larger one read from a file is damage, not a request for gigabytes.
constexpr uint32_t kMaxAreaSize = 0x10000;
constexpr char kMagic[] = "KWSCRIPT";
// 1.5 is exact in binary floating point, so the loader can compare the version with plain
// equality.
constexpr float kVersion = 1.5f;

// Reads fixed-width fields from a file image and never past its end.
class ScbCursor
{
public:
    ScbCursor(const uint8_t* pData, size_t ulSize) : mpData(pData), mulSize(ulSize) {}

    bool Bytes(void* pOut, size_t ulCount)
    {
        // mulUsed never exceeds mulSize, so this subtraction cannot wrap, whereas mulUsed +
        // ulCount could for a huge count. With 10 bytes in total and 8 used, a request for 4 fails
        // and leaves the cursor where it was.
        if (ulCount > mulSize - mulUsed)
            return false;
        // An empty image may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (ulCount)
            std::memcpy(pOut, mpData + mulUsed, ulCount);
        mulUsed += ulCount;
        ++mslItems;
        return true;
    }
    bool U8(uint8_t& ubValue) { return Bytes(&ubValue, 1); }
    bool U32(uint32_t& ulValue) { return Bytes(&ulValue, 4); }
    bool F32(float& fValue) { return Bytes(&fValue, 4); }
    bool Text(std::string& strText, uint32_t ulLength, uint32_t ulMax)
    {
        if (ulLength > ulMax || ulLength > mulSize - mulUsed)
            return false;
        strText.assign(reinterpret_cast<const char*>(mpData + mulUsed), ulLength);
        mulUsed += ulLength;
        ++mslItems;
        return true;
    }
    bool Name(std::string& strText)
    {
        uint32_t ulLength = 0;
        return U32(ulLength) && Text(strText, ulLength, kMaxNameLength);
    }
    size_t Remaining() const { return mulSize - mulUsed; }
    size_t Used() const { return mulUsed; }
    int32_t Items() const { return mslItems; }

private:
    const uint8_t* mpData;
    size_t mulSize;
    size_t mulUsed = 0;
    int32_t mslItems = 0;
};

// The && chain reads the fields in file order and stops at the first failure. The offset limit
// keeps the whole four-byte slot inside the largest area: 65532 is the last offset accepted, as
// 65532 + 4 = 65536.
bool ReadMember(ScbCursor& cursor, MemberVariable& member)
{
    uint8_t ubTypeNameLength = 0;
    return cursor.U8(member.mType.mubKind) && cursor.U8(ubTypeNameLength) &&
           cursor.Text(member.mType.mstrTypeName, ubTypeNameLength, kMaxTypeNameLength) &&
           cursor.Name(member.mstrName) && cursor.U32(member.mulOffset) && member.mulOffset <= kMaxAreaSize - 4;
}

bool ReadFunction(ScbCursor& cursor, FunctionInformations& function)
{
    return cursor.Name(function.mstrName) && cursor.U32(function.mulFirstQuad) &&
           cursor.U32(function.mulCompilerWords[0]) && cursor.U32(function.mulCompilerWords[1]) &&
           cursor.U32(function.mulCompilerWords[2]) && cursor.U32(function.mulLocalAreaSize) &&
           function.mulLocalAreaSize <= kMaxAreaSize && cursor.U32(function.mulCompilerWord);
}

// ulCount serves in turn as the member, function and quad count. A false result can leave info
// partly filled; ReadImage then discards the object.
bool ReadClass(ScbCursor& cursor, ClassInformations& info)
{
    uint32_t ulCount = 0;
    if (!cursor.Name(info.mstrFirstName) || !cursor.Name(info.mstrClassName) || !cursor.U32(ulCount) ||
        !cursor.U32(info.mulMemberAreaSize) || info.mulMemberAreaSize > kMaxAreaSize)
        return false;
    // The member count needs no limit of its own: a member takes at least 10 bytes, so a damaged
    // count runs out of data and the read fails.
    for (uint32_t i = 0; i < ulCount; ++i)
    {
        auto pMember = std::make_unique<MemberVariable>();
        if (!ReadMember(cursor, *pMember))
            return false;
        info.mlistMembers.push_back(std::move(pMember));
    }
    if (!cursor.U32(ulCount))
        return false;
    for (uint32_t i = 0; i < ulCount; ++i)
    {
        auto pFunction = std::make_unique<FunctionInformations>();
        if (!ReadFunction(cursor, *pFunction))
            return false;
        info.mlistFunctions.push_back(std::move(pFunction));
    }
    // This count sizes an allocation up front, so it is first checked against the data left. A
    // quad takes 9 bytes, one for the opcode and 8 for operands, so with 90 bytes remaining a
    // count of 10 passes and 11 fails.
    if (!cursor.U32(ulCount) || ulCount > cursor.Remaining() / 9)
        return false;
    // One default quad stays behind the last one from the file, so the vector holds ulCount + 1
    // entries and is not empty even for a class without code.
    info.mvectorQuads.assign(size_t(ulCount) + 1, VMQuad{});
    for (uint32_t i = 0; i < ulCount; ++i)
    {
        VMQuad& quad = info.mvectorQuads[i];
        if (!cursor.U8(quad.mubOpcode) || !cursor.Bytes(quad.mubOperand, 8))
            return false;
    }
    return true;
}

// Collects the bytes of a file image before they are written in one go.
class ScbWriter
{
public:
    void Bytes(const void* pData, size_t ulCount)
    {
        const auto* p = static_cast<const uint8_t*>(pData);
        mvectorBytes.insert(mvectorBytes.end(), p, p + ulCount);
        ++mslItems;
    }
    void U8(uint8_t ubValue) { Bytes(&ubValue, 1); }
    void U32(uint32_t ulValue) { Bytes(&ulValue, 4); }
    void Name(const std::string& strText)
    {
        U32(static_cast<uint32_t>(strText.size()));
        Bytes(strText.data(), strText.size());
    }

    std::vector<uint8_t> mvectorBytes;
    int32_t mslItems = 0;
};
}  // namespace

// --- SCType ---------------------------------------------------------------

void SCType::GetTypeName(std::string& strName) const
{
    // Kinds with a printable type return straight from the switch; the others reach the diagnostic
    // below. A value that matches no listed case also leaves strName unchanged.
    switch (mubKind)
    {
    case kBool: strName = "bool"; return;
    case kInt: strName = "int"; return;
    case kFloat: strName = "float"; return;
    case kVoid: strName = "void"; return;
    case kNativeType: strName = mstrTypeName; return;
    case kNone:
    case kEvent:
    case kFunction:
    case kNativeFunction: strName = "NotExpected"; break;
    default: break;
    }
    std::puts("SCType::GetTypeName: Case not expected.");
}

bool SCType::IsAVariable() const
{
    return mubKind == kBool || mubKind == kInt || mubKind == kFloat || mubKind == kNativeType;
}

bool SCType::IsAFunction() const
{
    return mubKind == kEvent || mubKind == kFunction || mubKind == kNativeFunction;
}

void SCType::SetToVariable(uint8_t ubKind, uint8_t ubReference, int32_t slCount)
{
    mubKind = ubKind;
    mubReference = ubReference;
    mslCount = slCount;
}

void SCType::SetToNativeType(const std::string& strName)
{
    mubKind = kNativeType;
    mstrTypeName = strName;
}

void SCType::SetToEvent() { mubKind = kEvent; }
void SCType::SetToFunction() { mubKind = kFunction; }

void SCType::SetToNativeFunction(const std::vector<SCFunctionArg>& listArgs)
{
    mubKind = kNativeFunction;
    mlistArgs = listArgs;
}

void SCType::SetTypeName(const std::string& strName) { mstrTypeName = strName; }

int32_t SCType::GetSizeOfType() const
{
    // An element takes four bytes, and a count of 0 stands for a single value: count 0 gives 4 and
    // count 3 gives 12.
    if (mubKind == kInt || mubKind == kFloat || mubKind == kNativeType)
        return mslCount == 0 ? 4 : 4 * mslCount;
    return mubReference ? 4 * mslCount : 0;
}

// mubReference is not compared, so two types that differ only in that field are equal. Comparing
// mlistArgs tells native functions apart by their argument lists.
bool SCType::operator==(const SCType& other) const
{
    return mubKind == other.mubKind && mslCount == other.mslCount && mlistArgs == other.mlistArgs &&
           mstrTypeName == other.mstrTypeName;
}

// --- Image ----------------------------------------------------------------

uint32_t ClassInformations::GetMemberAreaExtent() const
{
    // A member may lie past the declared size, so the extent is the larger of that size and the
    // end of the furthest four-byte slot. A declared size of 8 with a member at offset 12 gives
    // 16.
    uint32_t ulExtent = mulMemberAreaSize;
    for (const auto& pMember : mlistMembers)
        ulExtent = std::max(ulExtent, pMember->mulOffset + 4);
    return ulExtent;
}

SCSerialize::~SCSerialize()
{
    CloseSCB();
}

bool SCSerialize::OpenSCB(const char* pszName, bool bRead)
{
    CloseSCB();
    const std::string strPath = std::string(pszName) + ".scb";
    const char* pszMode = bRead ? "rb" : "w+b";
    mpStream = std::fopen(strPath.c_str(), pszMode);
    if (!mpStream)
        mpStream = KWFile::open_caseinsensitive(strPath.c_str(), pszMode);
    if (mpStream)
        return true;
    std::puts(bRead ? "SCSerialize::OpenSCB: Could not open input file(.scb)"
                    : "SCSerialize::OpenSCB: Could not create output file(.scb)");
    return false;
}

void SCSerialize::CloseSCB()
{
    if (mpStream)
        std::fclose(mpStream);
    // Clearing the pointer lets the destructor call CloseSCB again after an explicit close without
    // closing the stream twice.
    mpStream = nullptr;
}

int32_t SCSerialize::ReadSCB()
{
    return Serialize(false);
}

int32_t SCSerialize::ReadSCB(KWFile* pFile)
{
    if (!pFile || !pFile->IsReading())
        return 0;
    const int32_t slStart = pFile->Tell();
    // The image may start anywhere in the file, and this check keeps the unsigned subtraction
    // below from wrapping. At position 200 of a 1000-byte file the buffer gets 800 bytes.
    if (slStart < 0 || uint32_t(slStart) > pFile->GetSize())
        return 0;
    std::vector<uint8_t> vectorData(pFile->GetSize() - uint32_t(slStart));
    if (pFile->Serialize(vectorData.data(), int32_t(vectorData.size())) != 0)
        return 0;
    // A rejected image leaves this at 0, so the Skip goes back over the whole buffer. A 600-byte
    // image in an 800-byte buffer gives a skip of 600 - 800 = -200.
    size_t ulConsumed = 0;
    const int32_t slItems = ReadImage(vectorData.data(), vectorData.size(), ulConsumed);
    // Leave the file just behind the image, as if it had been read field by field.
    pFile->Skip(int32_t(ulConsumed) - int32_t(vectorData.size()), SEEK_CUR);
    return slItems;
}

int32_t SCSerialize::WriteSCB()
{
    return Serialize(true);
}

int32_t SCSerialize::Serialize(bool bWrite)
{
    if (!mpStream)
        return 0;
    if (!bWrite)
    {
        std::vector<uint8_t> vectorData;
        uint8_t aubChunk[16384];
        size_t ulRead = 0;
        while ((ulRead = std::fread(aubChunk, 1, sizeof(aubChunk), mpStream)) > 0)
            vectorData.insert(vectorData.end(), aubChunk, aubChunk + ulRead);
        size_t ulConsumed = 0;
        return ReadImage(vectorData.data(), vectorData.size(), ulConsumed);
    }

    // Fields go out in the order that ReadImage, ReadClass, ReadMember and ReadFunction expect.
    // Numbers are copied in the machine's own byte order, as they are when read.
    ScbWriter writer;
    writer.Bytes(kMagic, 8);
    const float fVersion = kVersion;
    writer.Bytes(&fVersion, 4);
    writer.U32(static_cast<uint32_t>(mlistClasses.size()));
    for (const auto& pClass : mlistClasses)
    {
        writer.Name(pClass->mstrFirstName);
        writer.Name(pClass->mstrClassName);
        writer.U32(static_cast<uint32_t>(pClass->mlistMembers.size()));
        writer.U32(pClass->mulMemberAreaSize);
        for (const auto& pMember : pClass->mlistMembers)
        {
            writer.U8(pMember->mType.mubKind);
            writer.U8(static_cast<uint8_t>(pMember->mType.mstrTypeName.size()));
            writer.Bytes(pMember->mType.mstrTypeName.data(), pMember->mType.mstrTypeName.size());
            writer.Name(pMember->mstrName);
            writer.U32(pMember->mulOffset);
        }
        writer.U32(static_cast<uint32_t>(pClass->mlistFunctions.size()));
        for (const auto& pFunction : pClass->mlistFunctions)
        {
            writer.Name(pFunction->mstrName);
            writer.U32(pFunction->mulFirstQuad);
            for (uint32_t ulWord : pFunction->mulCompilerWords)
                writer.U32(ulWord);
            writer.U32(pFunction->mulLocalAreaSize);
            writer.U32(pFunction->mulCompilerWord);
        }
        writer.U32(pClass->GetQuadCount());
        for (uint32_t i = 0; i < pClass->GetQuadCount(); ++i)
        {
            writer.U8(pClass->mvectorQuads[i].mubOpcode);
            writer.Bytes(pClass->mvectorQuads[i].mubOperand, 8);
        }
    }
    const size_t ulSize = writer.mvectorBytes.size();
    // fflush pushes buffered data out now, so a write failure is reported here as 0 and not lost
    // in CloseSCB, which ignores the result of fclose.
    if (std::fwrite(writer.mvectorBytes.data(), 1, ulSize, mpStream) != ulSize || std::fflush(mpStream) != 0)
        return 0;
    return writer.mslItems;
}

int32_t SCSerialize::ReadImage(const uint8_t* pData, size_t ulSize, size_t& ulConsumed)
{
    ulConsumed = 0;
    ScbCursor cursor(pData, ulSize);
    char szMagic[9] = {};
    // sizeof(kMagic) is 9, so the comparison covers the terminator too; it matches because szMagic
    // starts zeroed and only 8 bytes are read into it.
    if (!cursor.Bytes(szMagic, 8) || std::memcmp(szMagic, kMagic, sizeof(kMagic)) != 0)
    {
        KWError(true, "SCSerialize", __LINE__, "Trying to load a corrupted file script file\n");
        return 0;
    }
    float fVersion = 0.0f;
    uint32_t ulClassCount = 0;
    bool bSound = cursor.F32(fVersion);
    // Writing the test as a negated equality also rejects a NaN version, and bSound keeps a
    // truncated file from being reported as a version mismatch.
    if (bSound && !(fVersion == kVersion))
    {
        KWError(true, "SCSerialize", __LINE__, "File version of .scb not good expecting %f got %f.\n", double(kVersion),
                double(fVersion));
        return 0;
    }
    bSound = bSound && cursor.U32(ulClassCount);

    // A damaged file adds nothing: the image keeps only whole files.
    std::vector<std::unique_ptr<ClassInformations>> listRead;
    for (uint32_t i = 0; bSound && i < ulClassCount; ++i)
    {
        auto pClass = std::make_unique<ClassInformations>();
        bSound = ReadClass(cursor, *pClass);
        if (bSound)
        {
            std::fprintf(stderr, "Indexing class %s\n", pClass->mstrClassName.c_str());
            listRead.push_back(std::move(pClass));
        }
    }
    if (!bSound)
    {
        KWError(false, "SCSerialize", __LINE__, "Trying to load a corrupted file script file\n");
        return 0;
    }
    // Classes are added behind those already loaded, so several files can share one image. Only
    // the owning pointers move, so addresses handed out by SearchClass stay valid.
    for (auto& pClass : listRead)
        mlistClasses.push_back(std::move(pClass));
    ulConsumed = cursor.Used();
    return cursor.Items();
}

bool SCSerialize::Destroy()
{
    // Pointers obtained from SearchClass or SearchFunction dangle once their class is released
    // here.
    while (!mlistClasses.empty())
        mlistClasses.pop_back();
    return true;
}

int32_t VMCodeManager::Load(const char* pszName)
{
    if (!OpenSCB(pszName, true))
        return 0;
    const int32_t slItems = ReadSCB();
    CloseSCB();
    return slItems;
}

int32_t VMCodeManager::Load(KWFile* pFile)
{
    return ReadSCB(pFile);
}

ClassInformations* VMCodeManager::SearchClass(const std::string& strName) const
{
    // With duplicate names the class loaded first wins, since later files are appended behind it.
    // The result stays owned by the image and must not be deleted.
    for (const auto& pClass : mlistClasses)
        if (pClass->mstrClassName == strName)
            return pClass.get();
    return nullptr;
}

FunctionInformations* VMCodeManager::SearchFunction(ClassInformations* pClass, const std::string& strName)
{
    // Accepting null lets the result of SearchClass be passed on without a check.
    if (!pClass)
        return nullptr;
    for (const auto& pFunction : pClass->mlistFunctions)
        if (pFunction->mstrName == strName)
            return pFunction.get();
    return nullptr;
}

// --- Compiler diagnostics -------------------------------------------------

const char* const SCErrorMessages::mpszMessages[SCErrorMessages::kCount] = {
    "E01:Syntax error",
    "E02:Variable already defined",
    "E03:Function already defined",
    "W04:Function already declared",
    "E05:Event already defined",
    "W06:Event already declared",
    "E07:Symbol not defined",
    "E08:Incompatibles types",
    "E09:Type of expression not expected",
    "E10:Instruction RETURN is required",
    "E11:Wrong type for return value",
    "W12:Instruction RETURN (value) is required",
    "E13:Method not defined",
    "E14:Method not declared",
    "E15:Wrong number of parameters",
    "E16:Type of one parameter is wrong",
    "W17:Native type already declared",
    "W18:Native function already declared",
    "W19:Unknown native type",
    "E20:Uncallable symbol",
    "E21:Symbol already defined",
    "E22:Class already defined",
    "E23:String without end",
    "W24:Visibility conflict between two variables(They have the same name, one of them is hidden.)",
    "E25:Unable to recover from previous error(s); stopping compilation",
    "E26:Declaration and definition dont match",
    "E27:Symbol is not a variable.",
    "E28:Invalid break",
    "E29:Invalid continue",
    "E30:Case expression must be constant integer",
    "E31:Switch expression must be integer",
};

// Entries run parallel to mpszMessages and must keep the same order. The number here, not the
// letter in the text, decides whether Get returns a message: W12 has level 0 and E21 has level 1.
const uint8_t SCErrorMessages::mErrorLevel[SCErrorMessages::kCount] = {
    0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
};

int32_t SCErrorMessages::mslWarningLevel = 0;

const char* SCErrorMessages::Get(int32_t slIndex)
{
    // The range test must come first because it guards the read of mErrorLevel. Indexes count from
    // 0, so W24 is index 23; its level is 2, and at the initial warning level of 0 the caller gets
    // null for it.
    if (slIndex < 0 || slIndex >= kCount || mErrorLevel[slIndex] > mslWarningLevel)
        return nullptr;
    return mpszMessages[slIndex];
}
