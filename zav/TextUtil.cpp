#include "zav/TextUtil.h"

namespace zav {

namespace {

bool isTrimmed(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string toLower(std::string_view s)
{
    std::string lower(s);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return lower;
}

std::string_view trimView(std::string_view s)
{
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && isTrimmed(s[begin]))
        ++begin;
    while (end > begin && isTrimmed(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

std::string trim(std::string_view s)
{
    return std::string(trimView(s));
}

bool splitAtView(std::string_view s, char separator, std::string_view& left, std::string_view& right)
{
    const std::size_t at = s.find(separator);
    if (at == std::string_view::npos)
        return false;
    left = trimView(s.substr(0, at));
    right = trimView(s.substr(at + 1));
    return true;
}

bool splitAt(std::string_view s, char separator, std::string& left, std::string& right)
{
    std::string_view leftView;
    std::string_view rightView;
    if (!splitAtView(s, separator, leftView, rightView))
        return false;
    left.assign(leftView);
    right.assign(rightView);
    return true;
}

} // namespace zav
