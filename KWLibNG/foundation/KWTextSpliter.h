// Cuts a text into words at every character of a separator set and keeps
// the separators met, so a caller can rebuild or inspect the text.
#pragma once

#include <string>
#include <vector>

template <typename T>
class KWTextSpliter
{
public:
    using String = std::basic_string<T>;

    KWTextSpliter(const String& strText, const String& strSeparators) { Split(strText, strSeparators); }
    virtual ~KWTextSpliter() {}

    // There is always one word more than separators; word k lies between
    // separators k - 1 and k, and empty words are kept.
    void Split(const String& strText, const String& strSeparators)
    {
        mvectorWords.clear();
        mvectorSeparators.clear();
        String strWord;
        for (const T c : strText)
        {
            if (strSeparators.find(c) != String::npos)
            {
                mvectorWords.push_back(strWord);
                strWord.clear();
                mvectorSeparators.push_back(String(1, c));
            }
            else
            {
                strWord.push_back(c);
            }
        }
        mvectorWords.push_back(strWord);
    }

    const std::vector<String>& GetWords() const { return mvectorWords; }
    const std::vector<String>& GetSeparators() const { return mvectorSeparators; }

private:
    std::vector<String> mvectorWords;
    std::vector<String> mvectorSeparators;
};
