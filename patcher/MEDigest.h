// MD5 and SHA-1 through libcrypto's EVP interface, and the text forms the
// package stores them in.
#pragma once

#include <string>

namespace mendrel
{
class FileSystem;

enum class DigestKind { Md5, Sha1 };

// Lowercase hexadecimal digits of the digest of the bytes.
std::string DigestHex(DigestKind kind, const std::string& strBytes);
// Streams a file (or a "/..namedfork/rsrc" fork) through the digest; false
// when it cannot be read.
bool DigestFileHex(FileSystem& fs, DigestKind kind, const std::string& strPath, std::string& strHex);
// "<" + five groups of 8 digits separated by single spaces + ">".
std::string Sha1Bracketed(const std::string& strBytes);
// Removes every space and drops the first and the last character.
std::string getValidSHA1FromSHA1Data(const std::string& strText);
// The digest printed by an "md5"-style tool: everything after "= " on each
// line, blanks skipped.
std::string ParseMd5ToolOutput(const std::string& strOutput);
}  // namespace mendrel
