// Property lists of the patch package, read through libplist into a small
// tree of our own. The accessors keep the string semantics the package's
// writers rely on: integer values read leading blanks, a sign and digits and
// stop (so "YES" is 0), flags compare exactly with "YES".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mendrel
{
class PlistNode
{
public:
    enum class Type { None, String, Integer, Real, Boolean, Date, Data, Array, Dictionary };

    Type type = Type::None;
    std::string strValue;  // strings and data
    int64_t intValue = 0;
    double realValue = 0.0;  // reals, and dates as seconds since 2001-01-01
    bool boolValue = false;
    std::vector<PlistNode> items;
    std::map<std::string, PlistNode> entries;

    bool IsDictionary() const { return type == Type::Dictionary; }
    const PlistNode* Get(const std::string& strKey) const;
    bool Has(const std::string& strKey) const { return Get(strKey) != nullptr; }
    // The value's text; "" when missing or not a string.
    std::string String(const std::string& strKey) const;
    bool IsYes(const std::string& strKey) const { return String(strKey) == "YES"; }
    // A number's integer value, or a string's; 0 when missing.
    int32_t IntegerValue(const std::string& strKey) const;
    int32_t IntegerValue() const;
    // An empty dictionary when the key is missing or not a dictionary.
    const PlistNode& Dictionary(const std::string& strKey) const;
    // A date as seconds since 1970; false when missing or not a date.
    bool DateValue(const std::string& strKey, int64_t& seconds) const;
};

// Leading blanks, an optional sign, digits; anything else stops the scan.
// Values beyond 32 bits saturate.
int32_t IntegerValueOfText(const std::string& strText);

// Reads an XML or binary property list; false when the bytes are not one,
// or when a key or a string holds a NUL character (pstrWhy says which).
bool ParsePlist(const std::string& strBytes, PlistNode& root, std::string* pstrWhy = nullptr);
// Whether a binary property list has a string object with a NUL character
// (libplist stops such a process on an assertion when the text is read).
bool BinaryPlistHoldsNul(const std::string& strBytes);
// The entries named prefix + a decimal number from 1 ("File1", "File2", ...).
int CountNumbered(const PlistNode& dictionary, const std::string& strPrefix);
}  // namespace mendrel
