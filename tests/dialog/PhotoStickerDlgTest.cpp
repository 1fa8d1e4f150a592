// The shared house's photo booth on its own sample layout and pictures, with the test as its
// owner and as the server: the steps of poses and backgrounds, the item page and try-ons, the
// guarded photo, the other resident's notices (and the values that must change nothing), the
// catalogue's wait, and the photo frame laid over a play.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../gamedata/CatalogueMsgs.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "avatar/AvatarModel.h"
#include "dialog/cohabit/PhotoFrameDlg.h"
#include "dialog/cohabit/PhotoStickerDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/chat/ExpressionPanel.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "system/HierarchyResource.h"

namespace {

// These are the four codes in the dress table that the fixture loads. A code added here needs its
// row there too.
constexpr int32_t BOOTH_COAT = 2201, BOOTH_COAT_B = 2202, BOOTH_ONE_PIECE = 5201,
                  BOOTH_TROUSERS = 3201;

// The own player is a man with a coat and trousers, the other a woman with nothing worn, so a
// mix-up of the two shows in poses, looks and one-piece flags. Open(1) makes the own player the
// inviter and Open(0) the invited one.
class PhotoBooth : public CNoticeFixture {
protected:
    PhotoBooth() {
        PrepareSet("PhotoSticker");
        PrepareSet("PhotoFrameDlg");
        PrepareLayout("PhotoSticker/PhotoSticker.xml");
        PrepareLayout("PhotoSticker/PhotoStickerPop.xml");
        PrepareLayout("PhotoFrameDlg/PhotoFrameDlg.xml");
        // The dress tables are shared by the whole process, so they are emptied before the load
        // and again in the destructor.
        ClearDressTables();
        LoadDressTableText(
            "2201 jacket_man_coat22.x\n2202 shirt_man_coat23.x\n"
            "3201 jeans_man_pant32.x\n5201 robe_man_one52.x\n");
        std::strcpy(m_own.nickname, "Me");
        m_own.gender   = 1;
        m_own.skinTone = 2;
        m_own.ClearWorn();
        // Slot 2 is the coat and slot 3 the trousers, and the same indexes serve in the codes of a
        // PhotoLook.
        m_own.worn[2] = BOOTH_COAT;
        m_own.worn[3] = BOOTH_TROUSERS;
        std::strcpy(m_other.nickname, "Ann");
        m_other.gender   = 0;
        m_other.skinTone = 3;
        m_other.ClearWorn();
        CSecurityPassword::GetInstance().ResetSession();
    }
    ~PhotoBooth() override {
        m_dlg.reset();
        CSecurityPassword::GetInstance().ResetSession();
        ClearDressTables();
    }

    void BuildCatalogue(const std::vector<PageRecord>& records) {
        m_catalogue.OnMsg(CataloguePage(records, 0).Get());
        // A page of items is not enough by itself. The empty set page that follows ends the
        // loading, and the lists are built then.
        m_catalogue.OnMsg(SetPage(0, {}, 0).Get());
        ASSERT_TRUE(m_catalogue.AreListsBuilt());
    }
    // Two M coats and a one-piece for a man: the first category's list.
    void BuildCoats() {
        BuildCatalogue(
            {{1, BOOTH_COAT, "a", 1}, {2, BOOTH_COAT_B, "b", 1}, {3, BOOTH_ONE_PIECE, "c", 1}});
    }
    CPhotoStickerDlg& Open(uint8_t mode) {
        m_dlg = std::make_unique<CPhotoStickerDlg>(mode, m_own, m_other);
        // A dialog needs some turns before its controls exist. The loop gives it at most eight,
        // 400 ms in all, and returns even if that was not enough, in which case the first lookup
        // of a control fails the test.
        for (int i = 0; i < 8 && !m_dlg->IsCreated(); ++i) {
            m_dlg->Run();
            Frame(50);
        }
        m_sent.clear();
        return *m_dlg;
    }
    void Deliver(CMsg msg) { m_dlg->OnMsg(&msg); }
    void Click(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        // The command event is raised directly, without a mouse press at the control's place. The
        // picker test uses ClickControl for the clicks where that matters.
        control->m_onCommand.Invoke(0, control, 0);
    }
    std::string Text(const char* name) {
        auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(m_ui.FindControl(name));
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : "<no box>";
    }
    std::vector<int32_t> SentInts(uint16_t id) const {
        std::vector<int32_t> values;
        // Each message is copied because rewinding and reading change it, and m_sent must stay fit
        // for the checks that follow. Only the first four bytes are read, which is the whole value
        // for poses and backgrounds.
        for (CMsg msg : m_sent) {
            if (msg.GetID() != id) {
                continue;
            }
            msg.Clear();
            int32_t value = 0;
            msg.ReadData(&value, 4);
            values.push_back(value);
        }
        return values;
    }

    CPlayerInfo                       m_own;
    CPlayerInfo                       m_other;
    CItemInfoMgr                      m_catalogue;
    std::unique_ptr<CPhotoStickerDlg> m_dlg;
};

TEST(PhotoBoothTables, PosesBackgroundsAndCategories) {
    EXPECT_EQ(PhotoPoseCount(1), 25);
    EXPECT_EQ(PhotoPoseCount(7), 25) << "a gender byte above 1 is a man's";
    EXPECT_EQ(PhotoPoseCount(0), 27);
    // A step past either end wraps: 24 + 1 of 25 gives 0, and 0 - 1 gives 24. The last row has a
    // count of 0, where a plain remainder would divide by zero, and the answer is 0.
    const struct {
        int32_t index, delta, count, next;
    } steps[] = {{24, 1, 25, 0}, {0, -1, 25, 24}, {26, 1, 27, 0},
                 {19, 1, 20, 0}, {0, -1, 20, 19}, {5, 1, 0, 0}};
    for (const auto& s : steps) {
        EXPECT_EQ(PhotoStep(s.index, s.delta, s.count), s.next) << s.index << " " << s.delta;
    }
    // The result is optional: 10 is the last category, and 11 and -1 give nothing, so a caller has
    // to check before reading the slot.
    EXPECT_EQ(PhotoCategoryOf(7)->slot, 0);
    EXPECT_EQ(PhotoCategoryOf(10)->baseCode, 19000);
    EXPECT_EQ(PhotoCategoryOf(10)->slot, 11);
    EXPECT_FALSE(PhotoCategoryOf(11));
    EXPECT_FALSE(PhotoCategoryOf(-1));
    EXPECT_EQ(PhotoSkeletonSet(4000), 2);
    EXPECT_EQ(PhotoSkeletonSet(5000), 3);
    EXPECT_EQ(PhotoSkeletonSet(2000), 1);
}

// The photo's bytes, written by hand from the message's field table.
TEST(PhotoBoothWire, ThePhotoCarriesItsFieldsInOrder) {
    PhotoShot shot;
    // The two residents get different values in each pair of fields, so that writing one in the
    // other's place changes the bytes.
    shot.hostPos     = {-13, -5, 0};
    shot.partnerPos  = {23, -4, 1};
    shot.hostTurn    = {0.5f, -1, 1};
    shot.partnerTurn = {0, 0, 1.2f};
    shot.ownFlag     = 1;
    shot.otherFlag   = 0;
    shot.ownPose     = 24;
    shot.otherPose   = 3;
    shot.background  = 19;
    for (int32_t k = 0; k < PHOTO_WIRE_SLOTS; ++k) {
        shot.ownCodes[static_cast<size_t>(k)]   = 1000 + k;
        shot.otherCodes[static_cast<size_t>(k)] = PHOTO_NO_ITEM;
    }
    shot.own   = {1, 110, 2};
    shot.other = {0, 90, 4};

    std::vector<uint8_t> expected;
    const auto           put = [&expected](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        expected.insert(expected.end(), b, b + n);
    };
    for (const float f : {-13.f, -5.f, 0.f, 23.f, -4.f, 1.f, 0.5f, -1.f, 1.f, 0.f, 0.f, 1.2f}) {
        put(&f, 4);
    }
    expected.push_back(1);
    expected.push_back(0);
    for (const int32_t v : {24, 3, 19}) {
        put(&v, 4);
    }
    for (int32_t k = 0; k < 10; ++k) {
        const int32_t code = 1000 + k;
        put(&code, 4);
    }
    for (int32_t k = 0; k < 10; ++k) {
        put(&PHOTO_NO_ITEM, 4);
    }
    for (const uint8_t b : {1, 110, 2, 0, 90, 4}) {
        expected.push_back(b);
    }
    // Twelve floats, two flag bytes, three numbers, twenty codes and six body bytes make 48 + 2 +
    // 12 + 80 + 6 = 148 bytes.
    ASSERT_EQ(expected.size(), 12u * 4 + 2 + 3 * 4 + 20 * 4 + 6);

    CMsg                 msg = WritePhotoShot(shot);
    // The buffer starts out as 0xEE, so bytes that were never written can't pass for zeros.
    // Reading exactly the expected size must succeed, and the single byte read afterwards must
    // fail, which together fix the length of the message.
    std::vector<uint8_t> body(expected.size() + 1, 0xEE);
    msg.Clear();
    msg.ReadData(body.data(), expected.size());
    EXPECT_FALSE(msg.IsBad());
    body.resize(expected.size());
    EXPECT_EQ(body, expected);
    uint8_t more = 0;
    msg.ReadData(&more, 1);
    EXPECT_TRUE(msg.IsBad()) << "nothing follows the skin bytes";
    EXPECT_EQ(msg.GetID(), MSG_PHOTO_TAKE);
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_PHOTO_TAKE));
}

TEST(PhotoBoothWire, ShortOrUnreasonableNoticesReadAsNothing) {
    // One byte where four are needed gives no value, instead of a number made from part of the
    // body.
    EXPECT_FALSE(ReadPhotoInt(MsgWriter(MSG_PHOTO_POSE_SEEN).u8(1).Get()));
    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // The bad number stands in the middle, between two good ones: a single one spoils the
        // whole vector, and no part of it is used.
        CMsg msg = MsgWriter(MSG_PHOTO_MOVE_SEEN).f32s({1, bad, 2}).Get();
        msg.Clear();
        EXPECT_FALSE(ReadPhotoVec3(msg));
    }
    CMsg good = MsgWriter(MSG_PHOTO_TURN_SEEN).f32s({1, 2, 3}).Get();
    good.Clear();
    EXPECT_EQ(*ReadPhotoVec3(good), (std::array<float, 3>{1, 2, 3}));
    // The two slots lie outside the table at either end. The code with them is a known coat, so
    // the slot alone is the reason for the refusal.
    for (const int32_t slot : {-1, 21}) {
        EXPECT_FALSE(
            ReadPhotoTryOn(MsgWriter(MSG_PHOTO_TRY_ON_SEEN).i32s({slot, BOOTH_COAT}).Get()))
            << slot;
    }
}

TEST_F(PhotoBooth, PosesStepThroughTheGendersCountAndTheLabelFollowsTheAnswer) {
    for (const auto& [gender, count] : {std::pair{uint8_t{1}, 25}, std::pair{uint8_t{0}, 27}}) {
        SCOPED_TRACE(count);
        m_own.gender = gender;
        Open(1);
        EXPECT_EQ(Text("lbl_Pose"), "动作 5");
        // The pose starts at 5, so six steps back ask for 4, 3, 2, 1, 0 and then the last pose.
        // One step on gives 0 and one back the last pose again, which makes eight requests.
        for (int i = 0; i < 6; ++i) {
            Click("btn_PosPrev");
        }
        Click("btn_PosNext");
        Click("btn_PosPrev");
        EXPECT_EQ(SentInts(MSG_PHOTO_POSE),
                  (std::vector<int32_t>{4, 3, 2, 1, 0, count - 1, 0, count - 1}));
        EXPECT_EQ(Text("lbl_Pose"), "动作 5") << "the label waits for the answer";
        // The 0 is the result and not a pose. The label takes the pose asked for last, 24 for a
        // man and 26 for a woman; a single digit has a space before it and these don't.
        Deliver(IntsMsg(MSG_PHOTO_POSE_ACK, {0}));
        EXPECT_EQ(Text("lbl_Pose"), "动作" + std::to_string(count - 1));
    }
}

TEST_F(PhotoBooth, BackgroundsWrapForTheInviterAndStayShutForTheInvited) {
    Open(1);
    // From background 0 a step back wraps to 19 of 20, and two steps on give 0 and 1. The requests
    // count on from each other although the picture has not changed yet.
    Click("btn_BGPrev");
    Click("btn_BGNext");
    Click("btn_BGNext");
    EXPECT_EQ(SentInts(MSG_PHOTO_BACKGROUND), (std::vector<int32_t>{19, 0, 1}));
    EXPECT_EQ(m_dlg->GetShownBackground(), 0) << "the picture changes on the answer";
    Deliver(IntsMsg(MSG_PHOTO_BACKGROUND_ACK, {0}));
    EXPECT_EQ(m_dlg->GetShownBackground(), 1);

    Open(0);
    EXPECT_TRUE(m_ui.FindControl("btn_BGNext")->IsDisabled());
    EXPECT_TRUE(m_ui.FindControl("btn_BGPrev")->IsDisabled());
    // The handler is called past the disabled buttons, because it has to refuse the invited player
    // by itself.
    m_dlg->OnBackgroundStep(1);
    EXPECT_TRUE(m_sent.empty());
    Deliver(IntsMsg(MSG_PHOTO_BACKGROUND_SEEN, {7}));
    EXPECT_EQ(m_dlg->GetShownBackground(), 7);
    // 20 is the first index past the end, and an unchecked one would be used to look up a picture.
    // The last good background stays.
    for (const int32_t bad : {20, -1, 1000000}) {
        Deliver(IntsMsg(MSG_PHOTO_BACKGROUND_SEEN, {bad}));
        EXPECT_EQ(m_dlg->GetShownBackground(), 7) << bad;
    }
}

TEST_F(PhotoBooth, TryOnsAskTheServerAndDressOnItsAnswer) {
    // The catalogue comes before the booth, so that no waiting box is open while the items are
    // clicked.
    BuildCoats();
    CPhotoStickerDlg& booth = Open(1);
    ASSERT_NE(booth.GetItemList(), nullptr);
    ASSERT_EQ(booth.GetItemList()->size(), 3u) << "the man's M coats and one-piece";
    EXPECT_EQ(booth.GetCategorySlot(), 2);

    // The buttons count from 0, so this is the fourth place of a list of three, and there is
    // nothing to ask for.
    Click("btn_normal_3");  // past the end of the short list
    EXPECT_TRUE(m_sent.empty());
    Click("btn_normal_1");
    ASSERT_EQ(m_sent.size(), 1u);
    CMsg asked = m_sent.back();
    asked.Clear();
    int32_t slot = 0, code = 0;
    asked.ReadData(&slot, 4).ReadData(&code, 4);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(code, (*booth.GetItemList())[1]->code);
    // The answer carries only a result, so the booth has to remember which slot and code it asked
    // for. The refusal leaves the coat on, and the 0 after it dresses the remembered item.
    Deliver(IntsMsg(MSG_PHOTO_TRY_ON_ACK, {5}));
    EXPECT_EQ(booth.GetOwnLook().codes[2], BOOTH_COAT) << "a refusal dresses nothing";
    Deliver(IntsMsg(MSG_PHOTO_TRY_ON_ACK, {0}));
    EXPECT_EQ(booth.GetOwnLook().codes[2], code);
}

TEST_F(PhotoBooth, AOnePieceEmptiesTheTrousersAndACoatOverItBringsThemBack) {
    CPhotoStickerDlg& booth = Open(1);
    // This is a copy, so the direct calls below change the test's look and not the booth's own.
    PhotoLook         look  = booth.GetOwnLook();
    const PhotoBody   body{1, 110, 2};
    // Without the avatar pack the figure stands without a model: one that wears its trousers.
    auto* const skeleton = new CHierarchyResource;
    booth.OwnFigure()->LoadModelOn(skeleton, 1);
    // The test gives up its own reference here and must not use the pointer again. The model is
    // reached through the figure from now on.
    skeleton->Release();
    ASSERT_NE(booth.OwnFigure()->mainModel, nullptr);
    // The trousers brought back by the coat are the figure's base part, so the model must have
    // some for the last check to see.
    booth.OwnFigure()->mainModel->basePartCode[3] = BOOTH_TROUSERS;
    ApplyPhotoTryOn(booth.OwnFigure(), look, body, 2, BOOTH_ONE_PIECE);
    EXPECT_EQ(look.codes[3], PHOTO_NO_ITEM);
    // The one-piece flag is indexed by gender: 1 for the man here, 0 for the woman whose notice
    // follows.
    EXPECT_EQ(look.onePiece[1], 1);
    ApplyPhotoTryOn(booth.OwnFigure(), look, body, 2, BOOTH_COAT_B);
    EXPECT_EQ(look.onePiece[1], 0) << "the coat ends the one-piece";
    EXPECT_EQ(look.codes[2], BOOTH_COAT_B);
    EXPECT_EQ(look.codes[3], BOOTH_TROUSERS)
        << "the trousers put back on the figure are in the photo too";

    // The other resident's try-ons come as notices; a slot off the table changes nothing.
    Deliver(IntsMsg(MSG_PHOTO_TRY_ON_SEEN, {2, BOOTH_ONE_PIECE}));
    EXPECT_EQ(booth.GetOtherLook().codes[2], BOOTH_ONE_PIECE);
    EXPECT_EQ(booth.GetOtherLook().onePiece[0], 1);
    Deliver(IntsMsg(MSG_PHOTO_TRY_ON_SEEN, {21, BOOTH_COAT}));  // a slot off the table
    EXPECT_EQ(booth.GetOtherLook().codes[2], BOOTH_ONE_PIECE);
}

TEST_F(PhotoBooth, TheOtherResidentsNoticesMoveTheOtherFigureAndNothingUnreasonableDoes) {
    CPhotoStickerDlg&         booth = Open(0);  // the other is the inviter, on the left
    Ctl2D::CCtlAvtShow* const other = booth.OtherFigure();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other, m_ui.FindControl(CPhotoStickerDlg::HOST));
    // The numbers are the place itself and not a distance to move, so x becomes -10 whatever it
    // was before.
    Deliver(MsgWriter(MSG_PHOTO_MOVE_SEEN).f32s({-10, -5, 2}).Get());
    EXPECT_EQ(other->GetRootOffset().x, -10);
    EXPECT_EQ(other->GetRootOffset().z, 2);
    // A bad vector is refused whole. Once stored, a NaN would stay through every later addition,
    // and the figure could not be moved back.
    Deliver(MsgWriter(MSG_PHOTO_MOVE_SEEN).f32s({std::nanf(""), 0, 0}).Get());
    EXPECT_EQ(other->GetRootOffset().x, -10);
    Deliver(MsgWriter(MSG_PHOTO_TURN_SEEN).f32s({0.25f, -0.5f, 1.1f}).Get());
    EXPECT_FLOAT_EQ(other->yaw, 0.25f);
    Deliver(
        MsgWriter(MSG_PHOTO_TURN_SEEN).f32s({std::numeric_limits<float>::infinity(), 0, 1}).Get());
    EXPECT_FLOAT_EQ(other->yaw, 0.25f);
    Deliver(IntsMsg(MSG_PHOTO_POSE_SEEN, {26}));  // the inviter is a woman: 27 poses
    EXPECT_EQ(booth.GetOtherPose(), 26);
    // 26 is the last of a woman's 27 poses, so 27 is the first one refused. The limit comes from
    // the other player's gender: with the man's 25, even 26 would be turned away.
    Deliver(IntsMsg(MSG_PHOTO_POSE_SEEN, {27}));
    EXPECT_EQ(booth.GetOtherPose(), 26);
    Deliver(MsgWriter(MSG_PHOTO_FLIP_SEEN).u8(1).Get());
    EXPECT_EQ(booth.GetOtherFlag(), 1);
    Deliver(CMsg(MSG_PHOTO_FLIP_SEEN));  // short
    EXPECT_EQ(booth.GetOtherFlag(), 1);

    // Own moves mirror while the figure is turned round.
    Ctl2D::CCtlAvtShow* const own = booth.OwnFigure();
    const float               x0  = own->GetRootOffset().x;
    // Left is x - 1 while the figure faces front. Turned round, the same button adds 1 and brings
    // it back to x0. Two moves and one turn make the three messages, so none of the notices above
    // was answered.
    Click("btn_avt_left");
    EXPECT_EQ(own->GetRootOffset().x, x0 - 1);
    Click("btn_avt_Reverse");
    Click("btn_avt_left");
    EXPECT_EQ(own->GetRootOffset().x, x0);
    EXPECT_EQ(m_sent.size(), 3u);
}

TEST_F(PhotoBooth, ThePhotoIsAskedForOnceConfirmedAndWaitsForAPasswordThatIsSet) {
    BuildCoats();
    Open(0);
    Click("btn_TakePhoto");
    EXPECT_EQ(BoxText(), "摆好POSE后，通知邀请者进行拍摄哦");
    // The hint is closed by hand so that the next BoxText reads the inviter's question and not
    // this box.
    m_ui.CloseMessageBox();
    EXPECT_TRUE(m_sent.empty());

    Open(1);
    Click("btn_TakePhoto");
    EXPECT_EQ(BoxText(), "拍摄照片并张贴至爱的小屋需要100M币 确定要拍摄吗？");
    m_ui.GetMessageBox()->Answer(NOTICE_CANCEL);
    EXPECT_TRUE(m_sent.empty());
    Click("btn_TakePhoto");
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_PHOTO_TAKE);

    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    // The photo above went out at once because no password was set. With one set, OK still counts
    // as the player's consent, but the request waits in the guard.
    guard.m_hasPassword      = 1;
    m_sent.clear();
    Click("btn_TakePhoto");
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    EXPECT_TRUE(m_sent.empty()) << "held for the password";
    EXPECT_EQ(guard.CountHeld(), 1u);
}

TEST_F(PhotoBooth, TheAnswersToThePhotoAndTheLeavingsFinishTheBooth) {
    BuildCoats();  // no waiting box in the way
    CHouseRoomData house;
    // The house is marked ready beforehand so that the success answer has something to reset. It
    // is not handed to the booth, which finds it by itself.
    house.m_ready = 1;
    Open(1);
    // A refusal leaves the booth open for another try. Success sends the house request straight
    // away but closes the booth only after its box is answered.
    Deliver(IntsMsg(MSG_PHOTO_TAKE_ACK, {1}));
    EXPECT_EQ(BoxText(), "您的余额不足，照片拍摄失败");
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    EXPECT_FALSE(m_dlg->IsClosed());
    Deliver(IntsMsg(MSG_PHOTO_TAKE_ACK, {0}));
    EXPECT_EQ(BoxText(), "照片拍摄成功,已经挂在爱的小屋相框中。");
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_HOUSE_INFO_REQUEST);
    EXPECT_EQ(house.m_ready, 0) << "the house asks again and draws the new photo";
    EXPECT_FALSE(m_dlg->IsClosed());
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    EXPECT_TRUE(m_dlg->IsClosed());

    // Both ids end the booth without a word. When the partner leaves, the player is told first and
    // the booth closes on OK; the exit button closes it at once and tells the server.
    for (const uint16_t id : {MSG_PHOTO_CLOSED, MSG_PHOTO_CLOSED_B}) {
        Open(0);
        Deliver(CMsg(id));
        EXPECT_TRUE(m_dlg->IsClosed()) << id;
        EXPECT_EQ(m_ui.GetMessageBox(), nullptr) << "closed without a box";
    }
    Open(0);
    Deliver(CMsg(MSG_PHOTO_PARTNER_LEFT));
    EXPECT_EQ(BoxText(), "对方已退出大头贴模式");
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    EXPECT_TRUE(m_dlg->IsClosed());

    Open(0);
    Click("btn_exit");
    EXPECT_TRUE(m_dlg->IsClosed());
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_PHOTO_LEAVE);
}

TEST_F(PhotoBooth, AnUnreadyCatalogueIsWaitedForAndABoothGoneBeforeItIsNeverCalled) {
    CPhotoStickerDlg& booth = Open(1);
    EXPECT_TRUE(booth.IsWaitingForCatalogue());
    EXPECT_EQ(BoxText(), "请稍候……");
    // The booth is already open and waiting when the lists are built. That must take the waiting
    // box away, fill the item list and mark the first category, with no further click.
    BuildCoats();
    EXPECT_FALSE(booth.IsWaitingForCatalogue());
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    ASSERT_NE(booth.GetItemList(), nullptr);
    EXPECT_EQ(booth.GetItemList()->size(), 3u);
    auto* const first = dynamic_cast<Ctl2D::CCtl3StateButton*>(m_ui.FindControl("btn_0"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsChecked());

    // A booth deleted while the catalogue still loads: the catalogue must not call it.
    CItemInfoMgr later;
    Open(0);
    EXPECT_TRUE(m_dlg->IsWaitingForCatalogue());
    // The booth is deleted while it still waits. Building the lists afterwards would call into
    // freed memory if the booth had not withdrawn its request.
    m_dlg.reset();
    later.OnMsg(CataloguePage({{1, BOOTH_COAT, "a", 1}}, 0).Get());
    later.OnMsg(SetPage(0, {}, 0).Get());
    EXPECT_TRUE(later.AreListsBuilt());
}

TEST_F(PhotoBooth, TheFrameShowsTheWindowOfItsIndexAlone) {
    // Index 0 stands for PhotoWin1 and index 2 for PhotoWin3. The frame ends with each turn of the
    // loop, so the names are free again for the next one.
    for (const auto& [index, shown] : {std::pair{0, "PhotoWin1"}, std::pair{2, "PhotoWin3"}}) {
        auto frame = std::make_unique<CPhotoFrameDlg>(index);
        for (int i = 0; i < 8 && !frame->IsCreated(); ++i) {
            frame->Run();
            Frame(50);
        }
        for (const char* name : {"PhotoWin1", "PhotoWin2", "PhotoWin3"}) {
            EXPECT_EQ(m_ui.FindControl(name)->IsShownFlag(), std::string(name) == shown)
                << index << " " << name;
        }
    }
}

TEST_F(PhotoBooth, TheExpressionPickerAddsItsKeywordsToTheChatLine) {
    CChatSysMgr chat;
    BuildCoats();
    Open(1);
    Settle();
    auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(m_ui.FindControl("edtbox_Text"));
    ASSERT_NE(edit, nullptr);
    const auto typed = [edit] { return GbkToUtf8(edit->GetTextEngine()->GetText()); };

    ClickControl(m_ui.FindControl("expression1"));
    auto* const picker = dynamic_cast<Ctl2D::CCtlWindow*>(m_ui.FindControl("expression"));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->IsShownFlag());
    auto* const opener      = dynamic_cast<Ctl2D::CCtlWindow*>(m_ui.FindControl("expression1"));
    float       pickerAt[2] = {0, 0}, openerAt[2] = {0, 0};
    picker->GetScreenPos(pickerAt);
    opener->GetScreenPos(openerAt);
    // Top edge plus height gives the bottom edge of the picker, which has to meet the top edge of
    // the button that opens it.
    EXPECT_EQ(pickerAt[1] + static_cast<float>(picker->GetHeight()), openerAt[1])
        << "it stands on the button";
    ClickControl(m_ui.FindControl("BtExpSel_0"));
    EXPECT_EQ(typed(), "/开始");

    // The second page, and the same panel each time.
    const CExpressionPanel* const panel = m_dlg->GetExpressionPanel();
    ClickControl(m_ui.FindControl("expression1"));
    Settle();
    ClickControl(m_ui.FindControl("nextexp"));
    EXPECT_TRUE(m_ui.FindControl("expression")->IsShownFlag()) << "a page turn keeps it open";
    EXPECT_EQ(m_dlg->GetExpressionPanel(), panel);
    // The first button means another expression on the second page. Its keyword is added behind
    // the first one, so the text already typed is kept.
    ClickControl(m_ui.FindControl("BtExpSel_0"));
    EXPECT_EQ(typed(), "/开始/倒计时");
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{}) << "a pick is typed, not sent";

    // The booth takes its picker with it.
    m_dlg.reset();
    EXPECT_EQ(m_ui.FindControl("expression"), nullptr);
}

}  // namespace
