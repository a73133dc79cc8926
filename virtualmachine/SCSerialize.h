// Compiled script files (".scb"): the in-memory image that every script
// machine of a mission shares, and the reader that builds it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class KWFile;

// One instruction: an opcode and eight operand bytes, exactly as stored.
struct VMQuad
{
    uint8_t mubOpcode = 0;
    uint8_t mubOperand[8] = {};
};
static_assert(sizeof(VMQuad) == 9, "a quad is stored and run as 9 bytes");

class SCFunctionArg;
struct VMProgram;

class SCType
{
public:
    enum : uint8_t
    {
        kNone = 0,
        kBool = 1,
        kInt = 2,
        kFloat = 3,
        kVoid = 4,
        kEvent = 5,
        kFunction = 6,
        kNativeType = 7,
        kNativeFunction = 8,
    };

    // Leaves strName unchanged for a kind it does not know.
    void GetTypeName(std::string& strName) const;
    bool IsAVariable() const;
    bool IsAFunction() const;

    // The compiler's side; the game never calls these.
    void SetToVariable(uint8_t ubKind, uint8_t ubReference, int32_t slCount);
    void SetToNativeType(const std::string& strName);
    void SetToEvent();
    void SetToFunction();
    void SetToNativeFunction(const std::vector<SCFunctionArg>& listArgs);
    void SetTypeName(const std::string& strName);
    int32_t GetSizeOfType() const;
    bool operator==(const SCType& other) const;

    uint8_t mubKind = kNone;
    uint8_t mubReference = 0;
    int32_t mslCount = -1;
    std::vector<SCFunctionArg> mlistArgs;
    std::string mstrTypeName;
};

class SCFunctionArg
{
public:
    bool operator==(const SCFunctionArg& other) const { return mstrName == other.mstrName && mType == other.mType; }

    std::string mstrName;
    SCType mType;
};

class MemberVariable
{
public:
    SCType mType;
    std::string mstrName;
    uint32_t mulOffset = 0;
};

class FunctionInformations
{
public:
    virtual ~FunctionInformations() = default;

    std::string mstrName;
    uint32_t mulFirstQuad = 0;
    uint32_t mulCompilerWords[3] = {};
    uint32_t mulLocalAreaSize = 0;
    uint32_t mulCompilerWord = 0;
};

class ClassInformations
{
public:
    virtual ~ClassInformations() = default;

    uint32_t GetQuadCount() const { return static_cast<uint32_t>(mvectorQuads.size() - 1); }
    const VMQuad* GetQuads() const { return mvectorQuads.data(); }
    // Bytes a bound object needs: the stored size, grown to hold every
    // member's 4-byte value so that no member reaches past the area.
    uint32_t GetMemberAreaExtent() const;

    std::string mstrFirstName;
    std::string mstrClassName;
    uint32_t mulMemberAreaSize = 0;
    std::vector<std::unique_ptr<MemberVariable>> mlistMembers;
    std::vector<std::unique_ptr<FunctionInformations>> mlistFunctions;
    // The class's quads, then one Empty quad: a run that falls off the end of
    // the code stops there instead of reading past it.
    std::vector<VMQuad> mvectorQuads = std::vector<VMQuad>(1);
    // The quads in the form the interpreter runs, made on the class's first
    // run; the quads above stay as loaded for saves and reports.
    std::shared_ptr<VMProgram> mpProgram;
};

class SCSerialize
{
public:
    SCSerialize() = default;
    virtual ~SCSerialize();
    SCSerialize(const SCSerialize&) = delete;
    SCSerialize& operator=(const SCSerialize&) = delete;

    // pszName has no extension; ".scb" is appended.
    bool OpenSCB(const char* pszName, bool bRead);
    void CloseSCB();
    int32_t ReadSCB();
    int32_t ReadSCB(KWFile* pFile);
    int32_t WriteSCB();
    // bWrite false reads the open stream into the image, true writes the
    // image out. Answers the number of items moved, 0 on failure.
    int32_t Serialize(bool bWrite);
    bool Destroy();

    std::vector<std::unique_ptr<ClassInformations>> mlistClasses;

protected:
    // Parses an image from memory and appends its classes; every class of
    // a file that turns out corrupt is dropped. ulConsumed gets the bytes used.
    int32_t ReadImage(const uint8_t* pData, size_t ulSize, size_t& ulConsumed);

    std::FILE* mpStream = nullptr;
};

class VMCodeManager : public SCSerialize
{
public:
    int32_t Load(const char* pszName);
    int32_t Load(KWFile* pFile);
    ClassInformations* SearchClass(const std::string& strName) const;
    static FunctionInformations* SearchFunction(ClassInformations* pClass, const std::string& strName);
};

// The compiler's diagnostics, kept with the format they belong to.
class SCErrorMessages
{
public:
    static const char* Get(int32_t slIndex);

    static constexpr int32_t kCount = 31;
    static const char* const mpszMessages[kCount];
    static const uint8_t mErrorLevel[kCount];
    static int32_t mslWarningLevel;
};

// Files are little-endian like this host; nothing to swap.
inline void SwapFloat(float*) {}
