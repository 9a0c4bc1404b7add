// The flat index of the source table: keys found after any mix of additions and removals. Linear
// probing keeps colliding keys in runs, and a removal moves later keys of a run back into the
// hole; a fault there loses keys that are still present, so the checks look for every key.
#include "watch/SourceIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using watch::SourceIndex;

std::vector<std::string> sourceNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("acme-dev.n" + std::to_string(i));
    return names;
}

TEST(SourceIndex, FindsWhatWasAddedAndNothingElse)
{
    SourceIndex<int> index;
    EXPECT_EQ(index.find("acme-dev.n0"), nullptr);            // empty, before any slot exists
    const std::vector<std::string> names = sourceNames(3000); // grows many times over
    for (int i = 0; i < 3000; ++i)
        index.insert(names[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(index.size(), 3000u);
    for (int i = 0; i < 3000; ++i) {
        const int* found = index.find(names[static_cast<std::size_t>(i)]);
        ASSERT_NE(found, nullptr) << names[static_cast<std::size_t>(i)];
        EXPECT_EQ(*found, i);
    }
    EXPECT_EQ(index.find("acme-dev.n3000"), nullptr);
    EXPECT_EQ(index.find(""), nullptr);
}

TEST(SourceIndex, RemovalsLeaveEveryOtherKeyFindable)
{
    SourceIndex<int> index;
    const std::vector<std::string> names = sourceNames(2000);
    for (int i = 0; i < 2000; ++i)
        index.insert(names[static_cast<std::size_t>(i)], i);
    // Every third key out, and one that is not there, which changes nothing.
    for (int i = 0; i < 2000; i += 3)
        index.erase(names[static_cast<std::size_t>(i)]);
    index.erase("vendor-other.x");
    EXPECT_EQ(index.size(), 2000u - 667u);
    for (int i = 0; i < 2000; ++i) {
        const int* found = index.find(names[static_cast<std::size_t>(i)]);
        if (i % 3 == 0) {
            EXPECT_EQ(found, nullptr) << names[static_cast<std::size_t>(i)];
        } else {
            ASSERT_NE(found, nullptr) << names[static_cast<std::size_t>(i)];
            EXPECT_EQ(*found, i);
        }
    }
    // The removed keys come back with new values; the others keep theirs.
    for (int i = 0; i < 2000; i += 3)
        index.insert(names[static_cast<std::size_t>(i)], -i);
    EXPECT_EQ(index.size(), 2000u);
    for (int i = 0; i < 2000; ++i) {
        const int* found = index.find(names[static_cast<std::size_t>(i)]);
        ASSERT_NE(found, nullptr) << names[static_cast<std::size_t>(i)];
        EXPECT_EQ(*found, i % 3 == 0 ? -i : i);
    }
}

TEST(SourceIndex, EmptiedByRemovalsAndFilledAgain)
{
    SourceIndex<int> index;
    const std::vector<std::string> names = sourceNames(500);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 500; ++i)
            index.insert(names[static_cast<std::size_t>(i)], round);
        for (int i = 499; i >= 0; --i)
            index.erase(names[static_cast<std::size_t>(i)]);
        EXPECT_EQ(index.size(), 0u);
        for (const std::string& name : names)
            EXPECT_EQ(index.find(name), nullptr) << name;
    }
}

} // namespace
