// Beat-battle key sequences: the base's states and dispatch, Normal and Free, and the pooled
// classes; typed keys are compared through the sample judge script.

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KXFixture.h"
#include "TestPaths.h"
#include "note/KXKeySeq.h"
#include "note/KXKeySeqNormal.h"
#include "note/KXKeySeqPooled.h"
#include "platform/CrtRand.h"
#include "platform/LocalTime.h"
#include "platform/Mt19937.h"
#include "script/JudgeScript.h"
#include "script/ScriptRegistry.h"

namespace {

// Records which queue operation the dispatchers reached.
class CSpyKeySeq final : public CKXKeySeq {
public:
    CSpyKeySeq() : CKXKeySeq(1, 0) {}

    // These five overrides return fixed answers. The dispatch test reads only the settled states,
    // the listeners' notices and `calls`, so nothing rests on their results.
    bool    Prepare(uint32_t) override { return true; }
    int32_t Evaluate() override { return -1; }
    bool    GetState(std::vector<CDanceMove>&, CDanceMove&) override { return true; }
    bool    TypeKeys(const KXKeyEvents&) override { return false; }
    bool    Peek(CDanceMove&, CDanceMove&) override { return false; }
    // From here on each queue operation writes down its own tag and its first argument. The
    // remaining arguments are dropped, so a wrong count passed along would not show in `calls`.
    bool    QueueFinishMove(int32_t level) override { return Note("finish", level); }
    bool    EnterLibraryLevel(int32_t level) override { return Note("library", level); }
    bool    QueueNextMove(int32_t level) override { return Note("next", level); }
    bool    QueueMoveAfter(int32_t id, int32_t) override { return Note("after", id); }
    bool    QueuePetFinishMove(int32_t level, int32_t) override { return Note("petfinish", level); }
    bool    QueuePetMove(int32_t level, int32_t) override { return Note("pet", level); }
    bool QueuePetMoveAfter(int32_t id, int32_t, int32_t) override { return Note("petafter", id); }

    // Kept in call order and not cleared during the test, so one comparison at the end covers the
    // whole run of Advance and AdvancePet calls.
    std::vector<std::string> calls;

private:
    // Returning true makes every recorded operation look successful to the dispatcher.
    bool Note(const char* what, int32_t value) {
        calls.push_back(std::string(what) + " " + std::to_string(value));
        return true;
    }
};

// A clock that stands still until a test writes `now`, so a time stamped on a queued move can be
// compared exactly.
class CFixedTime final : public ILocalTime {
public:
    uint32_t GetTime() const override { return now; }
    uint32_t GetFrameDelta() const override { return 0; }
    bool     IsElapsed(uint32_t&, uint32_t, bool) override { return false; }
    void     RunRealTime() override {}
    void     SetTime(uint32_t ms) override { now = ms; }
    void     SetStep(uint32_t) override {}

    uint32_t now = 0;
};

// The sample judge script compares the moves.
class KXKeySeqTest : public ::testing::Test {
protected:
    KXKeySeqTest() {
        std::ifstream     file(TestSourcePath("content/scripts/judge.lua"), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        m_judge = std::make_unique<CJudgeScript>(text, &m_registry);
    }

    // Hands the sequence raw pointers to the fixture's judge and clock, so it must not outlive the
    // fixture; the tests hold it in a local. The factory's result is not tested for null here, so
    // `kind` has to be one that the factory knows.
    std::unique_ptr<CKXKeySeq> Make(KXKeySeqKind kind, uint32_t seed) {
        std::unique_ptr<CKXKeySeq> seq = CreateKXKeySeq(seed, static_cast<int32_t>(kind));
        seq->SetJudge(m_judge.get());
        seq->SetLocalTime(&m_time);
        return seq;
    }

    // The order of these members matters: the registry is built on the host and the judge on the
    // registry, and destruction runs the other way round.
    CScriptHost                   m_host;
    CScriptRegistry               m_registry{m_host};
    std::unique_ptr<CJudgeScript> m_judge;
    CFixedTime                    m_time;
};

// Keypad scan codes by digit.
uint8_t Pad(int32_t digit) {
    // Indexed by the digit itself, so Pad(7) is 0x47. Slot 0 only fills the place, and there is no
    // range check: pass 1 to 9.
    constexpr uint8_t codes[] = {0, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    return codes[digit];
}

// Gives each code its own index, counting up from `from`: three codes land at 100, 101 and 102, so
// a repeated key does not overwrite an earlier one.
KXKeyEvents Keys(std::initializer_list<uint8_t> codes, int32_t from = 100) {
    KXKeyEvents events;
    for (const uint8_t code : codes) {
        events[from++] = code;
    }
    return events;
}

}  // namespace

TEST_F(KXKeySeqTest, TheBaseSettlesStatesAndDispatches) {
    CSpyKeySeq seq;
    seq.SetLevel(4);
    // 0 and 12 are both refused without a trace, which leaves the 4 set before them.
    seq.SetLevel(0);
    seq.SetLevel(12);
    EXPECT_EQ(seq.GetLevel(), 4);

    std::vector<std::string> heard;
    seq.eightKeyListeners.Add(NewDelegateFn<uint8_t*>(
        [&](uint8_t* state) { heard.push_back("eight " + std::to_string(*state)); }));
    seq.markListeners.Add(NewDelegateFn<uint8_t*>(
        [&](uint8_t* state) { heard.push_back("mark " + std::to_string(*state)); }));
    seq.SetEightKeyState(1);
    seq.SetMarkState(1);
    // Drops whatever the two setters announced, so that only the notices of Advance itself are
    // compared.
    heard.clear();
    // -1 asks for the next move and reaches QueueNextMove(3). On the way both states step from 1
    // to 2, each with one notice.
    seq.Advance(-1, 3);
    EXPECT_EQ(heard, (std::vector<std::string>{"eight 2", "mark 2"}));
    heard.clear();
    seq.Advance(-3, 5);  // both at 2: no notice
    EXPECT_TRUE(heard.empty());
    seq.SetEightKeyState(3);
    heard.clear();
    // -2 asks for the library level. An eight-key state of 3 falls to 0 with a notice, while the
    // mark state rests at 2 and stays silent.
    seq.Advance(-2, 6);
    EXPECT_EQ(heard, (std::vector<std::string>{"eight 0"}));
    // A number that is not one of the special negatives is a move id and goes to QueueMoveAfter.
    seq.Advance(17, 6);
    seq.AdvancePet(-3, 2, 0);
    seq.AdvancePet(-1, 2, 0);
    seq.AdvancePet(-2, 2, 0);  // -2 is a move id here
    // One entry for each Advance and AdvancePet call above, in order. Advance reads -2 as the
    // library request, but AdvancePet passes it on as an id.
    EXPECT_EQ(seq.calls, (std::vector<std::string>{"next 3", "finish 5", "library 6", "after 17",
                                                   "petfinish 2", "pet 2", "petafter -2"}));
    // Finish moves are numbered from -3 downwards; -2 is already the library request.
    EXPECT_TRUE(seq.IsFinishNumber(-4));
    EXPECT_FALSE(seq.IsFinishNumber(-2));

    CDanceMove move;
    move.MakeFinish("2468", 0);
    // Asking for no marks succeeds and changes nothing. Five marks do not fit on four keys and are
    // refused, while four fill every position, one bit a key: 0xF.
    EXPECT_TRUE(CKXKeySeq::MarkRandomKeys(move, 99, 0));
    EXPECT_EQ(move.marks, 0u);
    EXPECT_FALSE(CKXKeySeq::MarkRandomKeys(move, 99, 5));
    EXPECT_TRUE(CKXKeySeq::MarkRandomKeys(move, 99, 4));
    EXPECT_EQ(move.marks, 0xFu);

    EXPECT_EQ(CreateKXKeySeq(1, 9), nullptr);
    EXPECT_EQ(CreateKXKeySeq(1, -1), nullptr);
    for (const uint8_t code : {uint8_t{0x4C}, uint8_t{0x10}, uint8_t{0x1E}}) {
        EXPECT_EQ(KXKeyDigit(code, false), 0);  // keypad 5, Q, and A outside the PET classes
    }
    // A pet key is its direction's digit plus 10: A stands for left, 4, and so reads as 14.
    EXPECT_EQ(KXKeyDigit(0x1E, true), 14);
    EXPECT_EQ(KXKeySeqKindOfSubMode(9), 0);
    EXPECT_EQ(KXKeySeqKindOfSubMode(42), 6);
}

// Free with seed 1: the first batch is drawn from batchSeed 16.
TEST_F(KXKeySeqTest, FreeFinishBatchesFollowTheSeed) {
    // The pool holds pointers into this object's rows. Declared before the sequence, it is
    // destroyed after it.
    const CKXPoolScope pool(KXSampleRows());
    m_time.now = 4321;
    auto seq   = Make(KXKeySeqKind::Free, 1);
    ASSERT_TRUE(seq->QueueFinishMove(3));
    const std::vector<CDanceMove>& queue = seq->GetQueue();
    ASSERT_EQ(queue.size(), 3u);
    struct SCase {
        const char* keys;
        int32_t     number;
        uint32_t    mark;
    };
    // `mark` is a bit position counted from 0, so 7 means marks == 0x80, the eighth key. The
    // strings pin the exact run of random draws: adding or reordering a draw changes them.
    const SCase cases[] = {{"464448248", -3, 7}, {"242262666", -4, 3}, {"224866264", -5, 8}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queue[i].ToDigitString(), cases[i].keys);
        EXPECT_EQ(queue[i].number, cases[i].number);
        EXPECT_EQ(queue[i].marks, 1u << cases[i].mark);
        EXPECT_EQ(queue[i].times[0], 4321);
    }
    // `queue` is a reference and will show the next batch after the call below, so the old keys
    // are copied out first.
    const std::string first = queue[0].ToDigitString();
    ASSERT_TRUE(seq->QueueFinishMove(3));
    EXPECT_NE(queue[0].ToDigitString(), first);  // the next batch has its own seed

    auto&                            free     = static_cast<CKXKeySeqFree&>(*seq);
    // The batch size is 3 less the count: -1 gives 3 + 1 = 4 moves, 3 gives none and 0 gives the
    // usual three. The call returns true even when the queue ends up empty.
    const std::pair<int32_t, size_t> counts[] = {{-1, 4}, {3, 0}, {0, 3}};
    for (const auto& [count, moves] : counts) {
        free.finishCount = count;
        EXPECT_TRUE(free.QueueFinishMove(2));
        EXPECT_EQ(free.GetQueue().size(), moves) << count;
    }
    EXPECT_EQ(free.GetQueue()[0].number, -3);
    free.finishCount = -1;
    free.QueueFinishMove(2);
    // The extra fourth move carries -3, not -6, so the numbers do not simply run on.
    EXPECT_EQ(free.GetQueue()[3].number, -3);
    EXPECT_FALSE(free.EnterLibraryLevel(10));
    EXPECT_FALSE(free.IsLibraryMode());
}

// Queue mode: a wrong key throws away what was typed; the whole move completes it.
TEST_F(KXKeySeqTest, TypedKeysMatchTheQueueThroughTheJudgeScript) {
    const CKXPoolScope pool(KXSampleRows());
    auto               seq = Make(KXKeySeqKind::Free, 5);
    EXPECT_TRUE(seq->TypeKeys(Keys({Pad(2)})));  // no level yet: nothing is read
    EXPECT_EQ(seq->GetTyped().keyCount, 0u);
    seq->SetLevel(9);
    ASSERT_TRUE(seq->QueueFinishMove(3));
    // Takes the second queued move, so the match has to look past the front of the queue.
    const std::string keys = seq->GetQueue()[1].ToDigitString();
    // Odd keys are refused while the eight keys are off.
    EXPECT_TRUE(seq->TypeKeys(Keys({Pad(7), Pad(keys[0] - '0'), Pad(keys[1] - '0')})));
    EXPECT_EQ(seq->GetTyped().keyCount, 2u);
    // Two of the keys fit a queued move, but an unfinished move is still judged -1.
    EXPECT_EQ(seq->Evaluate(), -1);
    KXKeyEvents rest;
    for (size_t i = 2; i < keys.size(); ++i) {
        rest[static_cast<int32_t>(200 + i)] = Pad(keys[i] - '0');
    }
    EXPECT_TRUE(seq->TypeKeys(rest));
    EXPECT_EQ(seq->Evaluate(), seq->GetQueue()[1].number);
    seq->ClearTyped();
    EXPECT_EQ(seq->GetTyped().keyCount, 0u);
    // A key no queued move starts with clears the typed keys; the queue stays.
    int32_t wrong = 0;
    // Looks for a digit that starts no queued move. Three moves can begin with at most three of
    // the four digits, so one is always left over.
    for (const int32_t digit : {2, 4, 6, 8}) {
        bool starts = false;
        for (const CDanceMove& move : seq->GetQueue()) {
            starts = starts || move.keys[0] == digit;
        }
        wrong = starts ? wrong : digit;
    }
    ASSERT_NE(wrong, 0);
    EXPECT_FALSE(seq->TypeKeys(Keys({Pad(wrong)})));
    EXPECT_EQ(seq->GetTyped().keyCount, 0u);
    EXPECT_EQ(seq->GetQueue().size(), 3u);
}

TEST_F(KXKeySeqTest, NormalOffersLinkedMovesAndItsLibraryRows) {
    {
        // Two one-key moves: both are queued.
        const CKXPoolScope pool({KXStepRow(0, "2"), KXStepRow(1, "4"), KXStepRow(2, "24")});
        auto               seq = Make(KXKeySeqKind::Normal, 3);
        EXPECT_TRUE(seq->Advance(-1, 1));
        EXPECT_EQ(seq->GetQueue().size(), 2u);
        // No eight-key six-key moves to offer after a five-key one.
        seq->SetEightKeyState(2);
        EXPECT_FALSE(seq->QueueMoveAfter(99, 6));
    }
    const CKXPoolScope pool(KXSampleRows());
    auto               seq = Make(KXKeySeqKind::Normal, 3);
    ASSERT_TRUE(seq->Advance(-1, 1));
    // The sample rows hold four one-key moves, yet only three are offered.
    EXPECT_EQ(seq->GetQueue().size(), 3u);
    const int32_t three = seq->GetLibrary()->GetMove(4, 3, 0)->GetId();
    // Sets the shared generator to a known state, so that draws from it cannot vary with what ran
    // earlier.
    CrtSrand(1);
    ASSERT_TRUE(seq->QueueMoveAfter(three, 4));
    ASSERT_FALSE(seq->GetQueue().empty());
    for (const CDanceMove& move : seq->GetQueue()) {
        EXPECT_EQ(move.keyCount, 4u);
    }
    // Library mode: any unused move of 7 or 6 keys that the keys begin.
    EXPECT_FALSE(seq->EnterLibraryLevel(5));
    CDanceMove typed, next;
    // EnterLibraryLevel returned false, yet Peek now answers with a library move, so that result
    // must not be read as a refusal. The longer length, seven keys, is offered here.
    EXPECT_TRUE(seq->Peek(typed, next));
    EXPECT_EQ(next.keyCount, 7u);
    seq->SetLevel(6);
    // A reference into the sequence's own library: the `used` flag that Evaluate sets is read
    // through it below.
    const CKXMoveNode& six = *seq->GetLibrary()->GetMove(4, 6, 0);
    const std::string  keys(six.row.GetText(StepField::KEYS));
    KXKeyEvents        events;
    for (size_t i = 0; i < keys.size(); ++i) {
        events[static_cast<int32_t>(i)] = Pad(keys[i] - '0');
    }
    EXPECT_TRUE(seq->TypeKeys(events));
    EXPECT_EQ(seq->Evaluate(), six.GetId());
    EXPECT_EQ(six.used, 1);
    EXPECT_TRUE(seq->IsLibraryLevel(7));
    // The high rows move the library levels: 9 becomes one and 7 stops being one.
    seq->SetHighRows(1);
    EXPECT_TRUE(seq->IsLibraryLevel(9));
    EXPECT_FALSE(seq->IsLibraryLevel(7));
}

TEST_F(KXKeySeqTest, PooledListsFollowTheSeed) {
    const CKXPoolScope pool(KXSampleRows());  // three four-key moves of four keys
    constexpr uint32_t seed = 20261215;
    auto               a    = Make(KXKeySeqKind::Crazy8, seed);
    auto               b    = Make(KXKeySeqKind::Crazy8, seed);
    ASSERT_TRUE(a->Prepare(seed));
    ASSERT_TRUE(b->Prepare(seed));
    auto& pa = static_cast<CKXKeySeqCrazy&>(*a);
    auto& pb = static_cast<CKXKeySeqCrazy&>(*b);
    // Two objects with the same seed must agree on every list and pool, since nothing but the seed
    // may decide them.
    EXPECT_EQ(pa.GetIdLists(), pb.GetIdLists());
    ASSERT_EQ(pa.GetFinishPool().size(), 20u);
    ASSERT_EQ(pa.GetLongFinishPool().size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(pa.GetFinishPool()[i].ToDigitString(), pb.GetFinishPool()[i].ToDigitString());
        EXPECT_EQ(pa.GetLongFinishPool()[i].ToDigitString(),
                  pb.GetLongFinishPool()[i].ToDigitString());
        EXPECT_EQ(pa.GetLongFinishPool()[i].keyCount, 11u);
    }
    // A copy, so that the comparison after the second Prepare would show a change. That second
    // call returns false and leaves the lists alone.
    const std::vector<std::vector<int32_t>> lists = pa.GetIdLists();
    EXPECT_FALSE(a->Prepare(seed));
    EXPECT_EQ(pa.GetIdLists(), lists);
    // The same finish entry marks the same key both times.
    ASSERT_TRUE(a->QueueFinishMove(11));
    EXPECT_EQ(a->GetQueue()[0].keyCount, 11u);
    ASSERT_TRUE(a->QueueFinishMove(3));
    const uint32_t mark = a->GetQueue()[0].marks;
    // The pool has 20 entries, so 20 further calls go round it once and end on the entry whose
    // mark was saved.
    for (int i = 0; i < 20; ++i) {
        a->QueueFinishMove(3);
    }
    EXPECT_EQ(a->GetQueue()[0].marks, mark);

    // Sync4: the three four-key moves of four keys in the shuffle's order, then again.
    auto sync = Make(KXKeySeqKind::Sync4, seed);
    ASSERT_TRUE(sync->Prepare(seed));
    CMt19937 g;
    g.Seed(seed);
    // Repeats the draws behind the sequence's own shuffle. Each draw advances the generator, so
    // the three ranges must be taken in this order.
    const int32_t        d = g.Range(0, 4), e = g.Range(5, 32), f = g.Range(33, 128);
    // Next gives each index from 0 to 2 once and then -1, which ends the loop.
    CPrimeShuffle        shuffle(3, d, e, f);
    std::vector<int32_t> order;
    for (int32_t o = shuffle.Next(); o != -1; o = shuffle.Next()) {
        order.push_back(sync->GetLibrary()->GetMove(4, 4, o)->GetId());
    }
    ASSERT_EQ(order.size(), 3u);
    // The fourth pass starts the order again: 3 % 3 is 0, the first move. The queue is replaced
    // each time and holds a single move.
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(sync->QueueNextMove(4));
        ASSERT_EQ(sync->GetQueue().size(), 1u);
        EXPECT_EQ(sync->GetQueue()[0].number, order[i % 3]) << i;
    }
    EXPECT_FALSE(sync->QueueNextMove(12));
    EXPECT_FALSE(sync->EnterLibraryLevel(6));
}

TEST_F(KXKeySeqTest, PooledReadingAndTheFrontMove) {
    const CKXPoolScope pool(KXSampleRows());
    auto               sync4 = Make(KXKeySeqKind::Sync4, 8);
    auto               sync8 = Make(KXKeySeqKind::Sync8, 8);
    for (CKXKeySeq* seq : {sync4.get(), sync8.get()}) {
        seq->Prepare(8);
        seq->SetLevel(2);
    }
    // An empty queue: nothing to compare with, the typed keys go.
    EXPECT_FALSE(sync4->TypeKeys(Keys({Pad(8)})));
    EXPECT_EQ(sync4->GetTyped().keyCount, 0u);
    CDanceMove typed, next;
    EXPECT_FALSE(sync4->Peek(typed, next));
    EXPECT_EQ(sync4->Evaluate(), -1);

    ASSERT_TRUE(sync4->QueueNextMove(2));
    // Copied before typing, because TypeKeys writes headMatched into the queued move.
    const CDanceMove front = sync4->GetQueue()[0];
    EXPECT_TRUE(sync4->TypeKeys(Keys({Pad(front.keys[0]), Pad(front.keys[1])})));
    EXPECT_EQ(sync4->GetQueue()[0].headMatched, 1);
    EXPECT_EQ(sync4->Evaluate(), front.number);
    EXPECT_TRUE(sync4->Peek(typed, next));
    EXPECT_EQ(next.number, front.number);
    EXPECT_EQ(typed.keyCount, 2u);

    auto finish = Make(KXKeySeqKind::CrazyFinish, 8);
    ASSERT_TRUE(finish->Prepare(8));
    EXPECT_EQ(finish->Evaluate(), -1);
    ASSERT_TRUE(finish->QueueFinishMove(1));
    EXPECT_EQ(finish->GetQueue()[0].keyCount, 11u);
    // No key has been typed: this class answers with the front move's number as soon as one is
    // queued, and it refuses typed keys.
    EXPECT_EQ(finish->Evaluate(), finish->GetQueue()[0].number);
    EXPECT_FALSE(finish->TypeKeys(Keys({Pad(2)})));
}

// Keypad 7 is refused by Sync4 (the 2 after it still fits "28") and read by Sync8.
TEST_F(KXKeySeqTest, SyncFourRefusesDiagonals) {
    const CKXPoolScope pool({KXStepRow(0, "28", 4), KXStepRow(1, "78", 8), KXStepRow(2, "79", 8)});
    auto               sync4 = Make(KXKeySeqKind::Sync4, 2);
    auto               sync8 = Make(KXKeySeqKind::Sync8, 2);
    for (CKXKeySeq* seq : {sync4.get(), sync8.get()}) {
        ASSERT_TRUE(seq->Prepare(2));
        seq->SetLevel(2);
        ASSERT_TRUE(seq->QueueNextMove(2));
    }
    EXPECT_TRUE(sync4->TypeKeys(Keys({Pad(7), Pad(2)})));
    EXPECT_EQ(sync4->GetTyped().keyCount, 1u);
    // Draws on until the front move starts with 7, so that the first key typed below can fit it.
    while (sync8->GetQueue()[0].keys[0] != 7) {
        ASSERT_TRUE(sync8->QueueNextMove(2));
    }
    EXPECT_TRUE(sync8->TypeKeys(Keys({Pad(7), Pad(8)})));
    EXPECT_EQ(sync8->GetTyped().keyCount, 2u);
    EXPECT_EQ(sync8->Evaluate(), sync8->GetQueue()[0].number);
    EXPECT_FALSE(sync4->TypeKeys(Keys({Pad(6)})));  // a wrong key clears what was typed
    EXPECT_EQ(sync4->GetTyped().keyCount, 0u);
}

TEST_F(KXKeySeqTest, PetKeysByLevel) {
    const CKXPoolScope pool(KXSampleRows());
    CKXKeySeqPetHard   hard(4, 8);
    CKXKeySeqPet       pet(4, 7);
    struct SCase {
        int32_t level;
        bool    byLevel;
        int     turned;
    };
    // Without `byLevel` the odd levels up to 9 turn half their number, rounded down: 9 gives 4, 3
    // gives 1, 1 gives 0. Levels 6 and 11 turn none. With `byLevel` the level itself is the count,
    // and 9 covers all nine keys.
    const SCase cases[] = {{5, false, 2}, {1, false, 0},  {3, false, 1}, {9, false, 4},
                           {6, false, 0}, {11, false, 0}, {4, true, 4},  {9, true, 9}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.level);
        CDanceMove move;
        move.MakeFinish("246824682", 0);
        hard.MarkPetKeys(move, 77, c.level, c.byLevel, false);
        EXPECT_EQ(std::popcount(move.petKeys), c.turned);
        for (uint32_t i = 0; i < move.keyCount; ++i) {
            // A turned key holds a value above 10 and has its bit set in petKeys; the two must
            // agree at every position.
            EXPECT_EQ(move.keys[i] > 10, (move.petKeys >> i & 1) != 0);
        }
        CDanceMove marked;
        marked.MakeFinish("246824682", 0);
        // The plain class records the same number of positions in petMarks but leaves the keys as
        // they were.
        pet.MarkPetKeys(marked, 77, c.level, c.byLevel, false);
        EXPECT_EQ(std::popcount(marked.petMarks), c.turned);
        EXPECT_EQ(marked.ToDigitString(), "246824682");
    }
    // Never more than the positions still free: eight marked keys leave one.
    CDanceMove move;
    move.MakeFinish("246824682", 0);
    // Marks positions 0 to 7. Level 9 by level wants nine keys, but only position 8 is free, hence
    // 0x100.
    move.marks = 0xFF;
    hard.MarkPetKeys(move, 5, 9, true, true);
    EXPECT_EQ(move.petKeys, 0x100u);

    // PET reads W A S D as the pet's keys.
    auto seq = Make(KXKeySeqKind::PetHard, 6);
    ASSERT_TRUE(seq->Prepare(6));
    seq->SetLevel(5);
    ASSERT_TRUE(seq->AdvancePet(-1, 5, 0));
    const CDanceMove& front = seq->GetQueue()[0];
    EXPECT_EQ(std::popcount(front.petKeys), 2);
    // Indexed by key value: 12, 14, 16 and 18 are S, A, D and W, the directions 2, 4, 6 and 8 plus
    // 10.
    constexpr uint8_t petCodes[] = {0, 0, 0,    0, 0,    0, 0,    0, 0,   0,
                                    0, 0, 0x1F, 0, 0x1E, 0, 0x20, 0, 0x11};
    KXKeyEvents       events;
    for (uint32_t i = 0; i < front.keyCount; ++i) {
        events[static_cast<int32_t>(i)] =
            front.keys[i] > 10 ? petCodes[front.keys[i]] : Pad(front.keys[i]);
    }
    EXPECT_TRUE(seq->TypeKeys(events));
    EXPECT_EQ(seq->Evaluate(), front.number);
}
