// Names the cases of a table test after their descriptions, so that gtest's output says which case
// failed: letters and digits are kept, everything else becomes '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace testing_support {

inline std::string testNameOf(std::string_view description)
{
    std::string name;
    for (const char c : description)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// For INSTANTIATE_TEST_SUITE_P, with a case type that has a `description`.
template <typename Case>
std::string nameOf(const ::testing::TestParamInfo<Case>& param)
{
    return testNameOf(param.param.description);
}

} // namespace testing_support
