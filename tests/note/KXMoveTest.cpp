// Beat-battle moves and the move library: digits, finish moves, filing by key count and kind,
// the links between lengths, and the rows the library cannot use.

#include <gtest/gtest.h>

#include <set>

#include "KXFixture.h"
#include "note/KXMove.h"

namespace {

// Builds a move from key digits alone, for cases that look only at its keys.
CDanceMove MoveOf(std::initializer_list<int32_t> keys) {
    CDanceMove move;
    for (const int32_t key : keys) {
        move.AppendKey(key, 0);
    }
    return move;
}

}  // namespace

TEST(KXMove, DigitsFinishMovesAndRowCopies) {
    struct SCase {
        CDanceMove  move;
        const char* text;
        bool        matches;
    };
    // A match needs the same digits and the same length: 2 4 fails against "246" although it is a
    // prefix, and an empty text matches only an empty move.
    const SCase cases[] = {
        {CDanceMove(), "", true},         {MoveOf({2, 4}), "246", false},
        {MoveOf({2, 4, 6}), "246", true}, {MoveOf({2, 4, 6}), "248", false},
        {MoveOf({1, 8}), "18", true},     {MoveOf({2}), "", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.move.MatchesDigits(c.text), c.matches);
    }
    CDanceMove finish;
    finish.marks = 5;
    // The second argument counts down from -3, the first finish number, so 1 gives -4.
    finish.MakeFinish("246824682", 1);
    EXPECT_EQ(finish.keyCount, 9u);
    EXPECT_EQ(finish.number, -4);
    EXPECT_STREQ(finish.danceName, "FinishModeDance");
    EXPECT_STREQ(finish.moveName, "windmill");
    EXPECT_EQ(finish.marks, 5u);  // the other fields keep their values
    EXPECT_EQ(finish.ToDigitString(), "246824682");
    EXPECT_EQ(finish.spare, -1);
    const SJudgeMove judged = finish.ToJudgeMove();
    EXPECT_EQ(judged.arrowCount, 9);
    // The ninth and last key, so the copy for the judge must carry the full length of a finish
    // move.
    EXPECT_EQ(judged.arrows[8], 2);
    EXPECT_EQ(judged.moveNumber, -4);

    // The pool scope has to stand before the library is built: the constructor is given only a
    // seed and takes its rows from the pool in force.
    const CKXPoolScope pool({KXStepRow(7, "8642", 4, "w_kxpose01")});
    CKXMoveLibrary     library(1);
    CDanceMove         move;
    // A stale value that FromNode must clear. It overwrites the whole move, whereas MakeFinish
    // above left the marks alone.
    move.marks = 3;
    move.FromNode(*library.FindNode(7));
    EXPECT_EQ(move.ToDigitString(), "8642");
    EXPECT_EQ(move.number, 7);
    EXPECT_STREQ(move.moveName, "w_kxpose01");
    EXPECT_EQ(move.marks, 0u);
}

TEST(KXMove, TheLibraryFilesByKeyCountAndKind) {
    // Id 3 appears twice with different lengths, and the kinds are 4 by default, 8 and 2, so each
    // filing rule has a row that exercises it.
    const CKXPoolScope pool(
        {KXStepRow(3, "24"), KXStepRow(4, "19", 8), KXStepRow(3, "2468"), KXStepRow(5, "68", 2)});
    CKXMoveLibrary library(9);
    EXPECT_EQ(library.GetRowCount(), 4);
    EXPECT_EQ(library.CountMoves(4, 2), 1);
    EXPECT_EQ(library.CountMoves(8, 2), 2);  // any kind but 4 is an eight-key move
    // Kind -1 counts both lists together: 1 + 2 = 3.
    EXPECT_EQ(library.CountMoves(-1, 2), 3);
    // A repeated id adds a second pointer to the first row's node.
    ASSERT_EQ(library.CountMoves(4, 4), 1);
    EXPECT_EQ(library.GetMove(4, 4, 0), library.FindNode(3));
    // The repeated row is filed under its own length of four, yet the node found there is the
    // first row's, with two keys. Code that walks a list can't assume that the node's key count
    // equals the list's.
    EXPECT_EQ(library.GetMove(4, 4, 0)->GetKeyCount(), 2);
    EXPECT_EQ(library.GetMove(4, 2, 1), nullptr);
    // Filing sends an odd kind to the eight-key lists, but a lookup must name a list exactly, so
    // kind 5 finds nothing.
    EXPECT_EQ(library.GetMove(5, 2, 0), nullptr);
    EXPECT_EQ(library.CountMoves(4, 0), 0);
    EXPECT_EQ(library.CountMoves(4, 12), 0);
    EXPECT_FALSE(library.Link(5));
    EXPECT_FALSE(library.ResetUsed(0));
    // Picking needs one definite kind. Although -1 counts three moves of this length, it picks
    // none.
    EXPECT_EQ(library.PickRandomFree(-1, 2), -1);

    // The inner scope puts an empty pool in force for the library built next. The key counts 0 and
    // 12 lie just outside the valid range on either side.
    const CKXPoolScope empty({});
    CKXMoveLibrary     none(1);
    for (const int32_t kind : {4, 8, -1}) {
        for (int32_t n = 0; n <= 12; ++n) {
            EXPECT_EQ(none.CountMoves(kind, n), 0);
            EXPECT_EQ(none.PickRandomFree(kind, n), -1);
        }
    }
    EXPECT_TRUE(none.Link(-1));
}

// Rows with a key count outside 1..11 or too few key digits would index past the lists and
// the key arrays: the library skips them.
TEST(KXMove, UnusableRowsAreSkipped) {
    // In order: no keys, twelve keys, a count of three with only two digits, and a character that
    // is no digit. The good row comes last to show that a skipped row doesn't stop the loading.
    const CKXPoolScope pool({KXStepRow(1, "", 4, "a", 0), KXStepRow(2, "246824682468", 4),
                             KXStepRow(3, "24", 4, "a", 3), KXStepRow(4, "2x6"),
                             KXStepRow(5, "2468")});
    CKXMoveLibrary     library(1);
    EXPECT_EQ(library.FindNode(1), nullptr);
    EXPECT_EQ(library.FindNode(2), nullptr);
    EXPECT_EQ(library.FindNode(3), nullptr);
    EXPECT_EQ(library.FindNode(4), nullptr);
    ASSERT_NE(library.FindNode(5), nullptr);
    EXPECT_FALSE(IsUsableStepRow(CDomRow(100)));
}

TEST(KXMove, LinksJoinEveryLengthToTheNext) {
    const CKXPoolScope pool(KXSampleRows());
    CKXMoveLibrary     library(77);
    ASSERT_TRUE(library.Link(-1));
    for (const int32_t kind : {4, 8}) {
        for (int32_t n = 1; n <= 11; ++n) {
            for (int32_t i = 0; i < library.CountMoves(kind, n); ++i) {
                const CKXMoveNode& node = *library.GetMove(kind, n, i);
                // A move can only be linked downwards if its kind has moves one key shorter, so
                // one-key moves and gaps in the lengths are exempt.
                if (n >= 2 && library.CountMoves(kind, n - 1) > 0) {
                    EXPECT_GE(node.shorterCount, 1) << node.GetId();
                }
                for (int32_t l = 0; l < node.longerCount; ++l) {
                    const CKXMoveNode* const longer = library.FindNode(node.longer[l]);
                    ASSERT_NE(longer, nullptr);
                    EXPECT_EQ(longer->GetKeyCount(), n + 1);
                }
                // Only the first longerCount entries are links. Equal sizes mean that no longer
                // move was linked twice.
                const std::set<int32_t> distinct(node.longer, node.longer + node.longerCount);
                EXPECT_EQ(distinct.size(), static_cast<size_t>(node.longerCount));
            }
        }
    }
    // The same seed links alike.
    CKXMoveLibrary again(77);
    again.Link(-1);
    for (const CDomRow& row : pool.Rows()) {
        const int32_t id = row.GetInt(StepField::ID);
        // Compares the whole arrays, not just the filled part, so the entries past longerCount
        // must be the same in both libraries too.
        EXPECT_EQ(std::vector<int32_t>(library.FindNode(id)->longer,
                                       library.FindNode(id)->longer + KX_LINKS),
                  std::vector<int32_t>(again.FindNode(id)->longer,
                                       again.FindNode(id)->longer + KX_LINKS));
    }
}

// One move under seventy, and two over them: the arrays hold 30 and the linking ends.
TEST(KXMove, LopsidedListsStopAtThirtyLinks) {
    // Move 0 is the only one-key move, so all seventy two-key moves compete for its thirty links,
    // and the two three-key moves each have seventy candidates below them. Linking must stop at a
    // full array and still report success.
    std::vector<CDomRow> rows{KXStepRow(0, "2")};
    for (int32_t i = 1; i <= 70; ++i) {
        rows.push_back(KXStepRow(i, "24"));
    }
    rows.push_back(KXStepRow(71, "246"));
    rows.push_back(KXStepRow(72, "642"));
    const CKXPoolScope pool(std::move(rows));
    CKXMoveLibrary     library(3);
    ASSERT_TRUE(library.Link(4));
    EXPECT_EQ(library.FindNode(0)->longerCount, KX_LINKS);
    EXPECT_EQ(library.FindNode(71)->shorterCount, KX_LINKS);
    EXPECT_EQ(library.FindNode(72)->shorterCount, KX_LINKS);
    // The ids run from 0 to 72 without a gap, so FindNode has a node for each of them.
    for (int32_t id = 0; id <= 72; ++id) {
        EXPECT_LE(library.FindNode(id)->longerCount, KX_LINKS);
    }
}

TEST(KXMove, PicksSkipUsedMovesUntilReset) {
    const CKXPoolScope pool({KXStepRow(0, "24"), KXStepRow(1, "42")});
    CKXMoveLibrary     library(5);
    // With every move of this length marked as used, the pick must give up and return -1 rather
    // than go on searching.
    library.FindNode(0)->used = 1;
    library.FindNode(1)->used = 1;
    EXPECT_EQ(library.PickRandomFree(4, 2), -1);
    library.ResetUsed(-1);
    const int32_t picked = library.PickRandomFree(4, 2);
    // Either move is right, as the pick is random. Zero is a valid result, so callers must test
    // for -1 and not for zero.
    EXPECT_TRUE(picked == 0 || picked == 1);
}
