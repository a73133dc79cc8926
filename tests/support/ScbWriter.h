// Test-only writer of compiled script files (".scb"), so that tests state
// small programs readably: opcode emitters, symbol helpers and labels that
// are resolved when the file's bytes are made. Kept apart from the engine's
// own tables on purpose, opcode numbers included.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace scb
{
// Builds a script image in memory in two stages: records and quads are collected first, then
// turned into one byte string. FileWriter owns one ClassWriter per class and hands out references,
// on which calls chain to add members, function records and quads. A quad that jumps or calls
// stores a zero target and a fixup, so it may name a label defined later. Bytes() on the file
// writes the header and asks each class for its record, and that is when labels turn into quad
// indices. An undefined label therefore shows up only there, as an exception.
enum Op : uint8_t
{
    Empty = 0,
    Nop = 1,
    Param = 2,
    BeginFunction = 3,
    EndFunction = 4,
    Call = 5,
    Return = 6,
    ReturnVal = 7,
    GetParam = 8,
    SetParam = 9,
    GetReturn = 10,
    NativeParam = 11,
    NativeCall = 12,
    NativeGetReturn = 13,
    Goto = 14,
    IfNotZeroGoto = 15,
    IfZeroGoto = 16,
    Affect0Integer = 17,
    Affect0Float = 18,
    Affect0ConstantInteger = 19,
    Affect0ConstantFloat = 20,
    Affect1MinusInteger = 21,
    Affect1MinusFloat = 22,
    Affect1CastToInteger = 23,
    Affect1CastToFloat = 24,
    Affect2IntegerAdd = 25,
    Affect2IntegerSub = 26,
    Affect2IntegerMult = 27,
    Affect2IntegerDiv = 28,
    Affect2IntegerArithmeticOr = 29,
    Affect2IntegerArithmeticAnd = 30,
    Affect2IntegerArithmeticXor = 31,
    Affect2FloatAdd = 32,
    Affect2FloatSub = 33,
    Affect2FloatMult = 34,
    Affect2FloatDiv = 35,
    Affect2IntegerInfEq = 36,
    Affect2IntegerInf = 37,
    Affect2IntegerSupEq = 38,
    Affect2IntegerSup = 39,
    Affect2IntegerNEq = 40,
    Affect2IntegerEq = 41,
    Affect2FloatInfEq = 42,
    Affect2FloatInf = 43,
    Affect2FloatSupEq = 44,
    Affect2FloatSup = 45,
    Affect2FloatNEq = 46,
    Affect2FloatEq = 47,
};

// Symbol references: area in the top two bits, byte offset below.
constexpr uint16_t Static(uint16_t uwOffset) { return uwOffset; }
// Offsets have to stay below 0x4000, as the area is simply or-ed in: Member(8) is 0x4008, but
// Member(0x4000) gives the same value as Member(0).
constexpr uint16_t Member(uint16_t uwOffset) { return uint16_t(0x4000 | uwOffset); }
constexpr uint16_t Local(uint16_t uwOffset) { return uint16_t(0x8000 | uwOffset); }
constexpr uint16_t Temp(uint16_t uwOffset) { return uint16_t(0xC000 | uwOffset); }

// Copies the bit pattern rather than converting the value: 1.0f gives 0x3F800000, not 1.
inline uint32_t FloatBits(float f)
{
    uint32_t ul;
    std::memcpy(&ul, &f, 4);
    return ul;
}

class ClassWriter
{
public:
    explicit ClassWriter(std::string strName, std::string strFirstName = "")
        : mstrName(std::move(strName)), mstrFirstName(std::move(strFirstName))
    {
    }

    // Set by hand and written as given; AddMember neither grows it nor compares offsets with it.
    ClassWriter& MemberArea(uint32_t ulSize)
    {
        mulMemberAreaSize = ulSize;
        return *this;
    }
    ClassWriter& AddMember(uint8_t ubKind, std::string strName, uint32_t ulOffset, std::string strTypeName = "")
    {
        mMembers.push_back({ubKind, std::move(strTypeName), std::move(strName), ulOffset});
        return *this;
    }
    // A function starting at the next quad; its name is also a label.
    ClassWriter& Function(const std::string& strName, uint32_t ulLocalSize = 0)
    {
        // Neither the label nor the record emits a quad, so both get the same index and the next
        // emitter called writes the function's first quad.
        Label(strName);
        return FunctionAt(strName, Here(), ulLocalSize);
    }
    // A function record with a given first quad, however wrong.
    ClassWriter& FunctionAt(const std::string& strName, uint32_t ulFirstQuad, uint32_t ulLocalSize = 0)
    {
        // No label is defined here, so CallL on this name throws in Bytes() unless Label() is
        // called for it too.
        mFunctions.push_back({strName, ulFirstQuad, ulLocalSize});
        return *this;
    }
    ClassWriter& Label(const std::string& strName)
    {
        // A name used twice keeps the last position, also for jumps emitted before the second
        // definition.
        mLabels[strName] = Here();
        return *this;
    }
    // The division is exact because Emit alone appends to mQuads, always one opcode byte and eight
    // operand bytes. After the last quad this is the total count, so a label may stand at the end.
    uint32_t Here() const { return uint32_t(mQuads.size() / 9); }

    // Raw emitters: A, B, C symbols; W1 in bytes 0-3; A with W2 in bytes 4-7.
    ClassWriter& Quad(uint8_t ubOp, uint16_t a = 0, uint16_t b = 0, uint16_t c = 0)
    {
        // A fills operand bytes 0-1, B bytes 2-3 and C bytes 4-5; bytes 6-7 stay zero. B and C are
        // widened before the shift so that C's bits are not lost.
        return Emit(ubOp, a | uint64_t(b) << 16 | uint64_t(c) << 32);
    }
    ClassWriter& QuadW1(uint8_t ubOp, uint32_t w1) { return Emit(ubOp, w1); }
    ClassWriter& QuadW2(uint8_t ubOp, uint16_t a, uint32_t w2) { return Emit(ubOp, a | uint64_t(w2) << 32); }

    // Readable forms of the common quads.
    ClassWriter& Begin(uint16_t uwLocals, uint16_t uwTemps) { return Quad(BeginFunction, uwLocals, uwTemps); }
    // Negative values keep their two's complement bits: -1 is stored as 0xFFFFFFFF.
    ClassWriter& Const(uint16_t a, int32_t slValue) { return QuadW2(Affect0ConstantInteger, a, uint32_t(slValue)); }
    ClassWriter& ConstF(uint16_t a, float fValue) { return QuadW2(Affect0ConstantFloat, a, FloatBits(fValue)); }
    ClassWriter& Ret() { return Quad(Return); }
    ClassWriter& RetVal(uint16_t a) { return Quad(ReturnVal, a); }
    ClassWriter& GetPar(uint16_t a, uint32_t ulOffset) { return QuadW2(GetParam, a, ulOffset); }
    ClassWriter& SetPar(uint16_t a, uint32_t ulOffset) { return QuadW2(SetParam, a, ulOffset); }
    ClassWriter& Native(uint32_t ulIndex) { return QuadW1(NativeCall, ulIndex); }
    // The target takes operand bytes 0-3 here. The conditional forms have their tested symbol in
    // bytes 0-1, so their target goes to byte 4.
    ClassWriter& GotoL(const std::string& strLabel) { return Fixup(Goto, 0, 0, strLabel); }
    ClassWriter& CallL(const std::string& strLabel) { return Fixup(Call, 0, 0, strLabel); }
    ClassWriter& IfZeroL(uint16_t a, const std::string& strLabel) { return Fixup(IfZeroGoto, a, 4, strLabel); }
    ClassWriter& IfNotZeroL(uint16_t a, const std::string& strLabel) { return Fixup(IfNotZeroGoto, a, 4, strLabel); }

    // The class record, labels resolved.
    std::string Bytes() const
    {
        std::string strOut;
        // The record starts with the first name, the reverse of the constructor's argument order.
        Name(strOut, mstrFirstName);
        Name(strOut, mstrName);
        U32(strOut, uint32_t(mMembers.size()));
        U32(strOut, mulMemberAreaSize);
        for (const MemberRecord& member : mMembers)
        {
            strOut += char(member.ubKind);
            // The type name's length is a single byte, unlike the four-byte lengths Name() writes,
            // so it must stay below 256 characters.
            strOut += char(member.strTypeName.size());
            strOut += member.strTypeName;
            Name(strOut, member.strName);
            U32(strOut, member.ulOffset);
        }
        U32(strOut, uint32_t(mFunctions.size()));
        for (const FunctionRecord& function : mFunctions)
        {
            Name(strOut, function.strName);
            U32(strOut, function.ulFirstQuad);
            // The order is fixed: three zero words come between the first quad and the local size,
            // and one more follows it.
            for (int i = 0; i < 3; ++i)
                U32(strOut, 0);
            U32(strOut, function.ulLocalSize);
            U32(strOut, 0);
        }
        // Patching a copy leaves the zero placeholders in mQuads, so Bytes() can be called again
        // after more quads or labels are added.
        std::string strQuads = mQuads;
        for (const FixupRecord& fixup : mFixups)
        {
            const uint32_t ulTarget = Resolve(fixup.strLabel);
            // Skips the quads before it, then the opcode byte, then ulByte. An IfZeroL at quad 2
            // has its target at 2 * 9 + 1 + 4 = 23, a GotoL there at 19.
            std::memcpy(&strQuads[fixup.ulQuad * 9 + 1 + fixup.ulByte], &ulTarget, 4);
        }
        U32(strOut, Here());
        return strOut + strQuads;
    }

    static void U32(std::string& strOut, uint32_t ul) { strOut.append(reinterpret_cast<const char*>(&ul), 4); }
    // A four-byte length, then the characters with no terminator; an empty name is just a zero
    // length.
    static void Name(std::string& strOut, const std::string& strName)
    {
        U32(strOut, uint32_t(strName.size()));
        strOut += strName;
    }

private:
    struct MemberRecord
    {
        uint8_t ubKind;
        std::string strTypeName;
        std::string strName;
        uint32_t ulOffset;
    };
    struct FunctionRecord
    {
        std::string strName;
        uint32_t ulFirstQuad;
        uint32_t ulLocalSize;
    };
    struct FixupRecord
    {
        uint32_t ulQuad;
        uint32_t ulByte;
        std::string strLabel;
    };

    ClassWriter& Emit(uint8_t ubOp, uint64_t ullOperands)
    {
        mQuads += char(ubOp);
        mQuads.append(reinterpret_cast<const char*>(&ullOperands), 8);
        return *this;
    }
    ClassWriter& Fixup(uint8_t ubOp, uint16_t a, uint32_t ulByte, const std::string& strLabel)
    {
        // Here() must be read before Emit, while it is still the index of the quad about to be
        // written.
        mFixups.push_back({Here(), ulByte, strLabel});
        return Emit(ubOp, a);
    }
    uint32_t Resolve(const std::string& strLabel) const
    {
        const auto it = mLabels.find(strLabel);
        if (it == mLabels.end())
            throw std::runtime_error("scb: unknown label " + strLabel);
        return it->second;
    }

    std::string mstrName;
    std::string mstrFirstName;
    uint32_t mulMemberAreaSize = 0;
    std::vector<MemberRecord> mMembers;
    std::vector<FunctionRecord> mFunctions;
    std::map<std::string, uint32_t> mLabels;
    std::vector<FixupRecord> mFixups;
    std::string mQuads;
};

class FileWriter
{
public:
    ClassWriter& AddClass(const std::string& strName, const std::string& strFirstName = "")
    {
        mClasses.emplace_back(strName, strFirstName);
        return mClasses.back();
    }
    std::string Bytes() const
    {
        // The magic goes out as bare characters, with neither length nor terminator, directly
        // followed by the version's four bytes.
        std::string strOut = mstrMagic;
        strOut.append(reinterpret_cast<const char*>(&mfVersion), 4);
        ClassWriter::U32(strOut, uint32_t(mClasses.size()));
        for (const ClassWriter& writer : mClasses)
            strOut += writer.Bytes();
        return strOut;
    }

    // Public, like the version, so that a test can change the header before calling Bytes().
    std::string mstrMagic = "KWSCRIPT";
    float mfVersion = 1.5f;

private:
    std::deque<ClassWriter> mClasses;  // references handed out stay valid
};
}  // namespace scb
