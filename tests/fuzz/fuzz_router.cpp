// Any message through the central router (the family manager among its readers), with the client in
// a state that takes the partner challenge and the server notices (banner, strip, bulletin, calls)
// drawn after it, and any text as the recommendation service's answer. The family centre's and
// the family shop's readers then take it too, their screens not built, and a family clubhouse
// with its five furniture dialogs open.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BackgroundMgr.h"
#include "FuzzReadingState.h"
#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "dialog/family/AfficheAmendDlg.h"
#include "dialog/family/BadgeExchangeDlg.h"
#include "dialog/family/CheckInDlg.h"
#include "dialog/family/FamilyFortuneDlg.h"
#include "dialog/family/MessageBoardDlg.h"
#include "dialog/notice/BroadcastBanner.h"
#include "dialog/notice/CallPopupMgr.h"
#include "dialog/notice/NoticeBoard.h"
#include "dialog/notice/NoticePainter.h"
#include "dialog/notice/NoticeStrip.h"
#include "gamedata/family/BabyMgr.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/RecommendClient.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "state/IState.h"
#include "state/familycenter/StateFamilyCenter.h"
#include "state/familyroom/StateFamilyRoom.h"
#include "state/familyshop/StateFamilyShop.h"

namespace fuzz_router {

namespace {

// Measures every byte 7 pixels wide and draws nothing.
class CCountingPainter final : public INoticePainter {
public:
    uint32_t GetFont(const char*, int32_t, int32_t) override { return 1; }
    int32_t  MeasureText(uint32_t, std::string_view text) override {
        return static_cast<int32_t>(text.size()) * 7;
    }
    void DrawText(uint32_t, std::string_view text, const DevRect&, uint32_t, uint32_t, uint32_t,
                  int32_t) override {
        drawnBytes += text.size();
    }
    void DrawQuad(float, float, float, float, uint32_t, uint32_t, float, float, float,
                  float) override {}
    void GetTextureSize(uint32_t, uint32_t* width, uint32_t* height) override {
        *width  = 0;
        *height = 0;
    }
    size_t drawnBytes = 0;
};

// What takes a state's loading frames to build, built once: the router and its web state.
struct CRouter {
    CRouter() {
        SetNoticePainter(&painter);
        for (const int32_t id : {STATE_LOGIN, STATE_WEB}) {
            mgr.SetStateFactory(id, [] { return std::make_unique<CFuzzReadingState>(); });
        }
        // The web pages open from the login screen without a connection.
        mgr.RequestState(STATE_LOGIN);
        mgr.Update();
        mgr.RequestState(STATE_WEB);
        for (int frame = 0; frame < 100000 && mgr.GetState()->GetStep() != StateStep::Running;
             ++frame) {
            mgr.Update();
        }
    }

    CCountingPainter painter;
    CMrvUIMgr        ui;
    CStateMgr        mgr;
};

// Everything a message writes, made afresh for every input: what one leaves is freed before
// the next, so that the leak check sees each input alone. The local player heads a family.
struct CWorld {
    CWorld() {
        CPlayerInfo local;
        local.familyId   = 101;
        local.familyRole = 255;
        local.hasFamily  = 1;
        players.AddPlayer(local, true, true);
    }

    CRoomData          room;
    CFamilyMgr         family;
    CBabyMgr           babies;  // 11501 and 11513
    CStateFamilyCenter centre;
    CStateFamilyShop   shop;
    CBroadcastBanner   banner;
    CNoticeStrip       strip;
    CNoticeBoard       board;
    CCallPopupMgr      calls;
    CPlayerInfoMgr     players;
};

// A clubhouse of the local player's own family, without its screen, with every furniture dialog
// in its slot (not yet built, so each reads what it is handed).
std::unique_ptr<CStateFamilyRoom> OpenClubhouse() {
    auto room = std::make_unique<CStateFamilyRoom>();
    room->OpenDialog(FamilyRoomDialog::MessageBoard, std::make_unique<CMessageBoardDlg>());
    room->OpenDialog(FamilyRoomDialog::CheckIn, std::make_unique<CCheckInDlg>());
    room->OpenDialog(FamilyRoomDialog::Fortune, std::make_unique<CFamilyFortuneDlg>());
    room->OpenDialog(FamilyRoomDialog::AfficheAmend, std::make_unique<CAfficheAmendDlg>());
    room->OpenDialog(FamilyRoomDialog::BadgeExchange, std::make_unique<CBadgeExchangeDlg>());
    return room;
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    static CRouter router;
    CWorld         world;
    const uint16_t id = static_cast<uint16_t>(data[0] | data[1] << 8);
    CMsg           msg(id);
    msg.WriteData(data + 2, std::min<size_t>(size - 2, MSG_MAX_BODY));
    router.mgr.DispatchMessage(msg);
    msg.Clear();
    world.centre.OnMessage(msg);
    msg.Clear();
    world.shop.OnMessage(msg);
    world.family.m_visitedFamilyId = 101;
    world.family.m_shop[1].resize(4);  // the boards the styles may name
    const std::unique_ptr<CStateFamilyRoom> room = OpenClubhouse();
    msg.Clear();
    world.family.OnMessage(msg);
    msg.Clear();
    room->OnMessage(msg);
    world.strip.Draw();
    world.board.Draw();
    world.board.HitTestLink(400, 40);
    world.banner.Draw();
    world.calls.Update();

    std::vector<int32_t> items;
    ParseRecommendation(std::string(reinterpret_cast<const char*>(data), size), items);
    return 0;
}

}  // namespace fuzz_router
