// The player record (2038): its reader on bodies written field by field from the record's
// table, then the panel's views and requests as the first and the partner's reply arrive.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "MsgWriter.h"
#include "PlayerInformationFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/playerinfo/PlayerRecordReader.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/TitleTables.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"

namespace {

// Builds player record bodies field by field and uses them at three levels: the reader alone, a
// panel fed through OnMsg, and a panel talking to a test server. RecordBody holds the values a
// test wants to vary, and its Build turns them into a message for the first or the partner's
// reply. Reading depends on the global dress tables, which decide the slot a worn code goes to, so
// both fixtures load them before a test and clear them afterwards. In the panel, the first reply
// either completes the view or asks for a partner, whose reply then completes it. Tests therefore
// hand the replies over in that order and look at the requests sent in between.
struct PetBody {
    int32_t     id    = 7;
    std::string name  = "Mimi";
    int32_t     kind  = 1000001;
    uint8_t     shown = 0;
    uint8_t     level = 2;
};

// One 2038 body; Build writes it in the record's field order.
struct RecordBody {
    // 0 lets the reader go on; another value makes it report Refused and leave the record
    // untouched.
    int32_t              result   = 0;
    std::string          nickname = "Xiao";
    uint8_t              gender   = 0;
    // Two separate ties: couple leads to the couple view, partner2 to the pair view, and an empty
    // name means there is none.
    std::string          couple, partner2;
    uint8_t              title      = 0;
    int32_t              experience = 2500;
    uint8_t              hideTwt    = 0;
    // The reader's total is expected to be 10, which is the last of these values and not their sum
    // of 55.
    std::vector<int32_t> values     = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<int32_t> baseParts  = {901, 902, 903, 905};  // entries 1, 2, 3, 5
    std::vector<int32_t> worn;
    // Set apart from worn, so that a test can announce more codes than the body holds. A test of a
    // negative count has to use a value other than -1.
    int32_t              wornCount = -1;  // -1: worn.size()
    std::string          family;
    // Has an effect just when family is not empty, since Build leaves the whole family block out
    // otherwise.
    uint8_t              hasFamily = 1;
    uint8_t              showInfo  = 1;
    int                  personal  = -1;  // the four personal fields written: -1 as showInfo says
    uint8_t              age       = 20;
    std::string          city = "Shanghai", im = "12345", constellation = "Leo";
    int32_t              sendCount = 7;
    std::vector<PetBody> pets;
    // Written as a single byte, so 255 is the largest count a body can announce.
    int32_t              petCount = -1;  // -1: pets.size()
    // -1 means no baby, and then none of the baby's fields are written.
    int32_t              babyId   = -1;
    int32_t              babyKind = 1100000;
    uint8_t              angel    = 3;
    std::vector<std::pair<int32_t, uint8_t>> counters;
    // Wider than the field it fills, which leaves -1 free as the marker; the value is narrowed to
    // 32 bits when written.
    int64_t                                  counterCount = -1;  // -1: counters.size()

    // The order and width of the writes are the contract with the reader. Fields filled with a
    // literal still count, because one of the wrong width would shift everything behind it.
    CMsg Build(RecordReply reply) const {
        MsgWriter msg(MSG_PLAYER_RECORD);
        msg.i32(result);
        msg.str(nickname);
        msg.u8(gender);
        msg.str(couple);
        msg.u8(5);
        msg.str("short");
        msg.i32(6);
        msg.u8(7);
        msg.str(partner2);
        msg.i32(9);
        msg.u8(9);
        msg.u8(title);
        msg.i32(11);
        msg.i32(experience);
        msg.i32(1300);  // G
        msg.i32(1301);  // M
        msg.i32(14);
        msg.u8(14);
        msg.i32(14);
        msg.u8(14);
        msg.u8(hideTwt);
        for (const int32_t v : values) {
            msg.i32(v);
        }
        msg.u8(17);
        msg.u8(17);
        msg.i32(18);
        msg.i32(500);  // the second level's points
        msg.i32(18);
        msg.u16(18);
        for (const int32_t part : baseParts) {
            msg.i32(part);
        }
        msg.i32(wornCount == -1 ? static_cast<int32_t>(worn.size()) : wornCount);
        for (const int32_t code : worn) {
            msg.i32(code);
        }
        msg.str(family);
        // The five fields of the block follow a family name that is not empty; for an empty name
        // the next field comes at once.
        if (!family.empty()) {
            msg.u16(3);
            msg.u8(21);
            msg.i32(21);
            msg.u8(hasFamily);
            msg.str("motto");
        }
        msg.u8(1);
        msg.u8(1);
        msg.u8(showInfo);
        // With personal at -1 the fields follow the showInfo byte. A test can force them in while
        // the byte is 0, which is the shape of the player's own record.
        if (personal == -1 ? showInfo != 0 : personal != 0) {
            msg.u8(age);
            msg.str(city).str(im).str(constellation);
        }
        msg.i32(24);
        for (int i = 0; i < 8; ++i) {
            msg.u16(24);
        }
        msg.i32(24);
        msg.u16(24);
        msg.u8(24);
        msg.u8(24);
        msg.i32(sendCount);
        msg.i32(26);
        msg.i32(26);
        msg.i32(26);
        // The cast to one byte happens last, after choosing between the real size and the
        // announced count.
        msg.u8(static_cast<uint8_t>(petCount == -1 ? pets.size() : static_cast<size_t>(petCount)));
        for (const PetBody& pet : pets) {
            msg.i32(pet.id);
            msg.str(pet.name);
            msg.i32(pet.kind);
            msg.str("");
            msg.u8(pet.shown);
            msg.u8(pet.level);
            msg.i32(27);
            msg.u16(27);
            msg.u16(27);
            msg.u16(27);
            msg.u8(0);  // form
            // These thirteen values are at the top of the int32 range, in contrast to the small
            // fillers elsewhere.
            for (int i = 0; i < 13; ++i) {
                msg.i32(0x7fffffff);
            }
            msg.u8(27);
            msg.i32(27);
            msg.i32(27);
        }
        msg.i32(babyId);
        // The id is written in both cases, since it is what tells the reader whether the baby's
        // six fields follow.
        if (babyId != -1) {
            msg.str("Bao");
            msg.i32(babyKind);
            msg.u8(4);
            msg.u16(28);
            msg.u8(28);
            msg.u8(28);
        }
        msg.u8(29);
        msg.i32(29);
        msg.i32(29);
        msg.u8(angel);
        msg.i32(31);
        // The partner's body stops after one value where the first reply has five, and it has no
        // counters at all.
        if (reply == RecordReply::Partner) {
            return msg.Get();
        }
        for (int i = 0; i < 4; ++i) {
            msg.i32(31);
        }
        // Each counter takes five bytes, a value and its kind, so the reader can check this count
        // against what is left of the body.
        msg.i32(counterCount == -1 ? static_cast<int32_t>(counters.size())
                                   : static_cast<int32_t>(counterCount));
        for (const auto& [value, kind] : counters) {
            msg.i32(value);
            msg.u8(kind);
        }
        return msg.Get();
    }
};

// Dress kinds by name: wings 8, coat 2, one-piece 50, upper arm 65 and 165.
constexpr const char* DRESS =
    "28350 c_man_coat.x\n"
    "910100 w_man_chibang.x\n"
    "28345 w2_man_chibang.x\n"
    "17379 anything.x\n"
    "30001 a_man_uparm.x\n"
    "30002 a_woman_uparm.x\n"
    "30003 o_man_one.x\n";

class PlayerRecordReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tables are global. Clearing first keeps rows loaded by another test out of this one.
        ClearDressTables();
        LoadDressTableText(DRESS);
    }
    void TearDown() override { ClearDressTables(); }
};

// Gives the fields distinct values where it can and checks them one by one; the zero bytes
// remaining at the end show that no field was skipped or read at a wrong width.
TEST_F(PlayerRecordReaderTest, EveryFieldLandsInItsPlaceAndTheBodyIsReadToItsEnd) {
    RecordBody body;
    body.couple      = "Bai";
    body.partner2    = "Hei";
    body.title       = 23;
    body.worn        = {30003};
    // The second pet alone is marked as shown, so shownPet has to be its index, 1, and not simply
    // the first pet.
    body.pets        = {{1, "A", 1000001, 0, 1}, {2, "B", 1000002, 1, 3}};
    body.babyId      = 42;
    body.counters    = {{70, 2}, {80, 9}};  // kind 9 names no counter
    CMsg         msg = body.Build(RecordReply::First);
    PlayerRecord r;
    // The own name differs from Xiao, so the record is read as another player's.
    ASSERT_EQ(ReadPlayerRecord(msg, RecordReply::First, "Me", r), RecordRead::Ok);
    EXPECT_EQ(msg.GetRemaining(), 0u);
    EXPECT_STREQ(r.info.nickname, "Xiao");
    EXPECT_STREQ(r.info.loverName, "Bai");
    EXPECT_STREQ(r.info.partnerName, "Hei");
    EXPECT_EQ(r.info.titleByte, 23);
    EXPECT_EQ(r.info.experience, 2500);
    EXPECT_EQ(r.info.level, LevelOfExperience(2500));
    EXPECT_EQ(r.info.level100, Level100OfPoints(500));
    EXPECT_EQ(r.info.gMoney, 1300);
    EXPECT_EQ(r.info.mMoney, 1301);
    EXPECT_EQ(r.total, 10);
    EXPECT_EQ(r.info.baseParts[1], 901);
    EXPECT_EQ(r.info.baseParts[5], 905);
    // The body carries the four base entries 1, 2, 3 and 5; the others, like entry 8 here, stay
    // empty.
    EXPECT_EQ(r.info.baseParts[8], ITEM_CODE_EMPTY);
    EXPECT_EQ(r.info.worn[WORN_COAT], 30003);  // a one-piece wears the coat slot
    EXPECT_EQ(r.info.worn[WORN_SHOES], 905);   // defaults fill the rest of the body
    EXPECT_EQ(r.info.worn[WORN_GLASSES], ITEM_CODE_EMPTY);
    EXPECT_EQ(r.info.profileAge, 20);
    EXPECT_STREQ(r.info.profileCity, "Shanghai");
    EXPECT_STREQ(r.info.profileConstellation, "Leo");
    EXPECT_EQ(r.info.sendCount, 7);
    EXPECT_EQ(r.shownPet, 1);
    ASSERT_NE(r.info.GetPet(1), nullptr);
    EXPECT_STREQ(r.info.GetPet(1)->name, "B");
    // Both calls must give the same object, which ties the carried pet to the index in shownPet.
    EXPECT_EQ(r.info.GetCarriedPet(), r.info.GetPet(1));
    ASSERT_NE(r.info.GetBaby(), nullptr);
    EXPECT_EQ(r.info.GetBaby()->kind, 1100000);
    EXPECT_EQ(r.info.angelLevel, 3);
    EXPECT_EQ(r.countersPresent, 1);
    // Kind 2 is stored at index 1, so kinds count from 1. The pair of kind 9 is read and then
    // ignored.
    EXPECT_EQ(r.counters[1], 70);

    // The partner's reply ends after the first value of the last-but-one block.
    CMsg         partner = body.Build(RecordReply::Partner);
    PlayerRecord p;
    ASSERT_EQ(ReadPlayerRecord(partner, RecordReply::Partner, "Me", p), RecordRead::Ok);
    EXPECT_EQ(partner.GetRemaining(), 0u);
    EXPECT_EQ(p.info.angelLevel, 3);
    // The body object still has its two counters, but Build does not write them for a partner.
    EXPECT_EQ(p.countersPresent, 0);
}

// Tries each possible cut of a body with all its optional blocks filled, so the end falls once
// inside every field, text and count.
TEST_F(PlayerRecordReaderTest, EveryCutBodyIsShortAndARefusalReadsNothingMore) {
    RecordBody body;
    body.couple   = "Bai";
    body.worn     = {28350, 910100};
    body.family   = "Fam";
    body.pets     = {{}};
    body.babyId   = 3;
    body.counters = {{1, 1}};
    for (const RecordReply reply : {RecordReply::First, RecordReply::Partner}) {
        const CMsg   whole = body.Build(reply);
        const size_t size  = whole.GetRemaining();
        for (size_t keep = 0; keep < size; ++keep) {
            // CutShort takes the number of bytes to drop, so size - keep leaves exactly keep. With
            // keep running up to size - 1, the whole body itself is not among the cases.
            CMsg         cut = CutShort(whole, size - keep);
            PlayerRecord r;
            ASSERT_EQ(ReadPlayerRecord(cut, reply, "", r), RecordRead::Short) << keep;
        }
    }
    // The rest of the body stays complete behind the result, which shows that the reader stops by
    // choice and not for want of bytes.
    body.result          = 3;
    CMsg         refused = body.Build(RecordReply::First);
    PlayerRecord r;
    EXPECT_EQ(ReadPlayerRecord(refused, RecordReply::First, "", r), RecordRead::Refused);
    EXPECT_STREQ(r.info.nickname, "");
}

TEST_F(PlayerRecordReaderTest, CountsAreCheckedAgainstTheBodyAndPetsPastSixteenAreDropped) {
    // Each row makes one count wrong and leaves the other two at -1, so the Short result can be
    // put down to that count.
    const struct {
        const char* what;
        int32_t     wornCount;
        int32_t     petCount;
        int64_t     counterCount;
    } shortCases[] = {
        {"a worn count past the body", 1000000, -1, -1},
        {"a negative worn count", -5, -1, -1},
        {"a pet count past the body", -1, 255, -1},
        {"a counter count past the body", -1, -1, 0x7fffffff},
    };
    for (const auto& c : shortCases) {
        SCOPED_TRACE(c.what);
        RecordBody body;
        body.wornCount    = c.wornCount;
        body.petCount     = c.petCount;
        body.counterCount = c.counterCount;
        CMsg         msg  = body.Build(RecordReply::First);
        PlayerRecord r;
        EXPECT_EQ(ReadPlayerRecord(msg, RecordReply::First, "", r), RecordRead::Short);
    }
    RecordBody body;
    // Two more than the record can hold. Their bytes must still be read, or the fields behind the
    // pets would be taken from the wrong place.
    body.pets.resize(18);
    body.pets[17].shown = 1;  // shown, but past the record's sixteen
    body.angel          = 9;
    CMsg         msg    = body.Build(RecordReply::First);
    PlayerRecord r;
    ASSERT_EQ(ReadPlayerRecord(msg, RecordReply::First, "", r), RecordRead::Ok);
    EXPECT_EQ(msg.GetRemaining(), 0u);
    EXPECT_EQ(r.info.CountPets(), 16u);
    // Pet 17 was the one marked, and it was dropped, so no index may point to it.
    EXPECT_EQ(r.shownPet, -1);
    EXPECT_EQ(r.info.angelLevel, 9);  // still in step after the dropped pets
}

// Calls WearRecordItem directly with one code at a time, which shows the slot and costume group of
// a code without the base parts of a whole record.
TEST_F(PlayerRecordReaderTest, WornCodesFollowTheirKindsAndTheCostumeGroups) {
    constexpr int32_t EMPTY = ITEM_CODE_EMPTY;
    const struct {
        const char* what;
        int32_t     code;
        RecordReply reply;
        size_t      slot;
        int32_t     stored;
        int32_t     group;  // the costume group set, -1 none
        int32_t     wings;  // slot 8 afterwards
    } cases[] = {
        {"costume 28350 in its coat slot", 28350, RecordReply::First, WORN_COAT, 28350, 3, EMPTY},
        {"the partner's 28350 puts the wings back", 28350, RecordReply::Partner, WORN_COAT, 28350,
         3, EMPTY},
        {"910100 as wings", 910100, RecordReply::First, WORN_WINGS, 910100, 17, 910100},
        {"the partner keeps 910100's wings", 910100, RecordReply::Partner, WORN_WINGS, 910100, 17,
         910100},
        {"a man's upper arm, first", 30001, RecordReply::First, WORN_UPPER_ARM, 30001, -1, EMPTY},
        {"a woman's upper arm, first", 30002, RecordReply::First, WORN_UPPER_ARM, 30002, -1, EMPTY},
        {"the partner's upper arm is emptied", 30001, RecordReply::Partner, WORN_UPPER_ARM, 0, -1,
         EMPTY},
        {"a one-piece in the coat slot", 30003, RecordReply::First, WORN_COAT, 30003, -1, EMPTY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRecord r;
        // WearRecordItem works on a record that has been filled before. Setting the slots to EMPTY
        // first makes a slot it touched stand out.
        std::fill(std::begin(r.info.worn), std::end(r.info.worn), EMPTY);
        EXPECT_TRUE(WearRecordItem(r, c.reply, c.code, FindDressInfo(c.code).partKind));
        EXPECT_EQ(r.info.worn[c.slot], c.stored);
        EXPECT_EQ(r.info.worn[WORN_WINGS], c.wings);
        for (size_t g = 0; g < RECORD_COSTUME_GROUPS; ++g) {
            // All groups are checked, so a code that set a second group would fail too.
            EXPECT_EQ(r.costumeGroups[g], static_cast<int32_t>(g) == c.group ? 1 : 0) << g;
        }
        EXPECT_EQ(r.info.specialFlags[3], 0) << "the record's own flags stay apart";
    }
    // A code the dress table lacks, or a kind past the record's slots, is dropped.
    for (const int32_t kind : {-1, 25, 53, 99, -101}) {
        // The kind is passed in by hand, so the code 77777 does not need a table row; the refusal
        // has to come from the kind.
        PlayerRecord r;
        std::fill(std::begin(r.info.worn), std::end(r.info.worn), EMPTY);
        EXPECT_FALSE(WearRecordItem(r, RecordReply::First, 77777, kind)) << kind;
        for (const int32_t code : r.info.worn) {
            // Being dropped means that no slot at all changes, not just the one the kind might
            // point to.
            EXPECT_EQ(code, EMPTY) << kind;
        }
    }
    // No worn codes: the body's defaults and nothing else.
    RecordBody   body;
    CMsg         msg = body.Build(RecordReply::First);
    PlayerRecord r;
    ASSERT_EQ(ReadPlayerRecord(msg, RecordReply::First, "", r), RecordRead::Ok);
    // The slots below PLAYER_DEFAULT_PARTS are filled from the base parts, so the check for empty
    // ones starts there.
    for (size_t slot = PLAYER_DEFAULT_PARTS; slot < RECORD_WORN_SLOTS; ++slot) {
        EXPECT_EQ(r.info.worn[slot], EMPTY) << slot;
    }
}

// Reading and adjusting are two steps. The record is read first with the wings in place, and
// ApplyCoupleAdjustment then decides whether they stay.
TEST_F(PlayerRecordReaderTest, TheCoupleAdjustmentTakesTheWingsOffUnderMostCostumes) {
    const struct {
        const char* what;
        int32_t     code;
        int32_t     wings;
    } cases[] = {
        {"28345 keeps its wings", 28345, 28345},
        {"17379 gives the wings back to the base part", 17379, ITEM_CODE_EMPTY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordBody body;
        body.couple      = "Bai";
        // The upper arm comes along in both cases, to show that it is taken off even where the
        // wings are kept.
        body.worn        = {c.code, 30001};
        CMsg         msg = body.Build(RecordReply::First);
        PlayerRecord r;
        ASSERT_EQ(ReadPlayerRecord(msg, RecordReply::First, "", r), RecordRead::Ok);
        // Proves that the wings were there before the adjustment; without this the second case
        // could pass on a record that never had them.
        ASSERT_EQ(r.info.worn[WORN_WINGS], c.code);
        ApplyCoupleAdjustment(r);
        EXPECT_EQ(r.info.worn[WORN_WINGS], c.wings);
        EXPECT_EQ(r.info.worn[WORN_UPPER_ARM], ITEM_CODE_EMPTY);  // base entry 18
    }
}

TEST_F(PlayerRecordReaderTest, PrivacyFamilyAndTextsAreReadTheRecordsWay) {
    RecordBody hidden;
    hidden.showInfo = 0;
    // Neither an empty own name nor Me matches Xiao, so in both passes the showInfo byte alone
    // decides that the four fields are absent.
    for (const char* own : {"", "Me"}) {
        CMsg         msg = hidden.Build(RecordReply::First);
        PlayerRecord r;
        ASSERT_EQ(ReadPlayerRecord(msg, RecordReply::First, own, r), RecordRead::Ok) << own;
        EXPECT_EQ(r.info.profileAge, 0);
        EXPECT_STREQ(r.info.profileCity, "");
        EXPECT_STREQ(r.info.profileIm, "");
        EXPECT_STREQ(r.info.profileConstellation, "");
    }
    // The own record always carries them, whatever its byte says.
    RecordBody own;
    own.nickname     = "Me";
    own.showInfo     = 0;
    // Writes the fields although the byte is 0. The reader must recognise its own name and read
    // them, or it would be out of step from here on.
    own.personal     = 1;
    CMsg         msg = own.Build(RecordReply::First);
    PlayerRecord self;
    ASSERT_EQ(ReadPlayerRecord(msg, RecordReply::First, "Me", self), RecordRead::Ok);
    EXPECT_EQ(msg.GetRemaining(), 0u);
    // The byte is still stored as received; it just does not control the reading.
    EXPECT_EQ(self.info.showInfo, 0);
    EXPECT_STREQ(self.info.profileCity, "Shanghai");

    RecordBody left;
    left.family    = "Fam";
    // The family name and its block are in the body, but this byte says that the player no longer
    // belongs to it, so the name is discarded and the role becomes -1.
    left.hasFamily = 0;
    // Fifteen letters fill bytes 1 to 15 and the two-byte character would take 16 and 17. It does
    // not fit as a whole, so the nickname ends after the O.
    left.nickname  = "ABCDEFGHIJKLMNO\xb0\xa1XYZ";  // a character across the record's 16 bytes
    CMsg         leftMsg = left.Build(RecordReply::First);
    PlayerRecord r;
    ASSERT_EQ(ReadPlayerRecord(leftMsg, RecordReply::First, "", r), RecordRead::Ok);
    EXPECT_STREQ(r.info.familyName, "");
    EXPECT_EQ(r.info.familyRole, -1);
    EXPECT_STREQ(r.info.nickname, "ABCDEFGHIJKLMNO");
}

// --- the panel ------------------------------------------------------------------------------

class PlayerRecordPanelTest : public PlayerInformationDlgTest {
public:
    // The constructor runs before any SetUp, so the tables are ready for whatever the base fixture
    // does there.
    PlayerRecordPanelTest() {
        ClearDressTables();
        LoadDressTableText(DRESS);
    }
    ~PlayerRecordPanelTest() override { ClearDressTables(); }

    void Hand(const RecordBody& body, RecordReply reply) {
        CMsg msg = body.Build(reply);
        // Goes through the panel's message entry, so reading, the check of the name and the
        // follow-up requests are all part of the test.
        m_dlg->OnMsg(&msg);
    }
    // Returns the names in the order of sending, with repeats, so one comparison checks who was
    // asked for, how often and in what order.
    std::vector<std::string> SentNames(uint16_t id) const {
        std::vector<std::string> names;
        for (const CMsg& msg : m_sent) {
            if (msg.GetID() == id) {
                names.push_back(ReadName(msg));
            }
        }
        return names;
    }
    void WriteEffort(const std::string& text) {
        std::filesystem::create_directories(m_dir.Path() / "Datas");
        // Opened in binary mode so that the line ends reach the file as written on each platform.
        std::ofstream(m_dir.Path() / "Datas" / "Effort.txt", std::ios::binary) << text;
    }
    Ctl2D::CCtlAvtShow& Avatar() {
        auto* const show = dynamic_cast<Ctl2D::CCtlAvtShow*>(Control("AvatarShow"));
        EXPECT_NE(show, nullptr);
        return *show;
    }
};

TEST_F(PlayerRecordPanelTest, APlayerAloneShowsOneAvatarAndAsksOnlyForItsConstellation) {
    Open("Xiao");
    // Drops what Open itself sent. Both lists are cleared together because a message and its flag
    // are matched by index.
    m_sent.clear();
    m_sentFlags.clear();
    // The default body names no partner, so this single reply is enough to fill the panel.
    Hand(RecordBody{}, RecordReply::First);
    EXPECT_TRUE(SentNames(MSG_PARTNER_RECORD_REQUEST).empty());
    EXPECT_EQ(SentNames(MSG_CONSTELLATION_REQUEST), std::vector<std::string>{"Xiao"});
    EXPECT_EQ(Avatar().viewMode, 2);
    EXPECT_EQ(Avatar().motionCategory, 3);
    EXPECT_EQ(Avatar().animate, 1);
    EXPECT_EQ(Avatar().secondModel, nullptr);
    // The count of replies is back at 0 because nothing more is awaited; a record with a couple
    // leaves it at 1 until the partner's reply.
    EXPECT_EQ(m_dlg->GetRecordReplies(), 0);
    EXPECT_EQ(Text("name"), "Xiao");
    EXPECT_EQ(Text("SendNum"), "7");
    EXPECT_FALSE(Control("CohabitInfo")->IsDisabled());
    // The profile pages are filled from the record: the emblems asked for, another player's
    // bag offered, the record's city shown.
    EXPECT_EQ(SentNames(MSG_EMBLEM_LIST_REQUEST), std::vector<std::string>{"Xiao"});
    EXPECT_TRUE(Control("BuyOtherEquipedButton")->IsShownFlag());
    EXPECT_FALSE(Control("BuyOtherEquipedButton")->IsDisabled());
    auto* const city = dynamic_cast<Ctl2D::CCtlEdit*>(Control("city_edit"));
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->GetTextEngine()->GetText(), "Shanghai");
}

// Plays both replies for three genders of the viewed player. The gender chooses the motion, and
// the motion in turn decides whether the two name labels change places.
TEST_F(PlayerRecordPanelTest, ACoupleAsksForThePartnerAndShowsTheTwoOnItsReply) {
    const struct {
        const char* what;
        uint8_t     gender;
        int32_t     motion;  // -1: none set
    } cases[] = {
        {"a man: 136", 1, 136},
        {"a woman: 137", 0, 137},
        {"neither: no motion, the labels stay", 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open("Xiao");
        m_sent.clear();
        m_sentFlags.clear();
        RecordBody viewed;
        viewed.couple = "Bai";
        viewed.gender = c.gender;
        viewed.age    = 31;
        Hand(viewed, RecordReply::First);
        EXPECT_EQ(SentNames(MSG_PARTNER_RECORD_REQUEST), std::vector<std::string>{"Bai"});
        EXPECT_TRUE(SentNames(MSG_EMBLEM_LIST_REQUEST).empty());  // filled once both are in
        ASSERT_NE(LastSent(MSG_PARTNER_RECORD_REQUEST), nullptr);
        // The position of the request in m_sent is its distance from the first element, and the
        // same position in m_sentFlags holds its flag. Other requests may follow it, so the last
        // flag would not do.
        EXPECT_EQ(
            m_sentFlags[static_cast<size_t>(LastSent(MSG_PARTNER_RECORD_REQUEST) - m_sent.data())],
            1);
        EXPECT_FALSE(Control("checkcouple")->IsDisabled());
        // This is a copy on purpose. GetShownPlayer is read again after the partner's reply, and a
        // reference would compare the record with itself.
        const CPlayerInfo before = m_dlg->GetShownPlayer();

        RecordBody partner;
        partner.nickname   = "Bai";
        partner.couple     = "Xiao";
        partner.gender     = 1;
        // Experience, age and city all differ from the viewed player's, so a value that slipped
        // into the wrong record would be noticed below.
        partner.experience = 999999;
        partner.age        = 44;
        partner.city       = "Beijing";
        Hand(partner, RecordReply::Partner);
        // The constellation is asked for once per person, each time when that person's record
        // arrives.
        EXPECT_EQ(SentNames(MSG_CONSTELLATION_REQUEST), (std::vector<std::string>{"Xiao", "Bai"}));
        EXPECT_EQ(SentNames(MSG_EMBLEM_LIST_REQUEST), std::vector<std::string>{"Xiao"});
        EXPECT_FALSE(m_dlg->IsProfileOnPartner());
        EXPECT_FALSE(m_dlg->GetLevelPicture(true).empty());  // the partner's emblem
        EXPECT_EQ(Avatar().viewMode, 3);
        EXPECT_EQ(Avatar().motionCategory, c.motion);
        EXPECT_STREQ(m_dlg->CouplePlayer().nickname, "Bai");
        // With a motion set the labels are swapped, so name holds Bai and couplename Xiao; for
        // gender 2 they stay in the order of the records.
        EXPECT_EQ(Text("name"), c.motion == -1 ? "Xiao" : "Bai");
        EXPECT_EQ(Text("couplename"), c.motion == -1 ? "Bai" : "Xiao");
        // The viewed record is as the first reply left it.
        const CPlayerInfo& after = m_dlg->GetShownPlayer();
        EXPECT_STREQ(after.nickname, before.nickname);
        EXPECT_STREQ(after.loverName, "Bai");
        EXPECT_EQ(after.experience, before.experience);
        EXPECT_EQ(after.level, before.level);
        EXPECT_EQ(after.profileAge, 31);
        EXPECT_EQ(TextOf(after.profileCity), "Shanghai");
        EXPECT_EQ(TextOf(m_dlg->CouplePlayer().profileCity), "Beijing");
    }
}

// The couple name is left empty here, so the second tie decides, both for the request and for the
// view.
TEST_F(PlayerRecordPanelTest, ASecondPartnerStandsBesideInThePairView) {
    Open("Xiao");
    m_sent.clear();
    RecordBody viewed;
    viewed.partner2 = "Hei";
    Hand(viewed, RecordReply::First);
    EXPECT_EQ(SentNames(MSG_PARTNER_RECORD_REQUEST), std::vector<std::string>{"Hei"});
    RecordBody partner;
    partner.nickname = "Hei";
    Hand(partner, RecordReply::Partner);
    EXPECT_EQ(Avatar().viewMode, 9);
    EXPECT_EQ(Avatar().motionCategory, 80);
    EXPECT_EQ(SentNames(MSG_CONSTELLATION_REQUEST), (std::vector<std::string>{"Xiao", "Hei"}));
}

TEST_F(PlayerRecordPanelTest, RepliesForOtherNamesAndRefusalsChangeNothing) {
    Open("Xiao");
    m_sent.clear();
    RecordBody stranger;
    stranger.nickname = "Nobody";
    // The stranger has a couple on purpose: had the record been accepted, a request for Bai would
    // show up in m_sent.
    stranger.couple   = "Bai";
    Hand(stranger, RecordReply::First);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_dlg->GetRecordReplies(), 0);

    RecordBody viewed;
    viewed.couple = "Bai";
    Hand(viewed, RecordReply::First);
    // Drops the request for Bai that the valid first reply caused, so what is found below comes
    // from the wrong partner record.
    m_sent.clear();
    RecordBody third;
    third.nickname = "Third";  // neither partner: never the couple's record, not even its name
    Hand(third, RecordReply::Partner);
    EXPECT_STREQ(m_dlg->CouplePlayer().nickname, "");
    EXPECT_TRUE(m_sent.empty());

    // A short reply of the right name reads nothing either.
    RecordBody partner;
    partner.nickname = "Bai";
    // One missing byte at the very end is enough. The nickname could already be read by then, but
    // it must not reach the couple's record.
    CMsg cut         = CutShort(partner.Build(RecordReply::Partner), 1);
    m_dlg->OnMsg(&cut);
    EXPECT_STREQ(m_dlg->CouplePlayer().nickname, "");

    RecordBody refused;
    refused.result = 1;
    // Unlike a foreign or short reply, a refusal is reported in a box, and the panel is closed
    // once Finish has run.
    Hand(refused, RecordReply::Partner);
    ASSERT_NE(m_ui.GetMessageBox(), nullptr);
    EXPECT_EQ(GbkToUtf8(m_ui.GetMessageBox()->GetText()), "读取用户信息失败");
    Finish();
    EXPECT_TRUE(m_dlg->IsClosed());
}

TEST_F(PlayerRecordPanelTest, AfterTheBookTheNextRecordIsTheViewedPlayersAgain) {
    Open("Xiao");
    RecordBody viewed;
    viewed.couple = "Bai";
    Hand(viewed, RecordReply::First);
    // A count of 1 means that the first record is in and the partner's is awaited. This is the
    // state in which the book is opened.
    ASSERT_EQ(m_dlg->GetRecordReplies(), 1);
    Control("Showpet")->Show(true);
    // The count has to start over here. Otherwise the repeated record of Xiao would be measured
    // against the partner's name and not ask for Bai again.
    m_dlg->OnBookShowsOwner();  // asks for the viewed record again
    // Clears the request just made, so that the lists below hold what the reply itself caused.
    m_sent.clear();
    Hand(viewed, RecordReply::First);
    EXPECT_EQ(SentNames(MSG_PARTNER_RECORD_REQUEST), std::vector<std::string>{"Bai"});
    EXPECT_EQ(SentNames(MSG_CONSTELLATION_REQUEST), std::vector<std::string>{"Xiao"});
}

TEST_F(PlayerRecordPanelTest, TheTitleByteChoosesItsTableAndNothingPastIt) {
    const struct {
        uint8_t     title;
        std::string text;
        uint32_t    outline;  // 0: none
    } cases[] = {
        {11, TitleText(TitleKind::Level, 11), 0xff000000},
        {12, "", 0xff000000},  // past the twelve of the first table
        {23, TitleText(TitleKind::Pet, 3), 0xff000000},
        {27, "", 0xff000000},
        {105, TitleText(TitleKind::Dancer, 5), 0xff001e8c},
        {140, TitleText(TitleKind::NewYear, 0), 0xff6d001a},
        {160, TitleText(TitleKind::Valentine, 0), 0xff6d001a},
        {164, "", 0xff6d001a},
        {181, Gbk("碎片收集者"), 0xff6d001a},
        {0, "", 0},
        {255, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.title));
        // Opened anew for each case, since a label keeps the text and outline of an earlier
        // record.
        Open("Xiao");
        RecordBody body;
        body.title = c.title;
        Hand(body, RecordReply::First);
        EXPECT_EQ(Text("chenghao"), c.text);
        auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control("chenghao"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetOutlineColour(), c.outline);
    }
    // The first New Year entry is itself a text for showing nothing, so the case of 140 above
    // compares with a real string and not with an empty one.
    EXPECT_EQ(TitleText(TitleKind::NewYear, 0), Gbk("不显示"));
    // With counters the title label is left as it was.
    Open("Xiao");
    RecordBody counted;
    // The same byte gave a text in the first case above, so the empty label can be put down to the
    // one counter.
    counted.title    = 11;
    counted.counters = {{1, 1}};
    Hand(counted, RecordReply::First);
    EXPECT_EQ(Text("chenghao"), "");
}

TEST_F(PlayerRecordPanelTest, ThePetButtonsSwapTheViews) {
    Open("Xiao");
    RecordBody body;
    body.pets = {{1, "Mimi", 99999999, 1, 2}};  // a kind no model is built for
    Hand(body, RecordReply::First);
    EXPECT_FALSE(Control("PetTipShow")->IsDisabled());
    EXPECT_EQ(TipOf("PetTipShow"), "Mimi\nLV:2\n");  // nor any skill

    auto* const pets = dynamic_cast<Ctl2D::CCtlAvtShow*>(Control("PetShow"));
    ASSERT_NE(pets, nullptr);
    // Without a model the pet view has nothing to draw, yet the buttons below must still change
    // it.
    EXPECT_EQ(pets->mainModel, nullptr);
    EXPECT_FALSE(pets->IsShownFlag());
    Click("Showpet");
    EXPECT_FALSE(Control("Showpet")->IsShownFlag());
    EXPECT_TRUE(Control("NoShowpet")->IsShownFlag());
    // Showing the pet moves the avatar aside by 20, and hiding it puts the avatar back with its
    // usual motion, 3.
    EXPECT_EQ(Avatar().GetRootOffset().x, 20);
    EXPECT_EQ(pets->viewMode, 5);
    EXPECT_FLOAT_EQ(pets->rootScale, 4.3f);
    Click("NoShowpet");
    EXPECT_TRUE(Control("Showpet")->IsShownFlag());
    EXPECT_FALSE(Control("PetShow")->IsShownFlag());
    EXPECT_EQ(Avatar().GetRootOffset().y, -5);
    EXPECT_EQ(Avatar().motionCategory, 3);

    // The profile can be turned to the partner and back by these two buttons alone, without a
    // reply in between.
    Click("checkcouple");
    EXPECT_TRUE(m_dlg->IsProfileOnPartner());
    Click("checkme");
    EXPECT_FALSE(m_dlg->IsProfileOnPartner());

    // A pet with a skill names what it gives.
    Open("Xiao");
    RecordBody skilled;
    // The level is also the size of the effect: a pet of this kind at level 7 adds 7 percent
    // experience, on a line below the level.
    skilled.pets = {{1, "Dog", 1000000, 1, 7}};
    Hand(skilled, RecordReply::First);
    EXPECT_EQ(TipOf("PetTipShow"), "Dog\nLV:7\n" + Gbk("增加百分之7的经验获取"));
}

// The panel against the test server's script over the real connection: the script checks the
// requests byte by byte and plays the records and the achievement replies.
class PlayerRecordScript : public CPanelScript<PlayerRecordPanelTest> {
public:
    // Looks at the panel just before it gets a message. A value other than 0 in the couple's
    // extras shows that the partner's record is in, so this is the last moment to see the couple
    // view before the next record replaces it.
    void BeforePanel(uint16_t id) override {
        if (id == MSG_PLAYER_RECORD && m_dlg != nullptr &&
            m_dlg->GetCoupleExtras().values[0] != 0 && m_coupleShown == 0) {
            // The partner's views before the next record arrives.
            m_coupleShown = Avatar().viewMode == 3 && Avatar().motionCategory == 137 &&
                            Text("name") == "Bai" && Text("couplename") == "Xiao";
        }
    }

    // Stays true once the views were right, so that later records do not undo the result the test
    // reads after the session.
    bool m_coupleShown = false;
};

TEST_F(PlayerRecordScript, TheRecordsTheirPartnerAndTheAchievementsRoundTrip) {
    // The file has to exist before the panel is created. The second number of a row, 0 and 20
    // here, is the key under which the test later finds the achievement.
    WriteEffort("0 0 301200 0 1\n1 20 301201 0 1\n");
    CTestServer server(ScriptFile("player_record.lua"));
    RunScriptSession(
        server, *m_instance.GetNetHandler(),
        [this] { m_dlg = std::make_unique<CPlayerInformationDlg>("Xiao", 0); },
        [this] {
            // A round can come before the panel exists, hence the check.
            if (m_dlg != nullptr) {
                m_dlg->Run();
                Frame(50);
            }
        });
    EXPECT_TRUE(m_coupleShown);
    EXPECT_STREQ(m_dlg->CouplePlayer().nickname, "Bai");
    EXPECT_EQ(TextOf(m_dlg->GetShownPlayer().profileCity), "Shanghai");
    EXPECT_EQ(m_dlg->GetShownExtras().shownPet, 0);
    const auto& table = m_dlg->GetAchievements();
    // Two rows in the file and two entries in the table: the replies filled in the known
    // achievements and added none.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(0).slot, 1);
    EXPECT_EQ(table.at(0).text, "2026-12-31");
    EXPECT_EQ(table.at(20).slot, 2);
    EXPECT_EQ(table.at(20).achieved, 1);
    Finish();
    EXPECT_TRUE(m_dlg->IsClosed()) << "the refused record closes the panel";
}

// The sandbox a person plays against: 小白's panel shows her with 小蓝 as a couple, and her
// achievements with their slots.
TEST_F(PlayerRecordScript, TheSandboxShowsXiaobaiWithHerPartnerAndHerAchievements) {
    WriteEffort("0 0 301200 0 1\n1 20 301201 0 1\n2 40 301202 0 1\n");
    CTestServer  server(TestServerScript::Sandbox(), {.params = {{"notices", "0"}}});
    INetHandler& client = *m_instance.GetNetHandler();
    // A port of 0 means that the server did not come up; its output is attached because the reason
    // can be found there.
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    {
        // The block limits the temporary data directory to the connect call; both objects are gone
        // before the panel is created.
        const CTempDir   dataHome;
        const CScopedEnv dataEnv("XDG_DATA_HOME", dataHome.Path().string());
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetPort()));
    }
    const std::string name = Gbk("小白");
    m_dlg                  = std::make_unique<CPlayerInformationDlg>(name, 0);
    const bool shown       = PumpClientUntil(
              client,
              [&] {
            // The partner's record and the achievements arrive in separate replies, so both are
            // awaited. 220 is not among the keys 0, 20 and 40 written to the file above.
            return std::string(m_dlg->CouplePlayer().nickname) == Gbk("小蓝") &&
                   m_dlg->GetAchievements().count(220) != 0;
        },
              [&] {
            m_dlg->Run();
            Frame(50);
        });
    ASSERT_TRUE(shown) << server.GetOutput();
    EXPECT_EQ(Avatar().viewMode, 3);
    // 137 is the motion for a viewed woman, and with a motion set the labels are swapped, so the
    // partner's name stands in the first one.
    EXPECT_EQ(Avatar().motionCategory, 137);
    EXPECT_EQ(Text("name"), Gbk("小蓝"));
    EXPECT_EQ(Text("couplename"), name);
    EXPECT_EQ(m_dlg->GetShownExtras().shownPet, 0);
    EXPECT_NE(m_dlg->GetShownPlayer().GetBaby(), nullptr);
    EXPECT_EQ(m_dlg->GetAchievements().at(0).slot, 1);
    // Key 40 is the third row of the file but has slot 2, so slots do not simply follow the rows.
    EXPECT_EQ(m_dlg->GetAchievements().at(40).slot, 2);
    // The client goes first, then the server is stopped and waited for, so that its output is
    // complete before it is searched.
    client.Close();
    server.Stop();
    server.Wait();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
}

}  // namespace
