#include "zav/zavRef.h"
#include "zav/zavMsg.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A shared object that reports its destruction, so that a missing or doubled release shows as a
// count (ASan shows the double free as well).
class Tracked final : public zav::zavRef {
public:
    explicit Tracked(int& destroyed) : destroyed_(destroyed) {}

private:
    ~Tracked() override { ++destroyed_; }
    int& destroyed_;
};

TEST(ReferenceCount, ReleaseOnANewObjectDestroysIt)
{
    int destroyed = 0;
    auto* object = new Tracked(destroyed);
    EXPECT_EQ(object->getRefCount(), 1u);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(ReferenceCount, AfterOneAddRefItTakesTwoReleases)
{
    int destroyed = 0;
    auto* object = new Tracked(destroyed);
    object->addRef();
    EXPECT_EQ(object->getRefCount(), 2u);
    object->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getRefCount(), 1u);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(ReferenceCount, ANewMessageStartsWithOneReferenceAndDiesWithIt)
{
    // Under ASan a message that outlived its last release would show as a leak.
    zav::zavMsg* msg = zav::createMessage("zav-cmnd", "zib-sondrik.one", "*", "hbeat", "request").detach();
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->getRefCount(), 1u);
    msg->addValue("command", "request", ',');
    msg->getText();
    msg->release();
}

TEST(RefHolder, ReleasesTheAdoptedReferenceOnceWhenDestroyed)
{
    int destroyed = 0;
    {
        zav::Ref<Tracked> holder(new Tracked(destroyed));
        EXPECT_EQ(holder->getRefCount(), 1u);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(RefHolder, CopiesShareTheObjectUntilTheLastGoes)
{
    int destroyed = 0;
    zav::Ref<Tracked> first(new Tracked(destroyed));
    std::vector<zav::Ref<Tracked>> kept;
    kept.push_back(first);
    kept.push_back(first);
    EXPECT_EQ(first->getRefCount(), 3u);
    first.reset();
    EXPECT_FALSE(first);
    kept.erase(kept.begin());
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(kept.front()->getRefCount(), 1u);
    kept.clear();
    EXPECT_EQ(destroyed, 1);
}

TEST(RefHolder, MovingHandsTheReferenceOnWithoutCounting)
{
    int destroyed = 0;
    zav::Ref<Tracked> from(new Tracked(destroyed));
    Tracked* object = from.get();
    zav::Ref<Tracked> to(std::move(from));
    EXPECT_FALSE(from); // NOLINT(bugprone-use-after-move): a moved-from holder is empty
    EXPECT_EQ(to.get(), object);
    EXPECT_EQ(object->getRefCount(), 1u);
    zav::Ref<Tracked> assigned;
    assigned = std::move(to);
    EXPECT_EQ(object->getRefCount(), 1u);
    assigned.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(RefHolder, AssigningReleasesWhatWasHeldAndKeepsSelfAssignmentSafe)
{
    int destroyedA = 0;
    int destroyedB = 0;
    zav::Ref<Tracked> a(new Tracked(destroyedA));
    zav::Ref<Tracked> b(new Tracked(destroyedB));
    a = b;
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(b->getRefCount(), 2u);
    auto& alias = a;
    a = alias;
    EXPECT_EQ(b->getRefCount(), 2u);
    a.reset();
    b.reset();
    EXPECT_EQ(destroyedB, 1);
}

TEST(RefHolder, DetachHandsTheReleaseToTheCaller)
{
    int destroyed = 0;
    zav::Ref<Tracked> holder(new Tracked(destroyed));
    Tracked* object = holder.detach();
    EXPECT_FALSE(holder);
    holder.reset();
    EXPECT_EQ(destroyed, 0);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

} // namespace
