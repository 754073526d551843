/*
 * Drives the history list through its free functions and checks what order and values it gives
 * back. The list is shared state that outlives a test, so the fixture empties it after each one.
 * The tests push paths with a place, then either walk the entries from the front by pNext or pop
 * them into local variables for comparison.
 */
#include "history/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Paths() {
    std::vector<std::string> v;
    for (HistoryEntry* p = HistoryFront(); p; p = p->pNext)
        v.emplace_back(p->pszPath);
    return v;
}

class HistoryTest : public ::testing::Test {
protected:
    void TearDown() override { HistoryClear(); }
    // Takes the paths in the order they are pushed, so the list reads the other way round: D, C,
    // B, A gives A, B, C, D. A failed ASSERT_TRUE leaves only this helper; the calling test goes
    // on.
    static void PushAll(std::initializer_list<const char*> oldestFirst) {
        for (const char* p : oldestFirst)
            ASSERT_TRUE(HistoryPush(p, 0, 0, 0));
    }
};

TEST_F(HistoryTest, PushKeepsDuplicatesMostRecentFirst) {
    EXPECT_TRUE(HistoryIsEmpty());
    PushAll({"A", "B", "A"});
    EXPECT_EQ(Paths(), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_FALSE(HistoryIsEmpty());
}

TEST_F(HistoryTest, PopHandsBackTheFrontAndItsPlace) {
    ASSERT_TRUE(HistoryPush("/old", 1, 2, 0));
    ASSERT_TRUE(HistoryPush("/new", 500, 48, 2));
    char sz[CCHMAXPATH];
    ULONG ulHorz = 0;
    ULONGLONG ullTop = 0;
    LONG lMode = 0;
    HistoryPop(sz, &ullTop, &ulHorz, &lMode);
    EXPECT_STREQ(sz, "/new");
    EXPECT_EQ(ullTop, 500);
    EXPECT_EQ(ulHorz, 48);
    EXPECT_EQ(lMode, 2);
    EXPECT_EQ(Paths(), std::vector<std::string>{"/old"});

    // Takes "/old", the last entry, so that the next pop meets an empty list.
    HistoryPop(sz, &ullTop, &ulHorz, &lMode);
    // An empty list gives an empty path and leaves the values alone.
    ullTop = 7, ulHorz = 8, lMode = 9;
    HistoryPop(sz, &ullTop, &ulHorz, &lMode);
    EXPECT_STREQ(sz, "");
    EXPECT_EQ(ullTop, 7);
    EXPECT_EQ(ulHorz, 8);
    EXPECT_EQ(lMode, 9);
}

TEST_F(HistoryTest, MoveToFront) {
    struct Case {
        ULONG ulIndex;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"A", "B", "C", "D"}},  {1, {"B", "A", "C", "D"}}, {2, {"C", "A", "B", "D"}},
        {3, {"D", "A", "B", "C"}},  {4, {"A", "B", "C", "D"}},  // past the end: nothing happens
        {99, {"A", "B", "C", "D"}},
    };
    for (const auto& c : cases) {
        HistoryClear();
        PushAll({"D", "C", "B", "A"});
        // The index counts from 0 at the front; 2 lifts C out of A, B, C, D and the others keep
        // their order.
        HistoryMoveToFront(c.ulIndex);
        EXPECT_EQ(Paths(), c.expected) << c.ulIndex;
    }
}

TEST_F(HistoryTest, DeleteFrontAndMissingEntries) {
    HistoryDeleteFront();  // empty: nothing to do
    PushAll({"B", "A"});
    HistoryDeleteFront();
    EXPECT_EQ(Paths(), std::vector<std::string>{"B"});
    HistoryDeleteFront();
    EXPECT_TRUE(HistoryIsEmpty());
}

TEST_F(HistoryTest, RefusesPathsThatDoNotFitAPathBuffer) {
    // The terminating null takes one of the CCHMAXPATH characters, so this is the longest path
    // that fits.
    std::string longest(CCHMAXPATH - 1, 'x');
    EXPECT_TRUE(HistoryPush(longest.c_str(), 0, 0, 0));
    std::string tooLong(CCHMAXPATH, 'x');
    EXPECT_FALSE(HistoryPush(tooLong.c_str(), 0, 0, 0));
    EXPECT_FALSE(HistoryPush("", 0, 0, 0));
    EXPECT_FALSE(HistoryPush(nullptr, 0, 0, 0));
    // The refused pushes must leave no entry behind.
    ASSERT_EQ(Paths().size(), 1u);
    char sz[CCHMAXPATH];
    ULONG b = 0;
    ULONGLONG a = 0;
    LONG l = 0;
    HistoryPop(sz, &a, &b, &l);
    EXPECT_EQ(std::string(sz), longest);
}

}  // namespace
