/*
 * Turns the bytes of an XML or binary property list into a PlistNode tree and answers typed
 * lookups on it. ParsePlist screens a binary list with BinaryPlistHoldsNul, has libplist decode
 * the bytes, and lets Convert copy the result, so the tree holds nothing that belongs to libplist.
 * Lookups go through Get; text, integers and sub-dictionaries fall back to an empty or zero value,
 * which lets callers chain them without checks. The screening must stay ahead of the decoding and
 * of Convert, which reads dictionary keys as plain C strings.
 */
#include "MEPlist.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <plist/plist.h>

namespace mendrel
{
namespace
{
// 31 years with 8 leap days: 11323 days of 86400 seconds.
const int64_t kSecondsFrom1970To2001 = 978307200;

// Big-endian unsigned integer of n bytes at p; false past the end.
bool ReadBE(const std::string& s, uint64_t at, uint64_t n, uint64_t& value)
{
    // Comparing n with the bytes left, instead of at + n with the size, keeps a huge offset from
    // wrapping round and passing. More than 8 bytes would not fit the result.
    if (n > 8 || at > s.size() || n > s.size() - at)
        return false;
    value = 0;
    for (uint64_t i = 0; i < n; ++i)
        value = (value << 8) | uint8_t(s[size_t(at + i)]);
    return true;
}

// Copies one libplist node and, by recursion, its children into out. Nodes deeper than 64 levels
// stay Type::None, which bounds the stack on nested input. bNul is set but not cleared here, so
// one string with a NUL marks the whole tree.
void Convert(plist_t node, PlistNode& out, int depth, bool& bNul)
{
    if (node == nullptr || depth > 64)
        return;
    switch (plist_get_node_type(node))
    {
    case PLIST_STRING:
    {
        // Read with its length: the copying getter asserts on a NUL inside.
        out.type = PlistNode::Type::String;
        uint64_t length = 0;
        // This pointer still belongs to the node and must not be freed, unlike the copies handed
        // out for data and for keys.
        const char* p = plist_get_string_ptr(node, &length);
        if (p != nullptr)
        {
            out.strValue.assign(p, size_t(length));
            if (out.strValue.find('\0') != std::string::npos)
                bNul = true;
        }
        break;
    }
    case PLIST_UINT:
    {
        out.type = PlistNode::Type::Integer;
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // The 64 bits are taken over as signed, so a value with all bits set becomes -1.
        out.intValue = int64_t(v);
        break;
    }
    case PLIST_REAL:
        out.type = PlistNode::Type::Real;
        plist_get_real_val(node, &out.realValue);
        break;
    case PLIST_BOOLEAN:
    {
        out.type = PlistNode::Type::Boolean;
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out.boolValue = b != 0;
        break;
    }
    case PLIST_DATE:
    {
        out.type = PlistNode::Type::Date;
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        out.realValue = double(sec) + double(usec) / 1e6;
        break;
    }
    case PLIST_DATA:
    {
        out.type = PlistNode::Type::Data;
        char* p = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &p, &length);
        if (p != nullptr)
        {
            out.strValue.assign(p, size_t(length));
            std::free(p);
        }
        break;
    }
    case PLIST_ARRAY:
    {
        out.type = PlistNode::Type::Array;
        const uint32_t n = plist_array_get_size(node);
        out.items.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            Convert(plist_array_get_item(node, i), out.items[i], depth + 1, bNul);
        break;
    }
    case PLIST_DICT:
    {
        out.type = PlistNode::Type::Dictionary;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;)
        {
            // Keys are read only after BinaryPlistHoldsNul has passed the bytes.
            char* pszKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &pszKey, &value);
            // The iterator signals its end with a null key.
            if (pszKey == nullptr)
                break;
            Convert(value, out.entries[pszKey], depth + 1, bNul);
            // The key is our own copy; the value remains part of the libplist tree and goes with
            // plist_free.
            std::free(pszKey);
        }
        std::free(it);
        break;
    }
    default:
        break;
    }
}
}  // namespace

int32_t IntegerValueOfText(const std::string& strText)
{
    size_t i = 0;
    while (i < strText.size() && (strText[i] == ' ' || strText[i] == '\t' || strText[i] == '\n' || strText[i] == '\r'))
        ++i;
    bool bNegative = false;
    if (i < strText.size() && (strText[i] == '-' || strText[i] == '+'))
        bNegative = strText[i++] == '-';
    int64_t value = 0;
    for (; i < strText.size() && strText[i] >= '0' && strText[i] <= '9'; ++i)
    {
        // Capping after each digit keeps a long number from overflowing 64 bits. The cap is
        // 2147483648, one above the 32-bit maximum, so that "-2147483648" negates to the exact
        // minimum; without a minus sign it comes down to 2147483647 below.
        value = value * 10 + (strText[i] - '0');
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
    if (bNegative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// The pointer leads into this node's own map, so it must not outlive the tree. A node that is not
// a dictionary answers null, just as a missing key does.
const PlistNode* PlistNode::Get(const std::string& strKey) const
{
    if (type != Type::Dictionary)
        return nullptr;
    auto it = entries.find(strKey);
    return it == entries.end() ? nullptr : &it->second;
}

std::string PlistNode::String(const std::string& strKey) const
{
    const PlistNode* p = Get(strKey);
    // A boolean true is not text and gives "" here, so IsYes is false for it.
    return p != nullptr && p->type == Type::String ? p->strValue : std::string();
}

int32_t PlistNode::IntegerValue() const
{
    switch (type)
    {
    case Type::String:
        return IntegerValueOfText(strValue);
    case Type::Integer:
        return intValue > std::numeric_limits<int32_t>::max()   ? std::numeric_limits<int32_t>::max()
               : intValue < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                                : int32_t(intValue);
    case Type::Real:
        // The negated comparison also catches NaN, which ends as the minimum because NaN > 0 is
        // false. Casting such values directly would be undefined. Within range the cast drops the
        // fraction: -2.9 gives -2.
        if (!(std::fabs(realValue) < 2147483647.0))
            return realValue > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
        return int32_t(realValue);
    case Type::Boolean:
        return boolValue ? 1 : 0;
    default:
        return 0;
    }
}

int32_t PlistNode::IntegerValue(const std::string& strKey) const
{
    const PlistNode* p = Get(strKey);
    return p != nullptr ? p->IntegerValue() : 0;
}

const PlistNode& PlistNode::Dictionary(const std::string& strKey) const
{
    // One shared empty node, so the returned reference stays valid and a chained lookup on a
    // missing key simply finds nothing.
    static const PlistNode empty = [] {
        PlistNode n;
        n.type = Type::Dictionary;
        return n;
    }();
    const PlistNode* p = Get(strKey);
    return p != nullptr && p->type == Type::Dictionary ? *p : empty;
}

bool PlistNode::DateValue(const std::string& strKey, int64_t& seconds) const
{
    const PlistNode* p = Get(strKey);
    if (p == nullptr || p->type != Type::Date)
        return false;
    // Rounds down before the shift, also for dates before 2001: -0.5 becomes -1 and gives
    // 978307199.
    seconds = int64_t(std::floor(p->realValue)) + kSecondsFrom1970To2001;
    return true;
}

// Walks the offset table and looks into each string object without decoding the list. False also
// covers a header or trailer that makes no sense; ParsePlist then leaves the verdict to libplist.
bool BinaryPlistHoldsNul(const std::string& s)
{
    // Trailer: 6 unused bytes, offset size, reference size, object count,
    // top object, offset table position (8 bytes each, big-endian).
    if (s.size() < 8 + 32 || s.compare(0, 6, "bplist") != 0)
        return false;
    const uint64_t trailer = s.size() - 32;
    const uint64_t offsetSize = uint8_t(s[size_t(trailer + 6)]);
    uint64_t count = 0, table = 0;
    // Dividing the room before the trailer by the entry size checks the count without a product
    // that could overflow. Past this test, each table entry read below lies before the trailer.
    if (offsetSize == 0 || offsetSize > 8 || !ReadBE(s, trailer + 8, 8, count) || !ReadBE(s, trailer + 24, 8, table) ||
        table > trailer || count > (trailer - table) / offsetSize)
        return false;
    for (uint64_t i = 0; i < count; ++i)
    {
        uint64_t at = 0;
        if (!ReadBE(s, table + i * offsetSize, offsetSize, at) || at >= trailer)
            continue;
        const uint8_t marker = uint8_t(s[size_t(at)]);
        const uint8_t kind = marker >> 4;
        if (kind != 5 && kind != 6)  // ASCII and UTF-16 strings
            continue;
        uint64_t length = marker & 15, start = at + 1;
        if (length == 15)
        {
            // The length follows as an integer object: 0x1n and 2^n bytes.
            if (start >= trailer || (uint8_t(s[size_t(start)]) >> 4) != 1)
                continue;
            // Example: 5F 11 01 00 is an ASCII string with n = 2 and length 256, and its text
            // starts 4 bytes after the marker.
            const uint64_t n = uint64_t(1) << (uint8_t(s[size_t(start)]) & 15);
            if (n > 8 || !ReadBE(s, start + 1, n, length))
                continue;
            start += 1 + n;
        }
        const uint64_t unit = kind == 6 ? 2 : 1;
        // A UTF-16 unit counts as NUL only when both bytes are zero, so 00 41 passes. The trailer
        // bound ends the loop however large the stated length is.
        for (uint64_t j = 0; j < length && start + (j + 1) * unit <= trailer; ++j)
        {
            uint64_t value = 0;
            ReadBE(s, start + j * unit, unit, value);
            if (value == 0)
                return true;
        }
    }
    return false;
}

// Counts matching keys, not the highest number: "File1" and "File3" give 2. The bare prefix,
// "File0", "File01" and numbers of more than 10 digits are left out.
int CountNumbered(const PlistNode& dictionary, const std::string& strPrefix)
{
    int count = 0;
    for (const auto& [strKey, value] : dictionary.entries)
    {
        if (strKey.size() <= strPrefix.size() || strKey.size() > strPrefix.size() + 10 ||
            strKey.compare(0, strPrefix.size(), strPrefix) != 0 || strKey[strPrefix.size()] == '0')
            continue;
        bool bDigits = true;
        for (size_t i = strPrefix.size(); i < strKey.size(); ++i)
            bDigits = bDigits && strKey[i] >= '0' && strKey[i] <= '9';
        count += bDigits ? 1 : 0;
    }
    return count;
}

bool ParsePlist(const std::string& strBytes, PlistNode& root, std::string* pstrWhy)
{
    root = PlistNode();
    // Empties root on each refusal, so a caller never sees a half-filled tree.
    auto refuse = [&](const char* pszWhy) {
        if (pstrWhy != nullptr)
            *pstrWhy = pszWhy;
        root = PlistNode();
        return false;
    };
    // libplist takes the length as 32 bits; a larger size would be cut short by the casts below.
    if (strBytes.empty() || strBytes.size() > std::numeric_limits<uint32_t>::max())
        return refuse("is not a property list");
    plist_t plist = nullptr;
    if (strBytes.compare(0, 6, "bplist") == 0)
    {
        if (BinaryPlistHoldsNul(strBytes))
            return refuse("holds a NUL character");
        plist_from_bin(strBytes.data(), uint32_t(strBytes.size()), &plist);
    }
    else
        plist_from_xml(strBytes.data(), uint32_t(strBytes.size()), &plist);
    if (plist == nullptr)
        return refuse("is not a property list");
    bool bNul = false;
    Convert(plist, root, 0, bNul);
    plist_free(plist);
    // The earlier scan covers binary lists only; for XML this is the check on string values.
    if (bNul)
        return refuse("holds a NUL character");
    // Convert leaves None when the top node is of a kind it does not handle.
    if (root.type == PlistNode::Type::None)
        return refuse("is not a property list");
    return true;
}
}  // namespace mendrel
