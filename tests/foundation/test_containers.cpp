/*
 * Checks KWList and KWArray by running the same random operations on them and on a std::vector and
 * comparing the contents after each step. Further tests pin down the route KWListRoute::Plan
 * chooses to reach a list index, the edge cases of single operations, and the unique and
 * auto-delete variants. The list remembers a cursor between calls, so the order of reads matters
 * to it, and the tests move that cursor on purpose. The ownership tests count live objects to show
 * which removals delete the pointee and which only drop the pointer.
 */
#include "KWArray.h"
#include "KWList.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
using Model = std::vector<int32_t>;

// Picks at compile time the calls made only on the list, Swap and DeleteLast. is_base_of also
// holds for the class itself, so KWList<int32_t> counts.
template <typename C>
constexpr bool kIsList = std::is_base_of_v<KWList<int32_t>, C>;

// Compares the size first, so the index loops never read past either side. An ASSERT here returns
// only from this function; the caller goes on, with the step number in the message to find the
// first difference.
template <typename C>
void ExpectSame(const C& container, const Model& model, int32_t slStep)
{
    ASSERT_EQ(container.GetSize(), model.size()) << "step " << slStep;
    for (int32_t sl = 0; sl < static_cast<int32_t>(model.size()); ++sl)
        ASSERT_EQ(container.Get(sl), model[sl]) << "step " << slStep << " index " << sl;
    // And downwards, which walks the cursor the other way.
    for (int32_t sl = static_cast<int32_t>(model.size()) - 1; sl >= 0; --sl)
        ASSERT_EQ(container.Get(sl), model[sl]) << "step " << slStep << " index " << sl;
}

// The reference answer for Find. The result is an index from the front in both directions: in {7,
// 3, 7} a search for 7 gives 0 forwards and 2 backwards, and a value that is absent gives -1.
int32_t ModelFind(const Model& model, int32_t slValue, bool bForward)
{
    const int32_t slCount = static_cast<int32_t>(model.size());
    for (int32_t k = 0; k < slCount; ++k)
    {
        const int32_t sl = bForward ? k : slCount - 1 - k;
        if (model[sl] == slValue)
            return sl;
    }
    return -1;
}

// Random operations on a container and on a plain vector, compared after
// each one. Before each operation a read at a random index leaves the
// list's cursor anywhere, so every change and every read walks from the
// front, the back or the cursor in both directions, not only from where the
// previous comparison stopped.
template <typename C>
void RunAgainstModel(uint32_t ulSeed)
{
    // The mt19937 sequence is fixed by the standard, so a failing seed and step can be replayed
    // exactly.
    std::mt19937 rng(ulSeed);
    // Yields 0 to slBelow - 1. slBelow must be positive, since a remainder by 0 is undefined; this
    // is why callers test slCount first or pass slCount + 1.
    auto pick = [&](int32_t slBelow) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(slBelow)); };
    C container;
    Model model;
    for (int32_t slStep = 0; slStep < 3000; ++slStep)
    {
        const int32_t slCount = static_cast<int32_t>(model.size());
        if (slCount > 0 && pick(4) != 0)
        {
            const int32_t sl = pick(slCount);
            ASSERT_EQ(container.Get(sl), model[sl]) << "step " << slStep;
        }
        const int32_t slValue = pick(40);
        // Above 60 elements only operations 10 to 15 are drawn, which delete, change or search, so
        // the container cannot grow without limit.
        const int32_t slOperation = slCount > 60 ? pick(6) + 10 : pick(16);
        switch (slOperation)
        {
        case 0:
            container.InsertLast(slValue);
            model.push_back(slValue);
            break;
        case 1:
            container.InsertFirst(slValue);
            model.insert(model.begin(), slValue);
            break;
        case 2:
        {
            // The index may equal the count, in which case the insertion appends.
            const int32_t sl = pick(slCount + 1);
            container.Insert(slValue, sl);
            model.insert(model.begin() + sl, slValue);
            break;
        }
        case 3:
            if (slCount < 30)
            {
                // Source and target are the same object, so the insertion must not chase its own
                // growing end. The model copies first because a vector may not insert a range of
                // itself. The limit of 30 keeps the doubling below 60.
                container.InsertLast(container);
                const Model copy = model;
                model.insert(model.end(), copy.begin(), copy.end());
            }
            break;
        case 4:
        {
            C other;
            Model otherModel;
            // Builds 0 to 3 elements in falling order, such as 300, 200, 100, so inserting an
            // empty container is covered too.
            for (int32_t sl = pick(4); sl > 0; --sl)
            {
                other.InsertLast(sl * 100);
                otherModel.push_back(sl * 100);
            }
            const int32_t sl = pick(slCount + 1);
            container.Insert(other, sl);
            model.insert(model.begin() + sl, otherModel.begin(), otherModel.end());
            break;
        }
        case 5:
            container.Resize(slCount + pick(3));
            for (int32_t sl = slCount; sl < container.Size(); ++sl)
                container.Set(sl, sl);  // grown values are set before reading
            for (int32_t sl = slCount; sl < container.Size(); ++sl)
                model.push_back(sl);
            break;
        case 6:
        {
            // Goes through the copy constructor and then the assignment back. The copy is checked
            // here and the container by the comparison after the switch.
            C copy(container);
            container = copy;
            ExpectSame(copy, model, slStep);
            break;
        }
        case 10:
            if (slCount > 0)
            {
                const int32_t sl = pick(slCount);
                container.Delete(sl);
                model.erase(model.begin() + sl);
            }
            break;
        case 11:
            if (slCount > 0)
            {
                const int32_t slFirst = pick(slCount);
                // The last index is included in the range, so 1 to 5 elements go. With 10 elements
                // and slFirst 8, pick(2) allows only 8 or 9. The vector's erase excludes its end,
                // hence the + 1 there.
                const int32_t slLast = slFirst + pick(std::min(slCount - slFirst, 5));
                container.Delete(slFirst, slLast);
                model.erase(model.begin() + slFirst, model.begin() + slLast + 1);
            }
            break;
        case 12:
            if (slCount > 0)
            {
                container.DeleteFirst();
                model.erase(model.begin());
            }
            // One element is already gone, so slCount - 1 are left and the last one has index
            // slCount - 2.
            if (slCount > 1)
            {
                if constexpr (kIsList<C>)
                    container.DeleteLast();
                else
                    container.Delete(slCount - 2);
                model.pop_back();
            }
            break;
        case 13:
            if (slCount > 0)
            {
                const int32_t sl = pick(slCount);
                // The value comes first and the index second, as in Insert; with two integers a
                // swapped call would still compile.
                container.Set(slValue, sl);
                model[sl] = slValue;
                const int32_t slOther = pick(slCount);
                container[slOther] += 1;
                model[slOther] += 1;
            }
            break;
        case 14:
            if (slCount > 0)
            {
                if constexpr (kIsList<C>)
                {
                    // Both indices may be equal, and the swap must then change nothing.
                    const int32_t slFirst = pick(slCount);
                    const int32_t slSecond = pick(slCount);
                    container.Swap(slFirst, slSecond);
                    std::swap(model[slFirst], model[slSecond]);
                }
                if (model.size() > 70)
                {
                    container.Resize(slCount / 2);
                    model.resize(slCount / 2);
                }
            }
            break;
        // Reached by 7, 8, 9 and 15. Values are drawn from only 40, so duplicates are common and
        // the two search directions often have different answers.
        default:
        {
            const bool bForward = (rng() & 1) != 0;
            ASSERT_EQ(container.Find(slValue, bForward), ModelFind(model, slValue, bForward)) << "step " << slStep;
            if (slCount > 0)
            {
                for (int32_t k = 0; k < 4; ++k)
                {
                    const int32_t sl = pick(slCount);
                    ASSERT_EQ(container.Get(sl), model[sl]) << "step " << slStep;
                }
            }
            break;
        }
        }
        // This runs after every operation, so a difference is reported at the step that caused it.
        ExpectSame(container, model, slStep);
        // And in a random order, each read walking from wherever the last one left the cursor.
        for (int32_t k = 0; k < 8 && !model.empty(); ++k)
        {
            const int32_t sl = pick(static_cast<int32_t>(model.size()));
            ASSERT_EQ(container.Get(sl), model[sl]) << "step " << slStep << " index " << sl;
        }
    }
}

}  // namespace

TEST(ContainerModel, ListMatchesVectorUnderRandomOperations)
{
    // Each seed starts with an empty container and gives a different sequence of operations.
    for (uint32_t ulSeed : {1u, 2u, 3u, 20240611u})
        RunAgainstModel<KWList<int32_t>>(ulSeed);
}

TEST(ContainerModel, ArrayMatchesVectorUnderRandomOperations)
{
    for (uint32_t ulSeed : {1u, 2u, 3u, 20240611u})
        RunAgainstModel<KWArray<int32_t>>(ulSeed);
}

// One call of Plan with its expected answer. The steps are signed and counted from the origin,
// where the front is 0, the back is slCount and the cursor is slCursor, so origin plus steps
// always gives slIndex. For index 6 of 9 from the back that is 9 - 3.
struct RouteCase
{
    int32_t slIndex, slCount;
    bool bValid;
    int32_t slCursor;
    KWListRoute::Origin eOrigin;
    int32_t slSteps;
};

TEST(ListRoute, NearIndicesComeFromTheCursorFarOnesFromTheNearerEnd)
{
    // The cases sit on the borders between routes. With 10 elements and the cursor at 4, index 2
    // is equally far from front and cursor and goes to the cursor, while index 7 is 3 away from
    // both cursor and back and goes to the back.
    const RouteCase cases[] = {
        {5, 9, false, 0, KWListRoute::kFront, 5},   // (n + 1) / 2 from the front
        {6, 9, false, 0, KWListRoute::kBack, -3},
        {2, 10, true, 4, KWListRoute::kCursor, -2},  // equal distance: from the cursor
        {1, 10, true, 4, KWListRoute::kFront, 1},
        {6, 10, true, 4, KWListRoute::kCursor, 2},
        {7, 10, true, 4, KWListRoute::kBack, -3},    // at (n + c) / 2: from the end
        {4, 10, true, 4, KWListRoute::kStay, 0},
        {3, 4, false, 0, KWListRoute::kBack, -1},    // new last index: one step from the end
    };
    for (const RouteCase& c : cases)
    {
        const KWListRoute route = KWListRoute::Plan(c.slIndex, c.slCount, c.bValid, c.slCursor);
        EXPECT_EQ(route.meOrigin, c.eOrigin) << c.slIndex << " of " << c.slCount << " cursor " << c.slCursor;
        EXPECT_EQ(route.mslSteps, c.slSteps) << c.slIndex << " of " << c.slCount << " cursor " << c.slCursor;
    }
}

// A plain loop over Get(i) must stay cheap in both directions. The bound is 2 and not 1 because
// Plan may prefer an end over the neighbouring cursor: index 1 of 3 counted from the back is -2.
TEST(ListRoute, IndexLoopsWalkAtMostTwoNodesPerStep)
{
    for (int32_t slCount : {1, 2, 3, 10, 11, 1000})
    {
        for (int32_t sl = 1; sl < slCount; ++sl)
        {
            EXPECT_LE(std::abs(KWListRoute::Plan(sl, slCount, true, sl - 1).mslSteps), 2) << sl << "/" << slCount;
            // Runs from slCount - 2 down to 0 with the cursor one above, as a descending loop
            // leaves it.
            const int32_t slDown = slCount - 1 - sl;
            EXPECT_LE(std::abs(KWListRoute::Plan(slDown, slCount, true, slDown + 1).mslSteps), 2)
                << slDown << "/" << slCount;
        }
    }
}

template <typename C>
class ContainerForms : public ::testing::Test
{
};
using Forms = ::testing::Types<KWList<std::string>, KWArray<std::string>>;
// Compiles and runs each TYPED_TEST below once for the list and once for the array, so only calls
// that both offer may appear in them.
TYPED_TEST_SUITE(ContainerForms, Forms);

TYPED_TEST(ContainerForms, FindComparesByContentInBothDirections)
{
    TypeParam container;
    EXPECT_EQ(container.Find("x", true), -1);
    EXPECT_EQ(container.Find("x", false), -1);
    for (const char* psz : {"a", "b", "x", "c", "d", "x", "e"})
        container.InsertLast(std::string(psz));
    const std::string strSearched(1, 'x');  // a different object of equal content
    // The value stands at 2 and 5; the backward search meets the later one first but still counts
    // its index from the front.
    EXPECT_EQ(container.Find(strSearched, true), 2);
    EXPECT_EQ(container.Find(strSearched, false), 5);
    EXPECT_EQ(container.Get(5), "x");
    EXPECT_EQ(container.Find("z", true), -1);
}

TYPED_TEST(ContainerForms, AssignmentAndRangeEdges)
{
    TypeParam container;
    container.Insert(std::string("only"), 0);  // index 0 of an empty container appends
    for (const char* psz : {"b", "c", "d", "e"})
        container.InsertLast(std::string(psz));
    const TypeParam& self = container;
    // Assigning a container to itself must not clear the source before it is copied.
    container = self;
    ASSERT_EQ(container.GetSize(), 5u);
    EXPECT_EQ(container.Get(0), "only");

    TypeParam other;
    other.InsertLast("z");
    other = container;
    // Equal bounds remove exactly one element, here "d", so "e" moves down to index 3.
    container.Delete(3, 3);
    ASSERT_EQ(container.GetSize(), 4u);
    EXPECT_EQ(container.Get(3), "e");
    container.Delete(0, container.Size() - 1);
    EXPECT_EQ(container.GetSize(), 0u);
    // The deletions above emptied the source, so the five elements here show that assignment made
    // an independent copy.
    EXPECT_EQ(other.GetSize(), 5u);
    EXPECT_EQ(other.GetLast(), "e");
    other.Resize(5);
    EXPECT_EQ(other.Get(4), "e");
    other.Resize(0);
    EXPECT_EQ(other.GetSize(), 0u);
}

TEST(KWListTest, StandardSpellingsAndSwap)
{
    KWList<int32_t> list;
    for (int32_t sl = 0; sl < 4; ++sl)
        list.push_back(sl);
    // Swapping an index with itself is allowed. The next swap turns 0 1 2 3 into 3 1 2 0, and
    // pop_front then leaves 1 2 0.
    list.Swap(1, 1);
    list.Swap(0, 3);
    EXPECT_EQ(list.front(), 3);
    list.pop_front();
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.Size(), 3);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list.GetLast(), 0);
}

TEST(KWListTest, DeleteIfAsksEachElementOnceInOrderAndKeepsTheRest)
{
    KWList<int32_t> list;
    for (int32_t sl = 0; sl < 7; ++sl)
        list.InsertLast(sl);
    EXPECT_EQ(list[2], 2);  // leaves the cursor inside the list
    std::vector<int32_t> vecAsked;
    // The predicate answers true for elements to remove. Of 0 to 6 only 1 and 4 leave a remainder
    // of 1, so those two stay. The recorded values show that no element is skipped or asked twice
    // after a removal.
    list.DeleteIf([&](int32_t sl) {
        vecAsked.push_back(sl);
        return sl % 3 != 1;
    });
    EXPECT_EQ(vecAsked, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(list.Size(), 2);
    EXPECT_EQ(list[0], 1);  // the cursor moved on with the removals
    EXPECT_EQ(list[1], 4);
    EXPECT_EQ(list.Find(4, true), 1);
}

TEST(KWArrayTest, BoolElementsAreRealReferences)
{
    KWArray<bool> flags;
    flags.Resize(3);
    EXPECT_FALSE(flags.Get(2));
    // std::vector<bool> would return a proxy here, to which a bool& cannot bind.
    bool& rFlag = flags[1];
    rFlag = true;
    // The first argument is the value sought, the second the direction.
    EXPECT_EQ(flags.Find(true, true), 1);
}

TEST(UniqueForms, ValueInsertionsRefuseDuplicatesOthersDoNot)
{
    KWListUnique<int32_t> list;
    list.InsertLast(1);
    list.InsertLast(2);
    // The 2 is already at the end, so it is refused, not moved to the front. With the 0 added and
    // the second 1 refused, the list is 0 1 2.
    list.InsertFirst(2);
    list.InsertFirst(0);
    list.InsertLast(1);
    ASSERT_EQ(list.GetSize(), 3u);
    EXPECT_EQ(list.Get(0), 0);
    EXPECT_EQ(list.Get(2), 2);
    // The cast to the base type selects the overload that takes a container, which appends all
    // three elements again.
    list.InsertLast(static_cast<const KWList<int32_t>&>(list));  // the container form keeps duplicates
    EXPECT_EQ(list.GetSize(), 6u);
    // push_back does not check for duplicates either, so a second 0 goes in beside the copies.
    list.push_back(0);
    EXPECT_EQ(list.GetSize(), 7u);

    KWArrayUnique<int32_t> array;
    for (int32_t sl : {5, 6, 5, 7, 6})
        array.InsertLast(sl);
    ASSERT_EQ(array.GetSize(), 3u);
    EXPECT_EQ(array.Get(2), 7);
    // Insertion at an index is not checked, so a second 5 is accepted.
    array.Insert(5, 0);
    EXPECT_EQ(array.GetSize(), 4u);
}

namespace
{
// Counts its live instances. Only the default constructor adds to the count, so objects must be
// handled by pointer; a copy would be subtracted without ever having been added.
struct Tracked
{
    // Shared by both ownership tests, each of which must destroy everything it made so that the
    // other starts from 0.
    static int32_t mslAlive;
    Tracked() { ++mslAlive; }
    ~Tracked() { --mslAlive; }
};
int32_t Tracked::mslAlive = 0;
}  // namespace

TEST(OwningForms, ListDeletesPointeesOnlyWhereItOwnsThem)
{
    // Not created with new, so the list must never delete it. It accounts for 1 in every count of
    // this test.
    Tracked kept;
    {
        KWListAutoDelete<Tracked*> list;
        for (int32_t sl = 0; sl < 5; ++sl)
            list.InsertLast(new Tracked);
        list.InsertLast(nullptr);
        // The two added slots must be null, because the list later deletes what its elements point
        // to.
        list.Resize(8);
        EXPECT_EQ(list.Get(7), nullptr);
        EXPECT_EQ(Tracked::mslAlive, 6);
        list.Delete(1);
        list.DeleteFirst();
        // Six elements are left at this point, three objects followed by three nulls, so index 4
        // is null and the count stays at 1 + 3.
        list.Delete(4);  // a null element
        EXPECT_EQ(Tracked::mslAlive, 4);
        list.Set(&kept, 4);  // Set never deletes, nor does shrinking
        list.Resize(4);
        EXPECT_EQ(list.GetLast(), nullptr);
        list.DeleteLast();
        Tracked* pLoose = list.Get(0);
        list.Delete(0, 0);  // a range removes without deleting
        // Ownership passed back to the caller with the range removal, so the object has to be
        // deleted by hand.
        delete pLoose;
        EXPECT_EQ(Tracked::mslAlive, 3);
        list.Destroy();
        EXPECT_EQ(list.GetSize(), 0u);
        // Left in the list together with a null, so the destructor has to delete the one and pass
        // over the other.
        list.InsertLast(new Tracked);
        list.InsertLast(nullptr);
    }
    EXPECT_EQ(Tracked::mslAlive, 1);
}

TEST(OwningForms, ArrayDeletesPointeesInDestroyAndDestructorOnly)
{
    {
        KWArrayAutoDelete<Tracked*> array;
        array.InsertLast(new Tracked);
        array.InsertLast(nullptr);
        array.InsertLast(new Tracked);
        // Fetched before the removal, since DeleteFirst of the array only drops the pointer and
        // nothing else would still refer to the object. The same call on the list deletes it.
        Tracked* pRemoved = array.Get(0);
        array.DeleteFirst();
        EXPECT_EQ(Tracked::mslAlive, 2);
        delete pRemoved;
        array.Destroy();
        EXPECT_EQ(array.GetSize(), 0u);
        EXPECT_EQ(Tracked::mslAlive, 0);
        array.InsertLast(new Tracked);
        // The destructor then meets one object and two slots that growth added.
        array.Resize(3);
    }
    EXPECT_EQ(Tracked::mslAlive, 0);
}
