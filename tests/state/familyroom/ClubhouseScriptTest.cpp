// The clubhouse against the test server's script, over the real sealed connection: the opening
// requests, the clock, the decoration saved after a refusal, and each dialog's flow with its
// refusal (board, check-in, bank, badges, announcement), then the way out.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "dialog/family/AfficheAmendDlg.h"
#include "dialog/family/BadgeExchangeDlg.h"
#include "dialog/family/CheckInDlg.h"
#include "dialog/family/FamilyFortuneDlg.h"
#include "dialog/family/MessageBoardDlg.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"
#include "state/familyroom/StateFamilyRoom.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr uint32_t CLUBHOUSE_SCRIPT_WAIT_MS = 20000;

class ClubhouseScript : public CStateScreenFixture {
protected:
    ClubhouseScript() {
        for (const char* layout :
             {"FamilyRoom/FamilyRoom.xml", "StateCommunityHall/PopMenu.xml",
              "MessageBoardDlg/MessageBoardDlg.xml", "CheckInDlg/CheckInDlg.xml",
              "FamilyFortuneDlg/FamilyFortuneDlg.xml", "BadgeExchange/BadgeExchange.xml",
              "AfficheAmend/AfficheAmend.xml"}) {
            Install(layout);
        }
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            msg.Clear();
            m_family.OnMessage(msg);
            if (m_room != nullptr) {
                msg.Clear();
                m_room->OnMessage(msg);
            }
        });
        CPlayerInfo local;
        SetText(local.nickname, "player");
        SetText(local.familyName, Gbk("星光家族"));
        local.familyId   = 101;
        local.familyRole = 255;
        local.hasFamily  = 1;
        local.mMoney     = 300;
        m_players.AddPlayer(local, true, true);
        m_family.m_visitedFamilyId   = 101;
        m_family.m_visitedFamilyName = Gbk("星光家族");
        for (size_t section = 0; section < FAMILY_SHOP_SECTIONS; ++section) {
            m_family.m_shop[section].resize(4);
        }
    }
    ~ClubhouseScript() override {
        m_instance.GetNetHandler()->Close();
        m_room.reset();
        m_server.reset();
    }
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, CLUBHOUSE_SCRIPT_WAIT_MS, done, [&] {
            Frame(20);
            if (m_room != nullptr) {
                m_room->MainStep();
            }
        });
    }
    template <typename T>
    T* Dialog(FamilyRoomDialog slot) {
        return dynamic_cast<T*>(m_room->GetDialog(slot));
    }
    void CloseDialog(FamilyRoomDialog slot) {
        m_room->GetDialog(slot)->MarkClosed();
        m_room->MainStep();
    }

    CPlayerInfoMgr                    m_players;
    CFamilyMgr                        m_family;
    std::unique_ptr<CStateFamilyRoom> m_room;
    std::unique_ptr<CTestServer>      m_server;
};

TEST_F(ClubhouseScript, EveryFurnitureFlowAndItsRefusal) {
    m_server = StartScriptServer(m_dir, "clubhouse.lua");
    ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
    m_room = std::make_unique<CStateFamilyRoom>();
    m_room->Load2DInterface();
    m_room->Initialize();
    ASSERT_TRUE(RunUntil([&] {
        return m_family.m_roomPlayers.size() == 3 && m_family.m_roomPlayersMore == 0 &&
               m_room->GetStyle(FURNITURE_CLOCK) == 2 &&
               m_family.m_current.announcement == Gbk("今晚八点舞会");
    })) << m_server->GetOutput();

    m_room->OnClockClick();
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "现在是晚上八点"; })) << m_server->GetOutput();

    // The decoration: the first save is refused, the second taken; each asks for the styles.
    for (const char* answer : {"对不起，您没有权限！", "会所布置成功"}) {
        m_room->OnRoomDisposalClick();
        m_room->OnDecorationTypeClick(FURNITURE_CLOCK);
        m_room->OnDecorationItemClick(1);
        m_room->OnSaveDisposalClick();
        ASSERT_TRUE(RunUntil([&] { return BoxText() == answer; })) << m_server->GetOutput();
    }
    ASSERT_TRUE(RunUntil([&] { return m_room->GetStyle(FURNITURE_CLOCK) == 1; }))
        << m_server->GetOutput();

    m_room->OnBoardClick();
    ASSERT_TRUE(RunUntil([&] {
        auto* const board = Dialog<CMessageBoardDlg>(FamilyRoomDialog::MessageBoard);
        return board != nullptr && board->GetShown().size() == 4;
    })) << m_server->GetOutput();
    auto* const board = Dialog<CMessageBoardDlg>(FamilyRoomDialog::MessageBoard);
    EXPECT_EQ(board->GetShown()[0].id, 1) << "pinned";
    for (const char* answer : {"家族留言条数已经达到你的家族留言板所能装载留言最大条数", ""}) {
        board->OnWrite();
        Type("Edit_FMBdIssue_Title", "hello");
        Type("Edit_FMBdIssue_Content", "world");
        board->OnPost();
        if (*answer != '\0') {
            ASSERT_TRUE(RunUntil([&] { return BoxText() == answer; })) << m_server->GetOutput();
        }
    }
    ASSERT_TRUE(RunUntil([&] { return BoxText().empty(); })) << m_server->GetOutput();
    CloseDialog(FamilyRoomDialog::MessageBoard);

    m_room->OnCheckInClick();
    ASSERT_TRUE(RunUntil([&] {
        auto* const checkIn = Dialog<CCheckInDlg>(FamilyRoomDialog::CheckIn);
        return checkIn != nullptr && checkIn->GetAll().size() == 2;
    })) << m_server->GetOutput();
    auto* const checkIn = Dialog<CCheckInDlg>(FamilyRoomDialog::CheckIn);
    EXPECT_EQ(checkIn->GetSigned().size(), 1u);
    checkIn->OnSignInClick();
    ASSERT_TRUE(RunUntil([&] { return checkIn->GetSigned().size() == 2; }))
        << m_server->GetOutput();
    CloseDialog(FamilyRoomDialog::CheckIn);

    m_room->OnFortuneClick();
    ASSERT_TRUE(RunUntil([&] {
        auto* const bank = Dialog<CFamilyFortuneDlg>(FamilyRoomDialog::Fortune);
        return bank != nullptr && bank->GetDonations().size() == 6 &&
               bank->GetPurchases().size() == 1;
    })) << m_server->GetOutput();
    auto* const bank = Dialog<CFamilyFortuneDlg>(FamilyRoomDialog::Fortune);
    for (const char* amount : {"99999", "50"}) {
        bank->OnDonateClick();
        Type("Edit_HowMuch2ComeDown", amount);
        bank->OnConfirmDonateClick();
        if (std::string(amount) == "99999") {
            ASSERT_TRUE(RunUntil([&] { return BoxText() == "对不起，你拥有的M币不够"; }))
                << m_server->GetOutput();
        }
    }
    ASSERT_TRUE(RunUntil([&] { return bank->GetDonations().size() == 7; }))
        << m_server->GetOutput();
    EXPECT_EQ(m_players.GetLocalPlayer()->mMoney, 250);
    CloseDialog(FamilyRoomDialog::Fortune);
    auto* const money = m_ui.FindControlAs<Ctl2D::CCtlLabel>("ShapeMMoney");
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->GetText(), "250");

    m_room->OnBadgeExchangeClick();
    ASSERT_TRUE(RunUntil([&] {
        auto* const badges = Dialog<CBadgeExchangeDlg>(FamilyRoomDialog::BadgeExchange);
        return badges != nullptr && badges->GetHeld().size() == 1;
    })) << m_server->GetOutput();
    auto* const badges = Dialog<CBadgeExchangeDlg>(FamilyRoomDialog::BadgeExchange);
    badges->OnCellClick(3);
    badges->OnExchangeClick();
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "个数不足"; })) << m_server->GetOutput();
    CloseDialog(FamilyRoomDialog::BadgeExchange);

    m_room->OnAfficheAmendClick();
    ASSERT_TRUE(RunUntil([&] {
        const CDialogBase* const edit = m_room->GetDialog(FamilyRoomDialog::AfficheAmend);
        return edit != nullptr && edit->IsCreated();
    })) << m_server->GetOutput();
    Type("amendaffiche", "new");
    Dialog<CAfficheAmendDlg>(FamilyRoomDialog::AfficheAmend)->OnSaveClick();
    ASSERT_TRUE(RunUntil([&] { return m_family.m_current.announcement == "new"; }))
        << m_server->GetOutput();

    m_room->OnEscape();
    m_instance.GetNetHandler()->Close();
    EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
        << m_server->GetOutput();
    EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
}

}  // namespace
