// The gift and choice records after a festive song: how they are read, bounded and split, the
// stands, poses and arrangements of the reveal staging, the turn plate's bytes, the local gift
// stock, and, on a headless play state, the record that ends the song into a reveal.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MsgWriter.h"
#include "PlayLoading.h"
#include "dialog/gameplay/TurnPlateDlg.h"
#include "dialog/partner/PartnerGameDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Gifts.h"
#include "state/gameplay/StateGameplay_Screen.h"

namespace {

// The leading count is taken from the list itself, so a body built here always agrees with its
// count. A test that needs a false count has to write the message by hand, as the record test does
// with its million.
MsgWriter Gifts(const std::vector<PlayGift>& gifts) {
    MsgWriter w(MSG_GIFT_RECORDS);
    w.i32(static_cast<int32_t>(gifts.size()));
    for (const PlayGift& g : gifts) {
        w.i32(g.code).str(g.sender).str(g.receiver).u8(g.value);
    }
    return w;
}

// The leading 1 is the number of records, and the last field says how often that one record is to
// be repeated. No value byte is written, so whatever value the reader stores has to come from the
// repeat number. That number goes out unchecked, which lets the tests send zero or far too many.
MsgWriter Repeated(int32_t code, const std::string& from, const std::string& to, int32_t times) {
    MsgWriter w(MSG_GIFT_RECORDS_REPEATED);
    w.i32(1).i32(code).str(from).str(to).i32(times);
    return w;
}

// A choice is two names and nothing more. The code and the zero value that the tests find on a
// pending choice are therefore filled in by the reader, not sent.
MsgWriter Choices(const std::vector<std::pair<std::string, std::string>>& pairs) {
    MsgWriter w(MSG_GIFT_CHOICES);
    w.i32(static_cast<int32_t>(pairs.size()));
    for (const auto& [from, to] : pairs) {
        w.str(from).str(to);
    }
    return w;
}

// The index is the seat: Ann 0, Bob 1, Cid 2. The last three seats are empty and their names are
// empty too, which is what lets the split test check that an empty seat is not matched by name.
// The play state fixture takes its three names from here as well.
const std::array<std::string, 6> kNames{"Ann", "Bob", "Cid", "", "", ""};
const std::array<bool, 6>        kSeated{true, true, true, false, false, false};

}  // namespace

// --- records -----------------------------------------------------------------------------------

TEST(PlayGiftRecords, RepeatedRecordsCopyTheirValueAndCountsAreCheckedFirst) {
    struct Case {
        const char*     name;
        MsgWriter       msg;
        PlayGiftOutcome outcome;
        size_t          pending;
        uint8_t         value;
    };
    // The count promises a million records while one follows. The reader has to hold the count
    // against the size of the body before it keeps anything, so the case expects a refusal with
    // nothing pending.
    MsgWriter tooMany(MSG_GIFT_RECORDS);
    tooMany.i32(1000000).i32(100965).str("Ann").str("Bob").u8(1);
    // Two records are needed here: the shortened copy still holds the first one whole, and the
    // refusal has to drop that one too.
    MsgWriter cut = Gifts({{100965, "Ann", "Bob", 1}, {100966, "Bob", "Ann", 2}});
    // The value byte is the requested repeat number modulo 256: 259 gives 259 - 256 = 3. When the
    // number is capped, the value still comes from the uncapped request, so 100000 gives 160
    // however large PLAY_GIFT_REPEAT_MAX is. Zero repeats still reveal, whereas a list of zero
    // records is Empty.
    Case cases[] = {
        {"m 3: three records of value 3", Repeated(100965, "Ann", "Bob", 3),
         PlayGiftOutcome::RevealA, 3, 3},
        {"m 0: none, still a reveal", Repeated(100965, "Ann", "Bob", 0), PlayGiftOutcome::RevealA,
         0, 0},
        {"m 259: the value byte wraps", Repeated(100965, "Ann", "Bob", 259),
         PlayGiftOutcome::RevealA, 259, 3},
        {"m past the cap is capped", Repeated(100965, "Ann", "Bob", 100000),
         PlayGiftOutcome::RevealA, PLAY_GIFT_REPEAT_MAX, static_cast<uint8_t>(100000 % 256)},
        {"n 0", Gifts({}), PlayGiftOutcome::Empty, 0, 0},
        {"a count the body cannot hold", tooMany, PlayGiftOutcome::Refused, 0, 0},
        {"a choice", Choices({{"Ann", "Bob"}}), PlayGiftOutcome::RevealB, 1, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reader for each case, because the reveal outcomes are given to the first records
        // alone; a shared one would answer Kept from the second reveal on.
        CPlayGiftRecords records;
        EXPECT_EQ(records.OnMessage(c.msg.Get()), c.outcome);
        // This has to stop the test on a mismatch, since back() on an empty list is undefined.
        ASSERT_EQ(records.Pending().size(), c.pending);
        if (c.pending > 0) {
            EXPECT_EQ(records.Pending().back().value, c.value);
            EXPECT_EQ(records.Pending().back().sender, "Ann");
        }
    }
    // A short body changes nothing, even its whole first record.
    CPlayGiftRecords records;
    CMsg             shortMsg = cut.Truncated(1);
    EXPECT_EQ(records.OnMessage(shortMsg), PlayGiftOutcome::Refused);
    EXPECT_TRUE(records.Pending().empty());
    EXPECT_FALSE(records.IsSplit());
    // A choice record carries code 5.
    EXPECT_EQ(records.OnMessage(Choices({{"Ann", "Bob"}}).Get()), PlayGiftOutcome::RevealB);
    EXPECT_EQ(records.Pending()[0].code, PLAY_CHOICE_CODE);
}

TEST(PlayGiftRecords, OnlyTheFirstRecordsRevealAndThePendingListIsBounded) {
    CPlayGiftRecords records;
    EXPECT_EQ(records.OnMessage(Gifts({{100965, "Ann", "Bob", 1}}).Get()), PlayGiftOutcome::RevealA);
    // The split hands the pending records out and empties the list, but it does not make the
    // reader new again: the messages that follow are Kept instead of opening another reveal.
    records.Split(kNames, kSeated);
    EXPECT_TRUE(records.Pending().empty());
    // One choice and two repeated gifts are kept in the same list, which makes the three counted
    // below.
    EXPECT_EQ(records.OnMessage(Choices({{"Bob", "Ann"}}).Get()), PlayGiftOutcome::Kept);
    EXPECT_EQ(records.OnMessage(Repeated(1, "Ann", "Bob", 2).Get()), PlayGiftOutcome::Kept);
    EXPECT_EQ(records.Pending().size(), 3u);
    // Ten messages offer up to 9990 records on top of the 3 already held. The check reaches the
    // bound only while PLAY_GIFT_PENDING_MAX is at most 9993; a larger limit needs more rounds
    // here.
    for (int i = 0; i < 10; ++i) {
        records.OnMessage(Repeated(1, "Ann", "Bob", 999).Get());
    }
    EXPECT_EQ(records.Pending().size(), PLAY_GIFT_PENDING_MAX);
}

TEST(PlayGiftRecords, TheSplitFindsSenderAndReceiverSeats) {
    CPlayGiftRecords records;
    // Ann's gift to herself lands in both lists of seat 0. Bob's goes to sent[1] and received[2].
    // Zed has no seat, so his gift shows up with Bob alone. The last record matches nobody: "ann"
    // differs from "Ann" in case and Dan is not seated, which is why sent[0] stays at one.
    records.OnMessage(Gifts({{100965, "Ann", "Ann", 1},
                             {100966, "Bob", "Cid", 1},
                             {100966, "Zed", "Bob", 1},
                             {100966, "ann", "Dan", 1}})
                          .Get());
    const auto lists = records.Split(kNames, kSeated);
    ASSERT_EQ(lists.sent[0].size(), 1u) << "a self-gift is sent";
    ASSERT_EQ(lists.received[0].size(), 1u) << "and received";
    EXPECT_EQ(lists.sent[1].size(), 1u);
    EXPECT_EQ(lists.received[1].size(), 1u) << "from an unseated sender";
    EXPECT_EQ(lists.received[2].size(), 1u);
    EXPECT_TRUE(lists.sent[2].empty());
    for (size_t seat = 3; seat < 6; ++seat) {
        EXPECT_TRUE(lists.sent[seat].empty() && lists.received[seat].empty())
            << "empty seats match no empty name";
    }
}

// --- staging -----------------------------------------------------------------------------------

TEST(PlayGiftStaging, StandsArrangementsAndPoses) {
    // The first argument is how many dancers stand, the second the zero-based place among them, so
    // place 3 of 3 is already outside. A place or a count out of range gives the zero vector
    // instead of failing. The three stands for a count of 3 are met again in the play state test
    // for reveal A.
    EXPECT_EQ(PlayRevealStand(3, 0), (Vec3{12, 0, 40}));
    EXPECT_EQ(PlayRevealStand(3, 1), (Vec3{-26, 0, 2}));
    EXPECT_EQ(PlayRevealStand(3, 2), (Vec3{47, 0, 2}));
    EXPECT_EQ(PlayRevealStand(6, 5), (Vec3{90, 0, -33}));
    EXPECT_EQ(PlayRevealStand(3, 3), (Vec3{})) << "past the count";
    EXPECT_EQ(PlayRevealStand(7, 0), (Vec3{}));

    struct Arrangement {
        const char*         name;
        std::array<bool, 6> present, male;
        bool                chosen;
        uint8_t             m, f, mp, fp;
    };
    // Where nothing is chosen, the four numbers are fillers and are not compared. The last row is
    // different: zeros are a real choice there. Slots 0 and 2 are present and the male flag of
    // slot 1 is ignored, which leaves one male and one female; counting that flag would have made
    // two males.
    const Arrangement arrangements[] = {
        {"two male, three female", {1, 1, 1, 1, 1, 0}, {1, 1, 0, 0, 0, 0}, true, 1, 2, 3, 1},
        {"three male only", {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, true, 2, 2, 3, 3},
        {"no male", {1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, false, 0, 0, 0, 0},
        {"six male", {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, false, 0, 0, 0, 0},
        {"an absent slot's gender is not counted", {1, 0, 1, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, true, 0,
         0, 0, 0},
    };
    for (const Arrangement& a : arrangements) {
        SCOPED_TRACE(a.name);
        const auto chosen = ChooseRevealArrangements(a.present, a.male);
        ASSERT_EQ(chosen.has_value(), a.chosen);
        if (chosen) {
            EXPECT_EQ(chosen->male, a.m);
            EXPECT_EQ(chosen->female, a.f);
            EXPECT_EQ(chosen->malePair, a.mp);
            EXPECT_EQ(chosen->femalePair, a.fp);
        }
    }

    struct Pose {
        const char* name;
        bool        flying, carrier;
        uint8_t     ceremony, category;
        bool        loop;
    };
    // The rows fix an order of precedence. Flying wins over being carried and over ceremony 12,
    // and being carried wins over ceremony 12. Ceremonies 0 to 24 are valid and play once; 25 and
    // 255 both fall back to the looping category 21.
    const Pose poses[] = {
        {"ceremony 12", false, false, 12, 74, false},
        {"ceremony 0", false, false, 0, 0, false},
        {"ceremony 24, the last", false, false, 24, 83, false},
        {"none", false, false, 255, 21, true},
        {"past the list poses as none", false, false, 25, 21, true},
        {"flying first", true, true, 12, 45, true},
        {"carried", false, true, 12, 48, true},
    };
    for (const Pose& p : poses) {
        SCOPED_TRACE(p.name);
        const PlayRevealPose pose = PlayRevealPoseOf(p.flying, p.carrier, p.ceremony);
        EXPECT_EQ(pose.category, p.category);
        EXPECT_EQ(pose.loop, p.loop);
    }
}

// --- turn plate --------------------------------------------------------------------------------

TEST(PlayTurnPlate, EachSeatBelowTheCountIsReadAndTheLastPoseWins) {
    struct Case {
        const char*          name;
        std::vector<uint8_t> bytes;
        uint32_t             players;
        std::array<bool, 6>  seated;
        bool                 read;
        int32_t              result;
        uint8_t              seat1;
    };
    // The result is the last pose that was kept. For 4, 9, 255 seat 0 sets it to 4, seat 1 to 9,
    // and the 255 of seat 2 leaves it. With seat 1 empty its 9 is still consumed, so that seat 2
    // gets its own byte, but the result stays 4. A 25 is stored as 255. In the short case no plate
    // comes back, so its last two columns are not compared.
    const Case cases[] = {
        {"all 255", {255, 255, 255}, 3, {1, 1, 1, 0, 0, 0}, true, -1, 255},
        {"the last not 255", {4, 9, 255}, 3, {1, 1, 1, 0, 0, 0}, true, 9, 9},
        {"an empty seat's byte is read, not kept", {4, 9, 255}, 3, {1, 0, 1, 0, 0, 0}, true, 4,
         255},
        {"short", {4}, 3, {1, 1, 1, 0, 0, 0}, false, -1, 255},
        {"past the pose table: none", {4, 25, 200}, 3, {1, 1, 1, 0, 0, 0}, true, 4, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMsg       msg   = MsgWriter(MSG_PLAY_TURN_PLATE).bytes(c.bytes).Get();
        const auto plate = ReadPlayTurnPlate(msg, c.players, c.seated);
        ASSERT_EQ(plate.has_value(), c.read);
        if (plate) {
            EXPECT_EQ(plate->result, c.result);
            EXPECT_EQ(plate->poses[1], c.seat1);
        }
    }
}

TEST(PlayGiftStock, OwnedEnvelopesAndGiftsAreCountedAndTheFatOneIsInHand) {
    CPlayerInfo local{};
    local.gender = 1;
    local.gMoney = 500;
    local.mMoney = 7;
    // The fourth item is neither an envelope nor a gift, and the totals below show that it is
    // passed over. The negative count still counts as one piece, which is enough to put the fat
    // envelope in hand although three small ones are owned.
    std::vector<CMyItem> items(4);
    items[0].code  = 100965;
    items[0].count = 3;
    items[1].code  = 100966;
    items[1].count = -1;  // no count: one piece
    items[2].code  = 101250;
    items[2].count = 2;
    items[3].code  = 42;
    const StatisGiftStock stock = PlayGiftStockOf(&local, items);
    EXPECT_EQ(stock.smallEnvelopes, 3);
    EXPECT_EQ(stock.fatEnvelopes, 1);
    EXPECT_EQ(stock.equippedEnvelope, 100966u);
    EXPECT_EQ(stock.gifts, 2);
    EXPECT_EQ(stock.gender, 1);
    EXPECT_EQ(stock.currencies[0], 500);
    EXPECT_EQ(stock.currencies[1], 7);
    // This removes the fat envelope, so the small one moves into the hand. The call passes no
    // player, which shows that the player may be null and that the envelope in hand depends on the
    // items alone.
    items.erase(items.begin() + 1);
    EXPECT_EQ(PlayGiftStockOf(nullptr, items).equippedEnvelope, 100965u);
}

// --- the turn-plate dialog on a driven clock ---------------------------------------------------

namespace {

// The override records the sound ids without passing them on to the base class, so the test can
// compare which sounds came and in what order.
class CHeardTurnPlate final : public CTurnPlateDlg {
public:
    std::vector<int32_t> sounds;

protected:
    void PlaySound(int32_t id) override { sounds.push_back(id); }
};

}  // namespace

TEST(TurnPlateDlg, SpinsStopsAndClosesOnItsTimes) {
    struct Case {
        int32_t result;
        int32_t sound;
        float   rest;
    };
    // The angles are radians, and 1.0471976 is a sixth of a turn. Result 2 rests two sixths round,
    // 7 wraps past the six sectors and rests where 1 would, and -1 rests one sixth the other way
    // and has its own sound.
    const Case cases[] = {
        {2, CTurnPlateDlg::SOUND_RESULT, 2 * 1.0471976f},
        {7, CTurnPlateDlg::SOUND_RESULT, 1.0471976f},
        {-1, CTurnPlateDlg::SOUND_NOTHING, -1.0471976f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // The clock starts away from zero, so the times have to be measured from the opening of
        // the dialog and not from the clock's own origin.
        uint32_t        now = 5000;
        CHeardTurnPlate dlg;
        dlg.SetClock([&now] { return now; });
        dlg.SetResult(c.result);
        EXPECT_FLOAT_EQ(CTurnPlateDlg::RestAngle(c.result), c.rest);
        dlg.Run();  // Create, without a screen
        dlg.sounds.clear();  // the opening sound of every dialog
        // Frames every 50 ms; what each phase looks like when.
        struct Seen {
            bool spinning, stopping, finished;
        };
        std::vector<std::pair<uint32_t, Seen>> seen;
        for (uint32_t t = 0; t <= 10000; t += 50) {
            now = 5000 + t;
            dlg.Run();
            seen.push_back({t, {dlg.IsSpinning(), dlg.IsStopping(), dlg.IsFinished()}});
        }
        // There is one sample every 50 ms, so this lookup is right for multiples of 50 up to 10000
        // and no others.
        auto at = [&](uint32_t t) {
            return seen[t / 50].second;
        };
        // Each pair of checks pins a change to one frame. Nothing moves for the first second, the
        // plate spins until 4000, slows down until 7500 while still counting as spinning, and
        // holds its result for two more seconds before it is finished.
        EXPECT_FALSE(at(950).spinning);
        EXPECT_TRUE(at(1000).spinning);
        EXPECT_FALSE(at(3950).stopping);
        EXPECT_TRUE(at(4000).stopping);
        EXPECT_TRUE(at(7450).spinning);
        EXPECT_FALSE(at(7500).spinning);
        EXPECT_FALSE(at(9450).finished);
        EXPECT_TRUE(at(9500).finished);
        EXPECT_EQ(dlg.sounds, (std::vector<int32_t>{CTurnPlateDlg::SOUND_SPIN, c.sound}));
    }
}

// --- the play state: the record that ends the song ---------------------------------------------

class PlayGiftState : public ::testing::Test {
protected:
    void Make(uint8_t festiveKind, uint8_t partnerGame = 0) {
        PlayStateRoom room;
        room.festiveKind = festiveKind;
        room.partnerGame = partnerGame;
        for (uint8_t seat = 0; seat < 3; ++seat) {
            room.seated[seat]  = true;
            room.names[seat]   = kNames[seat];
            room.players[seat] = std::make_shared<CPlayerInfo>();
        }
        room.ownSeat = 0;
        m_play       = std::make_unique<CStateGameplay>(room);
        // Both clocks read the same variable, so local and server time never drift apart in these
        // tests, and a test moves both by setting m_now.
        m_play->SetClock([this] { return m_now; });
        m_play->SetServerClock([this] { return m_now; });
        m_play->SetSender([](const CMsg&, int32_t) {});
        m_play->SetStateRequest([this](int32_t id) { m_requests.push_back(id); });
        m_play->SetPlayLoad([] {});
        // The callbacks are set before Initialize and look m_play up when they are called, so they
        // reach the state that was just made, even when a test calls Make several times.
        m_play->SetChartSetup([this] {
            for (uint8_t seat = 0; seat < 3; ++seat) {
                m_play->GetSession().Seat(seat, std::make_unique<CDancer>(seat == 1 ? 1 : 0, nullptr));
            }
        });
        m_play->Initialize();
        // Loading has to be over before a test delivers its message, because the dancers are
        // seated by the chart setup callback and the reveal moves them.
        ASSERT_NE(RunPlayLoading(*m_play), PLAY_PHASE_LOADING);
    }
    void Deliver(MsgWriter w) { m_play->OnMessage(w.Get()); }

    std::unique_ptr<CStateGameplay> m_play;
    uint32_t                        m_now = 1000;
    std::vector<int32_t>            m_requests;
};

TEST_F(PlayGiftState, TheFirstGiftsCloseTheResultsAndStandTheDancersForRevealA) {
    Make(1);
    m_play->OpenResultDialog();
    ASSERT_NE(m_play->GetResultDialog(), nullptr);
    Deliver(Gifts({{100965, "Ann", "Bob", 1}, {100966, "Cid", "Ann", 1}}));
    EXPECT_EQ(m_play->GetResultDialog(), nullptr);
    ASSERT_NE(m_play->GetGiftReveal(), nullptr);
    EXPECT_TRUE(m_play->GetSession().giftRevealA);
    const CPlaySession& s = m_play->GetSession();
    EXPECT_EQ(s.slots[0]->basePosition, (Vec3{12, 0, 40}));
    EXPECT_EQ(s.slots[1]->basePosition, (Vec3{-26, 0, 2}));
    EXPECT_EQ(s.slots[2]->basePosition, (Vec3{47, 0, 2}));
    // Later records only wait: no second reveal.
    const CPlayGiftReveal* const first = m_play->GetGiftReveal();
    Deliver(Choices({{"Bob", "Cid"}}));
    EXPECT_EQ(m_play->GetGiftReveal(), first);
    EXPECT_FALSE(s.giftRevealB);
    EXPECT_EQ(s.giftRecords.Pending().size(), 1u);
}

TEST_F(PlayGiftState, ChoicesHideTheDancersForRevealBAndNothingToRevealLeavesForTheRoom) {
    Make(2);
    Deliver(Choices({{"Bob", "Ann"}}));
    const CPlaySession& s = m_play->GetSession();
    EXPECT_TRUE(s.giftRevealB);
    // Far off stage (the dancer keeps to the floor).
    EXPECT_EQ(s.slots[0]->basePosition.x, 10000.0f);
    EXPECT_EQ(s.slots[0]->basePosition.z, 10000.0f);

    // A second reveal needs a new state, since only the first records open one. The session
    // reference taken above belongs to the old state and must not be used from here on.
    Make(2);
    Deliver(Gifts({}));
    EXPECT_EQ(m_play->GetGiftReveal(), nullptr);
    EXPECT_EQ(m_play->GetSession().nextState, PLAY_STATE_ROOM) << "without a result screen";
    Make(2);
    m_play->OpenResultDialog();
    Deliver(Gifts({}));
    EXPECT_NE(m_play->GetResultDialog(), nullptr) << "the player closes it with ok";
    EXPECT_EQ(m_play->GetSession().nextState, 0);
}

TEST_F(PlayGiftState, TheFirstTurnPlateSetsThePosesAndOpensThePlate) {
    Make(0);
    // An unusual time, so that the plate's time stamp checked below can only have come from the
    // clock.
    m_now = 4321;
    m_play->OnMessage(MsgWriter(MSG_PLAY_TURN_PLATE).u8s({255, 12, 255}).Get());
    ASSERT_NE(m_play->GetTurnPlate(), nullptr);
    EXPECT_EQ(m_play->GetTurnPlate()->GetResult(), 12);
    EXPECT_EQ(m_play->GetRoom().players[1]->ceremonyPose, 12);
    EXPECT_EQ(m_play->GetRoom().players[0]->ceremonyPose, 255);
    EXPECT_EQ(m_play->GetSession().turnPlateTime, 4321u);
    CTurnPlateDlg* const first = m_play->GetTurnPlate();
    // Had this plate been read, the pose of player 0 would have become 3 and the dialog might have
    // been replaced; both are checked to be unchanged.
    m_play->OnMessage(MsgWriter(MSG_PLAY_TURN_PLATE).u8s({3, 3, 3}).Get());
    EXPECT_EQ(m_play->GetTurnPlate(), first) << "a later plate is not read";
    EXPECT_EQ(m_play->GetRoom().players[0]->ceremonyPose, 255);
}

// A partner song ends in the cup game: the closed results make it and tell the room the
// results came, the game takes the server's messages through the play state, and the state it
// names (1010 the server selection, 4118 the match lobby) is asked for once it has closed.
TEST_F(PlayGiftState, APartnerSongsClosedResultsOpenTheCupGameWhichNamesTheNextState) {
    const struct {
        uint16_t id;
        int32_t  next;
    } cases[] = {{MSG_SERVER_MOVED, CPartnerGameDlg::NEXT_SERVERS},
                 {MSG_MATCH_LOBBY_RETURN, CPartnerGameDlg::NEXT_MATCH_LOBBY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The record is not handed to anything, yet its counter is checked below: the play state
        // finds the live record by itself. It therefore has to exist before the state is made, and
        // the state is reset at the end of the loop while the record is still alive.
        CRoomData record;
        Make(0, 1);
        m_play->OpenResultDialog();
        ASSERT_NE(m_play->GetResultDialog(), nullptr);
        m_play->GetResultDialog()->Close();
        EXPECT_EQ(record.m_resultsReceived, 0);
        // Closing the dialog is not enough by itself. This frame notices it, removes the dialog,
        // opens the cup game and raises the record's counter from 0 to 1, without asking for a
        // state yet.
        m_play->StepNormalPlay();
        EXPECT_EQ(m_play->GetResultDialog(), nullptr);
        ASSERT_NE(m_play->GetPartnerGameDialog(), nullptr);
        EXPECT_EQ(record.m_resultsReceived, 1);
        EXPECT_TRUE(m_requests.empty());

        Deliver(MsgWriter(c.id));
        // The message names the next state, and the frame after it closes the game and makes the
        // request.
        m_play->StepNormalPlay();
        EXPECT_EQ(m_requests, std::vector<int32_t>{c.next});
        EXPECT_EQ(m_play->GetPartnerGameDialog(), nullptr);
        m_requests.clear();
        m_play.reset();
    }
}

// The results of a partner song decide whether the cup game comes: a placed row leads to it,
// results with no placed row count it as played and leave through the result screen's own state.
TEST_F(PlayGiftState, APartnerSongWithoutAPlacedRowLeavesWithoutTheCupGame) {
    const struct {
        int32_t rows;
        uint8_t place;
        bool    cup;
    } cases[] = {{1, 1, true}, {1, STATIS_NO_PLACE, false}, {0, STATIS_NO_PLACE, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, place " << int(c.place));
        CRoomData record;
        Make(0, 1);
        m_play->OpenResultDialog();
        MsgWriter results(MSG_PLAY_RESULTS);
        results.i32(c.rows);
        for (int32_t r = 0; r < c.rows; ++r) {
            // The fields go out in wire order without names, so one added or dropped here shifts
            // everything after it. The place at the end of this line is the one field that differs
            // between the cases; with zero rows the loop writes nothing and the place is unused.
            results.u8(0).i32(50).i32(0).i32(0).i32(0).i32(50).i32(90000).u8(c.place);
            results.i16(0).i16(0).i32(120).i32(300).u8(0).i32(0).u8(0);
            results.u8(0).i32(61).i32(0).i32(0).u8(0);
            results.i16(3).u8(0).u8(0);  // partner team level, unused, activity notice
        }
        results.i32(0).u8(0).u8(0);
        Deliver(results);
        m_play->StepNormalPlay();  // the first run builds the dialog and hands the rows over
        ASSERT_NE(m_play->GetResultDialog(), nullptr);
        // Zero rows count as all unplaced, the same as one row without a place.
        EXPECT_EQ(m_play->GetResultDialog()->GetAllUnplaced(), c.cup ? 0 : 1);
        m_play->GetResultDialog()->Close();
        m_play->StepNormalPlay();
        EXPECT_EQ(m_play->GetResultDialog(), nullptr);
        EXPECT_EQ(m_play->GetPartnerGameDialog() != nullptr, c.cup);
        // With the cup game open the request has to wait for the game's end; without it the same
        // frame that drops the results asks for the next state.
        EXPECT_EQ(m_requests.size(), c.cup ? 0u : 1u);
        m_requests.clear();
        m_play.reset();
    }
}

// The settings' festive kind is read with the room and reaches the play screen's festive seats.
TEST(PlayFestiveKind, TheConfiguredKindReachesTheSnapshotAndThePlayScreen) {
    CRoomData   record;
    CGameConfig config;
    config.SetFestiveKind(2);
    // Neither object is passed in, so the snapshot is taken from the live record and settings, and
    // both have to exist by now.
    const PlayStateRoom room = PlayStateRoomOfRecord();
    EXPECT_EQ(room.festiveKind, 2);
    CStateGameplay play(room);
    ASSERT_NE(play.GetScreen(), nullptr);
    EXPECT_EQ(play.GetScreen()->GetSetup().festiveKind, 2);
    // An unknown kind is stored as 0 and does not leave the earlier 2 in place.
    config.SetFestiveKind(7);
    EXPECT_EQ(config.GetFestiveKind(), 0) << "no such activity";
}
