#include "MEPlist.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <plist/plist.h>

namespace mendrel
{
namespace
{
const int64_t kSecondsFrom1970To2001 = 978307200;

void Convert(plist_t node, PlistNode& out, int depth)
{
    if (node == nullptr || depth > 64)
        return;
    switch (plist_get_node_type(node))
    {
    case PLIST_STRING:
    {
        out.type = PlistNode::Type::String;
        char* psz = nullptr;
        plist_get_string_val(node, &psz);
        if (psz != nullptr)
        {
            out.strValue = psz;
            std::free(psz);
        }
        break;
    }
    case PLIST_UINT:
    {
        out.type = PlistNode::Type::Integer;
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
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
            Convert(plist_array_get_item(node, i), out.items[i], depth + 1);
        break;
    }
    case PLIST_DICT:
    {
        out.type = PlistNode::Type::Dictionary;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;)
        {
            char* pszKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &pszKey, &value);
            if (pszKey == nullptr)
                break;
            Convert(value, out.entries[pszKey], depth + 1);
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
    seconds = int64_t(std::floor(p->realValue)) + kSecondsFrom1970To2001;
    return true;
}

bool ParsePlist(const std::string& strBytes, PlistNode& root)
{
    root = PlistNode();
    if (strBytes.empty() || strBytes.size() > std::numeric_limits<uint32_t>::max())
        return false;
    plist_t plist = nullptr;
    if (strBytes.compare(0, 6, "bplist") == 0)
        plist_from_bin(strBytes.data(), uint32_t(strBytes.size()), &plist);
    else
        plist_from_xml(strBytes.data(), uint32_t(strBytes.size()), &plist);
    if (plist == nullptr)
        return false;
    Convert(plist, root, 0);
    plist_free(plist);
    return root.type != PlistNode::Type::None;
}
}  // namespace mendrel
