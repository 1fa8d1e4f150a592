// The web state's life: its picture folders, the screen by page kind, the frame step that runs
// the dialogs, makes the page control once and returns when the fade-out has finished, and the
// ways out by close, next and back.

#include "state/web/StateWeb.h"

#include <functional>
#include <string>
#include <utility>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlWebBrowse.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/MusicTitle.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/rank/RankRewardDlg.h"
#include "gamedata/GameConfig.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/SettingsStore.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "state/IState.h"
#include "state/web/StateWeb_local.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

using namespace web;

namespace {

// Per page kind: the frame's name and what the screen shows at entry.
struct WebPageRow {
    const char* frame;
    bool        close, next, normalWeb, matchWeb, rankWin;
    bool        withQuery;
};
constexpr WebPageRow WEB_PAGE_ROWS[WEB_PAGE_KINDS] = {
    {"WebPos", true, false, true, false, false, false},        // 0 registration
    {"WebPos", false, true, true, false, false, false},        // 1 stars
    {"WebPos", true, false, true, false, false, false},        // 2 dance mat
    {"WebPos", true, false, true, false, false, false},        // 3 dance-mat activity
    {"RankWebPos", false, false, false, false, true, false},   // 4 rankings
    {"WebPos", true, false, true, false, false, false},        // 5 guide
    {"WebPos", true, false, true, false, false, true},         // 6 SMS information
    {"WebPos", true, false, true, false, false, true},         // 7 mobile registration
    {"WebPos", true, false, true, false, false, true},         // 8 MMS
    {"WebPos", true, false, true, false, false, false},        // 9 top-up
    {"MatchWebPos", false, false, false, true, false, false},  // 10 match ranking
    {"RankWebPos", false, false, false, false, true, true},    // 11 rankings with the blog
    {"WebPos", true, false, true, false, false, false},        // 12 merchandise
};
// A kind above the table: the normal frame and close, no page.
constexpr WebPageRow WEB_PAGE_NONE = {"WebPos", true, false, true, false, false, false};

const WebPageRow& WebPageRowOf(int32_t kind) {
    return kind >= 0 && kind < WEB_PAGE_KINDS ? WEB_PAGE_ROWS[kind] : WEB_PAGE_NONE;
}

bool WebIsMatchPlay(int32_t id) {
    return id == 11 || id == 12;
}

uint32_t WebNow() {
    return ClockNowMs();
}

void WebClick(const std::string& name, std::function<void(Ctl2D::CCtlEventSink*)> handler) {
    if (Ctl2D::CCtlEventSink* const control = hall::Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [handler = std::move(handler)](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                handler(sender);
            }));
    }
}

// A dialog's turn of the frame: run it and let it go once it has finished.
void RunWebDialog(std::unique_ptr<CDialogBase>& dialog) {
    if (dialog == nullptr) {
        return;
    }
    dialog->Run();
    if (dialog != nullptr && dialog->IsClosed()) {
        dialog.reset();
    }
}

}  // namespace

std::string WebPageSettingKey(int32_t kind) {
    return "web_page_" + std::to_string(kind);
}

std::string BuildWebPageAddress(int32_t kind, const std::string& base, uint32_t area,
                                const std::string& query) {
    if (kind < 0 || kind >= WEB_PAGE_KINDS || base.empty()) {
        return {};
    }
    std::string address = base;
    if (kind == WEB_PAGE_REGISTER) {
        address += "areaid=" + std::to_string(area);
    } else if (WebPageRowOf(kind).withQuery) {
        address += query;
    }
    if (address.size() > WEB_ADDRESS_MAX) {
        MRV_LOG_WARNING("web page %d: the address has %zu bytes, more than %zu; not opened", kind,
                        address.size(), WEB_ADDRESS_MAX);
        return {};
    }
    return address;
}

CStateWeb::CStateWeb() : m_alive(std::make_shared<CStateWeb* const>(this)) {}

CStateWeb::~CStateWeb() {
    m_browser = nullptr;  // the screen owns it
    m_alive.reset();
    if (UI() != nullptr) {
        UI()->OpenMessageBox(0, 1, 0, 0);
    }
}

void CStateWeb::LoadPics() {
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->LoadPics(web::PICTURES);
        g_pUIPicMgr->LoadPics(web::CALL_PICTURES);
    }
}

void CStateWeb::Exit() {
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->UnloadPics(web::PICTURES);
        g_pUIPicMgr->UnloadPics(web::CALL_PICTURES);
    }
    m_eventInquiry.reset();
}

void CStateWeb::Initialize() {
    m_leaveFlag = 0;
    m_pageKind  = g_pGameConfig != nullptr ? g_pGameConfig->m_webPageKind : 0;
    // The server selection's stage stays for its return: out of the tree before it is cleared.
    if (m_pageKind == WEB_PAGE_BLOG_RANKS && IState::States() != nullptr &&
        IState::States()->GetHallScene() != nullptr && g_pSceneMgr != nullptr) {
        if (CSceneNode* const model = IState::States()->GetHallScene()->GetSceneModel();
            model != nullptr && model->GetParent() == g_pSceneMgr->GetRoot()) {
            g_pSceneMgr->GetRoot()->RemoveChild(model);
        }
    }
    if (g_pSceneMgr != nullptr) {
        g_pSceneMgr->ClearScene();
    }
    if (UI() != nullptr) {
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadScreen(web::LAYOUT);
        ResetCurrentPack();
    }
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_tutorialLesson = 255;
    }
    BindScreen();
    BindMenuBar();
    m_returnState = IState::States() != nullptr ? IState::States()->GetPreviousId() : 0;
    // A match's play is over once it leads here: it is never gone back to, even by a way out
    // taken while the page still fades in.
    m_afterMatch = WebIsMatchPlay(m_returnState);
    if (m_afterMatch) {
        m_returnState = STATE_LOBBY_SEL;
    }
    if (UI() != nullptr) {
        if (UI()->IsFading()) {
            UI()->FadeIn(FADE_MS);
        }
        UI()->CloseMessageBox();
    }
}

void CStateWeb::BindScreen() {
    const WebPageRow& row = WebPageRowOf(m_pageKind);
    hall::Show("close", row.close);
    hall::Show("next", row.next);
    hall::Show("NormalWeb", row.normalWeb);
    hall::Show("MatchWeb", row.matchWeb);
    WebClick("close", [this](Ctl2D::CCtlEventSink* sender) { OnCloseClick(sender); });
    WebClick("next", [this](Ctl2D::CCtlEventSink* sender) { OnCloseClick(sender); });
    WebClick("enter", [this](Ctl2D::CCtlEventSink*) { OnEnterClick(); });
    WebClick("back", [this](Ctl2D::CCtlEventSink*) { OnBackClick(); });
    WebClick("GetReward", [this](Ctl2D::CCtlEventSink*) { OnGetRewardClick(); });
    m_frame = hall::Find(row.frame);
    BindRankings();
    LoadRankPictures();

    if (IsRankingKind(m_pageKind)) {
        if (auto* const music = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("MusicName"))) {
            music->SetLayoutMode(5);
            music->SetTextColour(0xFF335400);
        }
        // The strip names the track that plays as the screen opens.
        if (g_pSysMusic != nullptr) {
            g_pSysMusic->SetNowPlaying(g_pSysMusic->GetCurrentKind(), WebNow());
        }
    }
    hall::Show("RankWin", row.rankWin);
    hall::Show("NormalWin", !row.rankWin);
}

// --- the frame step ---------------------------------------------------------------------------

void CStateWeb::RunDialogs() {
    RunWebDialog(m_rankReward);
    RunWebDialog(m_playerInfo);
    RunWebDialog(m_mail);
    if (IsRankingKind(m_pageKind)) {
        UpdateMusicTitle(m_musicShown, WebNow());
    }
    RunWebDialog(m_eventInquiry);
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGMIfIdle(0);
    }
    RunWebDialog(m_awardExchange);
}

void CStateWeb::MainStep() {
    RunDialogs();
    const bool fading = UI() != nullptr && UI()->IsFading();
    if (!m_browserMade && !fading) {
        MakeBrowser();
    }
    if (m_leaveFlag != 0 && fading && UI()->IsFadeDone()) {
        if (m_pageKind == WEB_PAGE_BLOG_RANKS) {
            m_nextState = STATE_COMMUNITY_HALL;
        }
        const int32_t target = m_nextState != -1 ? m_nextState : m_returnState;
        m_leaveFlag          = 0;  // asked once
        if (IState::States() != nullptr) {
            IState::States()->RequestBackground(target);
            IState::States()->RequestState(target);
        }
    }
    // The page follows its frame, except while a box covers the screen.
    if (m_frame != nullptr && m_browser != nullptr && UI() != nullptr &&
        UI()->GetMessageBox() == nullptr) {
        m_browser->Show(m_frame->IsShownFlag());
    }
}

void CStateWeb::MakeBrowser() {
    m_browserMade = true;
    std::string base;
    if (m_pageKind >= 0 && m_pageKind < WEB_PAGE_KINDS) {
        CSettingsStore settings;
        settings.Load();
        base = settings.GetOr(WebPageSettingKey(m_pageKind), "");
    }
    const uint32_t area  = g_pGameConfig != nullptr ? g_pGameConfig->GetAreaNumber() : 0;
    std::string    query = g_pGameConfig != nullptr ? g_pGameConfig->m_webPageArgument : "";
    m_pageAddress        = BuildWebPageAddress(m_pageKind, base, area, query);
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_webPageArgument.clear();  // one page uses it
    }
    m_noBrowser = m_pageKind == WEB_PAGE_RANKINGS ? 1 : 0;
    if (m_frame != nullptr && m_noBrowser == 0) {
        if (m_pageAddress.empty()) {
            // A missing page must not end the client, nor leave a player before a blank frame;
            // the frame says so in a player's words, and the log names the setting.
            const std::string key = WebPageSettingKey(m_pageKind);
            MRV_LOG_WARNING("web page %d has no address (setting %s)", m_pageKind, key.c_str());
            if (auto* const frame = dynamic_cast<Ctl2D::CCtlWindow*>(m_frame)) {
                ShowPageNotice(*frame, Gbk(base.empty() ? "此页面暂未开放" : "此页面暂时无法打开"));
            }
        } else if (auto* const frame = dynamic_cast<Ctl2D::CCtlWindow*>(m_frame)) {
            auto* const page = new Ctl2D::CCtlWebBrowse();  // the frame owns it
            DevRect     rect{0, 0, frame->GetWidth(), frame->GetHeight()};
            if (page->Create(nullptr, &rect, frame) && page->Open(m_pageAddress, nullptr, frame)) {
                m_browser = page;
            } else {
                MRV_LOG_WARNING("web page %d: the page control cannot be made", m_pageKind);
                if (page->GetParent() == nullptr) {
                    delete page;
                }
            }
        }
    }
    if (m_afterMatch) {
        if (m_frame != nullptr) {
            hall::Box(1, "本轮大赛已经结束,相关大赛信息请关注官方公告");
            HideBrowserUntilBoxCloses();
        }
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->SetMusicStopped(false);
            g_pSoundMgr->SetChangeTrack(true);
        }
    }
}

void CStateWeb::ShowPageNotice(Ctl2D::CCtlWindow& frame, const std::string& text) {
    auto* const   notice = new Ctl2D::CCtlLabel();  // the frame owns it
    const DevRect rect{0, 0, frame.GetWidth(), frame.GetHeight()};
    notice->Create(nullptr, &rect, &frame);
    notice->SetSingleLine(false);
    notice->SetFontHeight(14);
    notice->SetTextColour(0xFF404040u);
    notice->SetText(text);
    m_pageNotice = notice;
    // Nothing to click open.
    hall::Show("NormalHint", false);
    hall::Show("MatchHint", false);
}

void CStateWeb::HideBrowserUntilBoxCloses() {
    hall::Show(m_browser, false);
    ListenToMessageBox(m_alive, [](CStateWeb& web, int32_t) { web.ShowBrowserFrame(); });
}

void CStateWeb::ShowBrowserFrame() {
    hall::Show(m_frame, true);
    hall::Show(m_browser, true);
}
