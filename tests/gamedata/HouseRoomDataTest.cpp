// The shared house's record: its messages written field by field as the server writes them,
// the description's two wire forms, and the room record's house part that feeds it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "CapturedLinks.h"
#include "GbkBytes.h"
#include "MsgWriter.h"
#include "gamedata/house/HouseInfo.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

// A house resident record: no team or ready byte, nothing after the six-slot list.
void WriteResident(MsgWriter& w, const std::string& nickname, const std::vector<int32_t>& worn,
                   int32_t petId = -1) {
    // The numbers follow the order of the wire. Those that a test looks for later stand out from
    // their neighbours, such as the 77 in the long row below, which must arrive in seatValueH and
    // not in admiration.
    w.str(nickname).i16(40).u8(2).u8(1).u8(1).u8(0).u8(1).u8(255).u8(0).u8(0);
    w.i32(0).i32(0).i32(0);  // position
    w.u8(0).str("").i16(-1).u8(0).i32(0).i32(0).i32(0).u8(255).i32(500).i32(77).i32(0).i32(0);
    w.u8(0).u8(255);
    w.i32(900002).i32(900003).i32(900004).i32(900006);
    // The worn list carries its own count. Its codes set the resident's specialFlags, so a test
    // picks the flags through this argument.
    w.i32(static_cast<int32_t>(worn.size()));
    for (const int32_t code : worn) {
        w.i32(code);
    }
    // A pet id of -1 ends the pet part at once. With another id the reader must take the pet's
    // fields and its thirteen item codes, or the angel byte after them would be read from the
    // wrong place.
    w.i32(petId);
    if (petId != -1) {
        w.str("Mimi").i32(1000).str("").u8(1).u8(0).i32(0).i16(50).i16(60).i16(0).u8(0);
        for (int i = 0; i < 13; ++i) {
            w.i32(ITEM_CODE_EMPTY);
        }
    }
    w.i32(-1);               // no baby
    w.u8(3);                 // angel
    // Slots count from 1 on the wire and from 0 in the record, so slot 4 is found in sixSlots[3].
    w.i32(1).i32(55).u8(4);  // six-slot list: slot 4 holds 55
}

// Writes one pot in 11 bytes: three single bytes, a four-byte value and four need bytes. The four
// needs share one number: 0 makes the reader set noNeeds to 1, and 1 makes it 0.
void WritePot(MsgWriter& w, uint8_t pot, uint8_t kind, uint8_t stage, int32_t value, uint8_t need) {
    w.u8(pot).u8(kind).u8(stage).i32(value).u8(need).u8(need).u8(need).u8(need);
}

// Writes a present photo whose floats and item codes count upwards, so that a field read from the
// wrong place shows a wrong number. With first 1 and firstItem 100 the floats run from 1 to 12 and
// the items from 100 to 119, ten for the host and then ten for the partner.
void WritePhoto(MsgWriter& w, float first, int32_t firstItem) {
    w.u8(1);
    for (int i = 0; i < 12; ++i) {
        const float v = first + static_cast<float>(i);
        int32_t     bits;
        // The writer takes integers, so the float's bit pattern is copied. A cast would send 1.0
        // as the integer 1, which reads back as a tiny fraction.
        std::memcpy(&bits, &v, 4);
        w.i32(bits);
    }
    w.u8(1).u8(0).i32(7).i32(8).i32(9);
    for (int i = 0; i < 20; ++i) {
        w.i32(firstItem + i);
    }
    w.u8(1).u8(2).u8(3).u8(0).u8(1).u8(2);
}

// What one entry reply varies. The defaults describe a player with index 0 who finds the other
// resident at index 1 and no pots. A potCount of 0 or more replaces the true number, which lets a
// test announce more pots than it writes.
struct EntryFields {
    uint8_t                                            own      = 0;
    bool                                               other    = true;
    uint8_t                                            otherIdx = 1;
    std::vector<std::tuple<uint8_t, uint8_t, uint8_t>> pots;           // pot, kind, stage
    int32_t                                            potCount = -1;  // -1: the number of pots
};

// Builds the entry reply from a result of 0 onwards. A resident record is written for other
// indexes below 2 and left out for 2, while the pot list is always appended, even where the
// handler is expected not to read it. Each pot's value is ten times its number, so pot 6 carries
// 60.
MsgWriter EntryReply(const EntryFields& f) {
    MsgWriter w(MSG_COHABIT_HOUSE_READY);
    w.i32(0).u8(2).str("Nest").u8(3).u8(9).i32(400102).i32(400203).u8(f.own).u8(f.other ? 1 : 0);
    if (f.other) {
        w.u8(f.otherIdx);
        if (f.otherIdx < 2) {
            WriteResident(w, "Ann", {29973, 15279, 11114, 21768}, 4);
        }
    }
    w.i32(f.potCount >= 0 ? f.potCount : static_cast<int32_t>(f.pots.size()));
    for (const auto& [pot, kind, stage] : f.pots) {
        WritePot(w, pot, kind, stage, 10 * pot, 0);
    }
    return w;
}

// Gives each test a fresh house record beside a player manager that already knows the local
// player. Members are built in the order of their declaration and destroyed in reverse, so the
// house record goes first while the players and links still exist. Tests feed messages through
// Apply and then read the public fields.
class HouseRoomDataTest : public ::testing::Test {
protected:
    HouseRoomDataTest() {
        CPlayerInfo local;
        SetText(local.nickname, "Me");
        m_players.AddPlayer(local, true, true);
        LoadDressTableText("15001 c_woman_one.x\n");
    }
    // The dress tables are filled by a free function and do not belong to the fixture, so they are
    // emptied here to keep the line loaded above out of later tests.
    ~HouseRoomDataTest() override { ClearDressTables(); }

    void         Apply(MsgWriter& w) { m_house.OnMsg(w.Get()); }
    CPlayerInfo* Local() { return m_players.GetLocalPlayer(); }

    CapturedLinks  m_links;
    CPlayerInfoMgr m_players;
    CHouseRoomData m_house;
};

TEST_F(HouseRoomDataTest, StartsEmptyAndIsTheOneInstance) {
    EXPECT_EQ(g_pHouseRoomData, &m_house);
    EXPECT_EQ(m_house.m_ownIndex, HOUSE_NONE);
    EXPECT_EQ(m_house.m_potLevel, HOUSE_NONE);
    EXPECT_EQ(m_house.m_wallpaper, HOUSE_NO_ITEM);
    for (const HousePot& pot : m_house.m_pots) {
        EXPECT_EQ(pot.needs[0], 255);
        EXPECT_EQ(pot.kind, 0);
    }
    // A new description tells "not known" from "no house" and keeps only two bytes of its value.
    const CHouseInfo info;
    EXPECT_EQ(info.m_houseId, -1);
    EXPECT_EQ(info.m_value, 65535);
    EXPECT_EQ(info.m_dissolveState, 255);
    EXPECT_FALSE(info.StandsAsHouse());
}

TEST_F(HouseRoomDataTest, EntryReplyFillsHouseResidentsAndPotsByOwnIndex) {
    // Own index 255: the house and the other resident, no pots.
    EntryFields none;
    none.own    = 255;
    // A pot is put on the wire although the own index is 255. Pot 1 must stay empty below, which
    // shows that the list was passed over and not merely missing.
    none.pots   = {{1, 3, 2}};
    MsgWriter w = EntryReply(none);
    Apply(w);
    EXPECT_EQ(m_house.m_roomName, "Nest");
    EXPECT_EQ(m_house.m_potLevel, 2);
    EXPECT_EQ(m_house.m_sceneKind, 3);
    EXPECT_EQ(m_house.m_houseByte, 9);
    EXPECT_EQ(m_house.m_wallpaper, 400102);
    EXPECT_EQ(m_house.m_decoration, 400203);
    CPlayerInfo* const ann = m_players.FindPlayer("Ann");
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(m_house.GetResident(1), ann);
    EXPECT_EQ(m_house.GetResident(0), nullptr);
    EXPECT_EQ(m_house.m_pots[0].kind, 0) << "no own index, no pot list";
    // The resident record: value H in the admiration's place, its own special-item lists.
    EXPECT_EQ(ann->seatValueH, 77);
    EXPECT_EQ(ann->admiration, 0);
    // The expected flags come from the worn codes 29973, 11114 and 21768 in EntryReply. Flag 16 is
    // checked as well, so that a code landing one place too high would be noticed.
    EXPECT_EQ(ann->specialFlags[15], 1) << "29973 is flag 15 in the entry reply";
    EXPECT_EQ(ann->specialFlags[16], 0);
    EXPECT_EQ(ann->specialFlags[5], 1) << "11114 keeps flag 5";
    EXPECT_EQ(ann->specialFlags[0], 1) << "21768 joins flag 0";
    EXPECT_EQ(ann->angelByte, 3);
    EXPECT_EQ(ann->sixSlots[3], 55);
    ASSERT_NE(ann->GetCarriedPet(), nullptr);

    // Own index 0 with six pots: the local player is resident 0 and pot 6 fills the sixth.
    EntryFields own;
    // Pots are numbered from 1 to 6 on the wire, so pot 6 goes to m_pots[5] with the value 60. The
    // numbers 0 and 7 lie just outside that range and must not touch a neighbour.
    own.pots     = {{1, 3, 2}, {6, 8, 3}, {7, 2, 2}, {0, 2, 2}};
    MsgWriter w2 = EntryReply(own);
    Apply(w2);
    EXPECT_EQ(m_house.GetResident(0), Local());
    EXPECT_EQ(m_house.m_ownIndex, 0);
    EXPECT_EQ(m_house.m_pots[0].kind, 3);
    EXPECT_EQ(m_house.m_pots[0].noNeeds, 1);
    EXPECT_EQ(m_house.m_pots[5].kind, 8);
    EXPECT_EQ(m_house.m_pots[5].value, 60);
    for (size_t p = 1; p < 5; ++p) {
        EXPECT_EQ(m_house.m_pots[p].kind, 0) << "pots 0 and 7 change nothing";
    }

    // A count of 0 resets all six.
    EntryFields empty;
    // The own index is 0 again here, so the empty list is really read. That differs from own index
    // 255, where no list is expected. The needs go back to 255, which is the unknown state and not
    // the same as 0.
    MsgWriter   w3 = EntryReply(empty);
    Apply(w3);
    for (const HousePot& pot : m_house.m_pots) {
        EXPECT_EQ(pot.kind, 0);
        EXPECT_EQ(pot.needs[3], 255);
    }
}

TEST_F(HouseRoomDataTest, EntryReplyStopsAtAnOtherIndexOfTwoAndRefusesAnImpossiblePotCount) {
    EntryFields stops;
    // With other index 2 EntryReply writes no resident, but the pot count and one pot still
    // follow. The room name stands before the index and is therefore kept, while the own resident
    // and the pots come after it and are not set.
    stops.otherIdx = 2;
    stops.pots     = {{1, 3, 2}};
    MsgWriter w    = EntryReply(stops);
    Apply(w);
    EXPECT_EQ(m_house.m_msgIndex, 2);
    EXPECT_EQ(m_house.m_roomName, "Nest");
    EXPECT_EQ(m_house.GetResident(0), nullptr) << "the handling ends before the own resident";
    EXPECT_EQ(m_house.m_pots[0].kind, 0);

    // A count longer than the body: nothing at all changes.
    m_house.m_roomName.clear();
    EntryFields liar;
    liar.pots     = {{1, 3, 2}};
    // Forty pots of 11 bytes would need 440 bytes, and the body holds one pot. The name was
    // cleared above, so finding it still empty proves that the count is checked before anything is
    // stored.
    liar.potCount = 40;
    MsgWriter w2  = EntryReply(liar);
    Apply(w2);
    EXPECT_EQ(m_house.m_roomName, "");
    EXPECT_EQ(m_house.m_pots[0].kind, 0);

    // A refusal and a cut message change nothing either.
    MsgWriter refused(MSG_COHABIT_HOUSE_READY);
    refused.i32(-1);
    Apply(refused);
    EntryFields whole;
    // Pot 2 would show up in m_pots[1] and the name would be \"Nest\" again if the handler stored
    // fields while it was still reading.
    whole.pots     = {{2, 4, 1}};
    MsgWriter full = EntryReply(whole);
    CMsg      cut  = full.Truncated(3);
    m_house.OnMsg(cut);
    EXPECT_EQ(m_house.m_roomName, "");
    EXPECT_EQ(m_house.m_pots[1].kind, 0);
}

TEST_F(HouseRoomDataTest, RoomNameIsCutOnAWholeCharacter) {
    MsgWriter         w(MSG_COHABIT_HOUSE_READY);
    // The GBK character takes two bytes. Keeping 24 bytes would leave its first half at the end,
    // so the whole character is dropped and 23 letters remain.
    const std::string name = std::string(23, 'a') + Gbk("家");  // 25 bytes, the last split
    // The message ends after own index 255 and the 0 for no other resident. It has no pot count,
    // and the handler must accept it like that, or the name would not be set.
    w.i32(0).u8(0).str(name).u8(1).u8(0).i32(0).i32(0).u8(255).u8(0);
    Apply(w);
    EXPECT_EQ(m_house.m_roomName, std::string(23, 'a'));
}

TEST_F(HouseRoomDataTest, ResidentBroadcastsEnterAndLeaveByIndex) {
    MsgWriter entered(MSG_HOUSE_RESIDENT_ENTERED);
    entered.u8(1);
    // The broadcast reads its special items by a list that is checked apart from the entry
    // reply's. Here 17358 gives flag 8, and 11115 gives the flag 5 that 11114 gave there.
    WriteResident(entered, "Bob", {17358, 11115, 15283});
    Apply(entered);
    CPlayerInfo* const bob = m_players.FindPlayer("Bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(m_house.GetResident(1), bob);
    EXPECT_EQ(bob->isPresent, 1);
    EXPECT_EQ(bob->specialFlags[8], 1) << "17358 is flag 8 in the broadcast";
    EXPECT_EQ(bob->specialFlags[5], 1);
    EXPECT_TRUE(m_links.SentIds().empty()) << "no full description is asked for";

    MsgWriter stop(MSG_HOUSE_RESIDENT_ENTERED);
    // Index 2 comes without a resident record. The handler notes the index in m_msgIndex and
    // stops, so Bob stays where he was.
    stop.u8(2);
    Apply(stop);
    EXPECT_EQ(m_house.m_msgIndex, 2);
    EXPECT_EQ(m_house.GetResident(1), bob);

    MsgWriter far(MSG_HOUSE_RESIDENT_LEFT);
    // The house has two resident places, so index 5 names neither and must leave both alone.
    far.u8(5);
    Apply(far);
    EXPECT_EQ(m_house.GetResident(1), bob);
    MsgWriter left(MSG_HOUSE_RESIDENT_LEFT);
    left.u8(1);
    Apply(left);
    EXPECT_EQ(m_house.GetResident(1), nullptr);

    // The leave reply clears both and the indexes; a refusal nothing.
    m_house.m_residents[0] = Local();
    m_house.m_ownIndex     = 0;
    MsgWriter refused(MSG_HOUSE_LEAVE_REPLY);
    refused.i32(-1);
    Apply(refused);
    EXPECT_EQ(m_house.GetResident(0), Local());
    MsgWriter leave(MSG_HOUSE_LEAVE_REPLY);
    leave.i32(0);
    Apply(leave);
    EXPECT_EQ(m_house.GetResident(0), nullptr);
    EXPECT_EQ(m_house.m_ownIndex, HOUSE_NONE);
    EXPECT_EQ(m_house.m_msgIndex, HOUSE_NONE);

    // A resident whose record goes away is forgotten.
    m_house.m_residents[1] = bob;
    // The resident place holds a pointer to a record of the player manager. It has to be emptied
    // when that record is removed, or it would point at a player that is gone.
    m_players.RemovePlayer("Bob");
    EXPECT_EQ(m_house.GetResident(1), nullptr);
}

TEST_F(HouseRoomDataTest, DescriptionAndPhotoFollowTheirFlags) {
    MsgWriter full(MSG_HOUSE_DESCRIPTION);
    // This form carries the id, district, house type, date, second text, resident name, dissolve
    // state and value, in that order, and the photo follows directly.
    full.i32(77).u8(2).u8(3).str("2026-12-15").str("b").str(Gbk("小红")).u8(0).i32(12);
    WritePhoto(full, 1.0f, 100);
    Apply(full);
    EXPECT_EQ(m_house.m_info.m_houseId, 77);
    EXPECT_EQ(m_house.m_info.m_district, 2);
    EXPECT_EQ(m_house.m_info.m_houseType, 3);
    EXPECT_EQ(m_house.m_info.m_dateText, "2026-12-15");
    EXPECT_EQ(m_house.m_info.m_residentName, Gbk("小红"));
    EXPECT_TRUE(m_house.m_info.StandsAsHouse());
    EXPECT_EQ(m_house.m_photo.present, 1);
    EXPECT_FLOAT_EQ(m_house.m_photo.positions[0], 1.0f);
    // The twelfth float is 1 + 11 = 12 and ends up in views[5], so the first six floats are
    // positions and the next six are views.
    EXPECT_FLOAT_EQ(m_house.m_photo.views[5], 12.0f);
    EXPECT_EQ(m_house.m_photo.poses[1], 8);
    EXPECT_EQ(m_house.m_photo.value, 9);
    EXPECT_EQ(m_house.m_photo.hostItems[9], 109);
    // The message brings ten items for each person. The host's array has a further place that the
    // wire does not fill, and it must keep the empty code.
    EXPECT_EQ(m_house.m_photo.hostItems[10], HOUSE_NO_ITEM);
    EXPECT_EQ(m_house.m_photo.partnerItems[0], 110);
    EXPECT_EQ(m_house.m_photo.bodies[2], 3);

    // Id 0 reads the photo and keeps the other fields; any description ends the guide chain.
    m_players.m_houseTasksLocked = 1;
    MsgWriter none(MSG_HOUSE_DESCRIPTION);
    none.i32(0);
    WritePhoto(none, 50.0f, 300);
    Apply(none);
    EXPECT_EQ(m_players.m_houseTasksLocked, 0);
    EXPECT_EQ(m_house.m_info.m_houseId, 0);
    EXPECT_EQ(m_house.m_info.m_district, 2);
    EXPECT_EQ(m_house.m_info.m_dateText, "2026-12-15");
    EXPECT_FLOAT_EQ(m_house.m_photo.positions[0], 50.0f);

    // Present 0 keeps the photo.
    MsgWriter keep(MSG_HOUSE_DESCRIPTION);
    keep.i32(0).u8(0);
    Apply(keep);
    EXPECT_FLOAT_EQ(m_house.m_photo.positions[0], 50.0f);

    // Texts are cut on a whole character to 10, 24 and 16 bytes; a cut message changes nothing.
    MsgWriter longTexts(MSG_HOUSE_DESCRIPTION);
    // The date has 9 + 2 = 11 bytes for 10 places and the name 15 + 2 = 17 for 16, so each loses
    // its last character whole and keeps 9 and 15 bytes. The second text is plain letters and
    // fills its 24 places. The 1 after the name is the pending dissolution.
    longTexts.i32(5)
        .u8(1)
        .u8(1)
        .str(std::string(9, '1') + Gbk("年"))
        .str(std::string(30, 'x'))
        .str(std::string(15, 'n') + Gbk("名"))
        .u8(1)
        .i32(0)
        .u8(0);
    Apply(longTexts);
    EXPECT_EQ(m_house.m_info.m_dateText, std::string(9, '1'));
    EXPECT_EQ(m_house.m_info.m_secondText, std::string(24, 'x'));
    EXPECT_EQ(m_house.m_info.m_residentName, std::string(15, 'n'));
    EXPECT_FALSE(m_house.m_info.StandsAsHouse()) << "a dissolution is pending";
    m_players.m_houseTasksLocked = 1;
    MsgWriter cut(MSG_HOUSE_DESCRIPTION);
    // The body ends after the house type. Id 5 and the lock both survive, so the whole message
    // must be read before either is changed.
    cut.i32(9).u8(4).u8(4);
    Apply(cut);
    EXPECT_EQ(m_house.m_info.m_houseId, 5);
    EXPECT_EQ(m_players.m_houseTasksLocked, 1);
}

TEST_F(HouseRoomDataTest, TheInformationDialogsFormReadsItsOwnOrder) {
    CHouseInfo info;
    MsgWriter  w(2081);
    // Unlike the description message, this form puts the second text before the date and the house
    // type after both. Each text is different, so exchanged fields would be seen.
    w.i32(3).u8(4).str("second").str("date").u8(2).str("Ann").u8(0).i32(1);
    ASSERT_TRUE(ReadHouseInfo2081(w.Get(), info));
    EXPECT_EQ(info.m_district, 4);
    EXPECT_EQ(info.m_secondText, "second");
    EXPECT_EQ(info.m_dateText, "date");
    EXPECT_EQ(info.m_houseType, 2);
    EXPECT_EQ(info.m_residentName, "Ann");
}

TEST_F(HouseRoomDataTest, GardenListAndDecorations) {
    MsgWriter garden(MSG_GARDEN);
    garden.i32(0).i32(3);
    WritePot(garden, 6, 12, 3, 5, 1);
    // Pot 9 does not exist, but its 11 bytes still have to be consumed, or pot 2 after it would be
    // read from the wrong place.
    WritePot(garden, 9, 2, 2, 5, 1);
    WritePot(garden, 2, 9, 1, 5, 0);
    garden.u8(1).u8(2).u8(0).u8(0).u8(1);
    Apply(garden);
    EXPECT_EQ(m_house.m_pots[5].kind, 12);
    EXPECT_EQ(m_house.m_pots[5].noNeeds, 0);
    EXPECT_EQ(m_house.m_pots[1].noNeeds, 1);

    MsgWriter emptied(MSG_GARDEN);
    emptied.i32(0).i32(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    Apply(emptied);
    EXPECT_EQ(m_house.m_pots[5].kind, 0);

    MsgWriter refused(MSG_HOUSE_DECORATION_REPLY);
    // The refusal carries a complete set of values, so the untouched scene kind shows that the
    // result is looked at before they are stored.
    refused.i32(-1).u8(2).i32(400101).i32(400201);
    Apply(refused);
    EXPECT_EQ(m_house.m_sceneKind, HOUSE_NONE);
    MsgWriter reply(MSG_HOUSE_DECORATION_REPLY);
    reply.i32(0).u8(2).i32(400101).i32(400201);
    Apply(reply);
    EXPECT_EQ(m_house.m_sceneKind, 2);
    EXPECT_EQ(m_house.m_wallpaper, 400101);
    MsgWriter broadcast(MSG_HOUSE_DECORATION);
    // The broadcast has the same three values as the reply but no result in front of them.
    broadcast.u8(3).i32(400104).i32(400205);
    Apply(broadcast);
    EXPECT_EQ(m_house.m_sceneKind, 3);
    EXPECT_EQ(m_house.m_decoration, 400205);

    EXPECT_EQ(m_house.m_wallpaper, 400104);
}

TEST_F(HouseRoomDataTest, TheRoomBlocksHousePartGoesToTheRecord) {
    CRoomData room;
    // The message goes to a room record, which must hand its house part to m_house. The id 55 is
    // there to be taken over by the room, and the kind in m_pots[4] is there to be wiped by the
    // reset.
    m_house.m_info.m_houseId = 55;
    m_house.m_pots[4].kind   = 7;
    // A create reply's house part: no house id on the wire, the record's is taken.
    MsgWriter w(MSG_ROOM_CREATE_REPLY);
    w.i32(0).u8(7).u8(0).u8(0).str("room").u8(0);
    w.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    w.u8(0).u8(0).u8(0).u8(0).u8(0).u8(1).u8(0).u8(255).u8(255).u8(255);
    w.u8(0).u8(0).i32(0).i32(0).i32(0);  // facing, move, position
    w.u8(1).u8(2).u8(1).u8(2).i32(400102).i32(400203).str("title");
    // Of the two pots announced, pot 1 fills m_pots[0] and pot 8 is out of range. The photo after
    // them is read correctly only if both pots were consumed.
    w.i32(2);
    WritePot(w, 1, 3, 2, 1, 0);
    WritePot(w, 8, 3, 2, 1, 0);
    WritePhoto(w, 4.0f, 500);
    w.i32(0).i32(0).i32(0).i32(0).i32(0).u8(0).u8(0).u8(0);
    room.OnMsg(w.Get());
    EXPECT_EQ(room.m_houseRoom, 1);
    EXPECT_EQ(room.m_houseId, 55);
    EXPECT_EQ(room.m_houseRoomSet, 2);
    EXPECT_EQ(m_house.m_potLevel, 2);
    EXPECT_EQ(m_house.m_pots[0].kind, 3);
    EXPECT_EQ(m_house.m_pots[4].kind, 0) << "all six are reset first";
    EXPECT_FLOAT_EQ(m_house.m_photo.positions[0], 4.0f);
    EXPECT_EQ(m_house.m_photo.hostItems[0], 500);
}

}  // namespace
