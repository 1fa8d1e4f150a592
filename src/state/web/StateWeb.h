#pragma once

// The web and ranking state (17). Another screen writes a page kind into the settings and asks
// for this state; it shows that page's frame, or for the two ranking kinds the ranking screen
// with its menu bar, and goes back to the screen that opened it (or where a button or a reply
// sends it). No page is drawn inside the client: the frame holds a web page control whose page
// opens in the player's browser on a click. The page addresses are the player's settings.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "2DControl/CtlWebBrowse.h"
#include "gamedata/player/RankRecords.h"
#include "state/IState.h"
#include "state/SocialRequestSet.h"
#include "system/TextureMgr.h"

class CDialogBase;
class CMsg;
namespace Ctl2D {
class CCtlEventSink;
class CCtlLabel;
class CCtlReportList;
class CCtlWindow;
}  // namespace Ctl2D

constexpr int32_t WEB_PAGE_KINDS       = 13;
constexpr int32_t WEB_PAGE_REGISTER    = 0;
constexpr int32_t WEB_PAGE_RANKINGS    = 4;
constexpr int32_t WEB_PAGE_MATCH       = 10;
constexpr int32_t WEB_PAGE_BLOG_RANKS  = 11;
constexpr int32_t WEB_PAGE_MERCHANDISE = 12;
constexpr size_t  WEB_ADDRESS_MAX      = Ctl2D::CCtlWebBrowse::MAX_ADDRESS;

// The settings key of a page kind's address ("web_page_4").
std::string WebPageSettingKey(int32_t kind);
// The address of a page kind from its configured base: kind 0 appends the area after
// "areaid=", kinds 6, 7, 8 and 11 the query text. Empty for a kind without a page, an empty
// base, or an address longer than WEB_ADDRESS_MAX (refused, not cut; logged).
std::string BuildWebPageAddress(int32_t kind, const std::string& base, uint32_t area,
                                const std::string& query);

// 1005 as the match page reads it: a result, then a refusal code (result 1) or a stage byte.
struct WebChannelEntry {
    int32_t result = 0;
    int32_t code   = 0;
    uint8_t stage  = 0;
};
std::optional<WebChannelEntry> ReadWebChannelEntry(CMsg& msg);
std::optional<int32_t>         ReadWebRankTotal(CMsg& msg);  // 55021
// The match stage a stage byte stands for: its last digit, 0 above 3.
uint8_t WebMatchStage(uint8_t stageByte);

// The dialogs the ranking lists open from their rows.
enum class WebRowDialog { PlayerInfo, Mail };

class CStateWeb : public IState, public ISocialCarrier {
public:
    CStateWeb();
    ~CStateWeb() override;

    void LoadPics() override;
    void Load2DInterface() override {}
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override {}
    void RenderOverUI() override {}

    // --- leaving (close, next, back) and the match channel -------------------------------------
    void OnCloseClick(const Ctl2D::CCtlEventSink* clicked);
    void OnBackClick();
    void OnEnterClick();
    void OnGetRewardClick();
    void ShowBrowserFrame();

    // --- the ranking screen's menu bar -----------------------------------------------------------
    void OnRankHouseClick();    // Apply_Pop_Menu
    void OnRankWeddingClick();  // Formal_Pop_Menu
    void OnRankRankClick();     // the event inquiry
    void OnFormalMenuItem(Ctl2D::CCtlEventSink* sender);
    void OnApplyMenuItem(Ctl2D::CCtlEventSink* sender);
    void GoFamilyCentre();
    void GoMyHouse();
    void GoHallPlace26();
    void GoHallPlace29();
    void GoHallPlace30();
    void GoHallExit();
    void OpenAwardExchange();

    // --- the rankings: tabs and paging, replies and lists, own places, the row menu ------------
    void OnRankTab(RankKind kind);  // the nine tab check boxes
    void OnRankNum(const Ctl2D::CCtlEventSink* clicked);
    void OnFirstPage();
    void OnLeftPage();
    void OnRightPage();
    void OnLastPage();
    void OnMyRankAck(CMsg& msg);
    void OpenRankPopMenu(Ctl2D::CCtlEventSink* list, int32_t row);
    void OnRankPopPlayerInfo();
    void OnRankPopAddFriend();
    void OnRankPopSendMail();

    // The ranking lists hand their rows' dialogs in here; an old one goes first.
    void OpenRowDialog(WebRowDialog which, std::unique_ptr<CDialogBase> dialog);

    // ISocialCarrier: the shared-house invitations.
    SocialCarrierKind GetSocialKind() const override { return SocialCarrierKind::Web; }
    void              LeaveForSocial(const SocialLeave& way) override;
    void              OpenSocialDialog(SocialDialog which) override;
    void              EnterSharedHouse() override;

    // What tests and the walk read.
    int32_t                  GetPageKind() const { return m_pageKind; }
    int32_t                  GetReturnState() const { return m_returnState; }
    int32_t                  GetNextState() const { return m_nextState; }
    bool                     IsLeaving() const { return m_leaveFlag != 0; }
    const std::string&       GetPageAddress() const { return m_pageAddress; }
    Ctl2D::CCtlWebBrowse*    GetBrowser() const { return m_browser; }
    Ctl2D::CCtlEventSink*    GetBrowserFrame() const { return m_frame; }
    Ctl2D::CCtlLabel*        GetPageNotice() const { return m_pageNotice; }  // no address
    int32_t                  GetRankTotal() const { return m_rankTotal; }
    CDialogBase*             GetRankReward() const { return m_rankReward.get(); }
    CDialogBase*             GetEventInquiry() const { return m_eventInquiry.get(); }
    CDialogBase*             GetAwardExchange() const { return m_awardExchange.get(); }
    const CSocialRequestSet& GetSocial() const { return m_social; }
    const CRankPaging&       GetPaging() const { return m_paging; }
    const CRankPageCache&    GetRankCache(RankKind kind) const {
           return m_rankCaches[static_cast<size_t>(kind)];
    }
    CDialogBase* GetPlayerInfo() const { return m_playerInfo.get(); }
    CDialogBase* GetMail() const { return m_mail.get(); }

private:
    void BindScreen();
    void BindMenuBar();
    void StartLeave();
    void SetDestination(int32_t hallCode, int32_t next, bool redirect);
    void LeaveToward(int32_t hallCode, int32_t next, bool redirect);
    void MakeBrowser();
    void HideBrowserUntilBoxCloses();
    void ShowPageNotice(Ctl2D::CCtlWindow& frame, const std::string& text);  // GBK
    void RunDialogs();
    void PassToDialogs(CMsg& msg);

    // The rankings.
    void                   BindRankings();
    void                   LoadRankPictures();
    void                   UncheckRankTabs();
    void                   HideRankWindows();
    void                   HideRankLists();
    void                   HideMyRankLists();
    void                   ResetRankNumButtons();
    void                   PaintRankNumButtons();
    void                   ShowOrRequestPage();
    bool                   IsRankPageMissing(RankKind kind, int32_t page) const;
    void                   RequestRankPage(RankKind kind, int32_t page);
    void                   RequestOwnPlace(RankKind kind);
    void                   ShowRankPage(RankKind kind);  // the shown page from the cache
    void                   OnRankPageAck(RankKind kind, CMsg& msg);
    void                   FillRankRow(Ctl2D::CCtlReportList& list, int32_t row, RankKind kind,
                                       const RankRecord& record);
    void                   BlankRankRow(Ctl2D::CCtlReportList& list, int32_t row, RankKind kind);
    void                   SetRankPicture(Ctl2D::CCtlReportList& list, int32_t row, int32_t column,
                                          const TexFrame& picture);
    std::string            RankPopName() const;
    Ctl2D::CCtlReportList* RankList(RankKind kind) const;
    Ctl2D::CCtlReportList* MyRankList(RankKind kind) const;

    void OnChannelEnterAck(CMsg& msg);
    void OnRankTotalAck(CMsg& msg);
    void OnAddFriendAck(CMsg& msg);

    int32_t                           m_pageKind    = 0;
    int32_t                           m_returnState = 0;
    int32_t                           m_nextState   = -1;
    int32_t                           m_rankTotal   = 0;
    int32_t                           m_musicShown  = -1;
    uint8_t                           m_noBrowser   = 0;
    uint8_t                           m_leaveFlag   = 0;
    uint8_t                           m_entering    = 0;  // 1004 sent, 1005 not yet back
    bool                              m_afterMatch  = false;  // came from a match's play
    bool                              m_browserMade = false;
    std::string                       m_pageAddress;
    Ctl2D::CCtlEventSink*             m_frame   = nullptr;
    Ctl2D::CCtlWebBrowse*             m_browser = nullptr;  // the frame owns it
    Ctl2D::CCtlLabel*                 m_pageNotice = nullptr;  // the frame owns it
    std::unique_ptr<CDialogBase>      m_rankReward;
    std::unique_ptr<CDialogBase>      m_playerInfo;
    std::unique_ptr<CDialogBase>      m_mail;
    std::unique_ptr<CDialogBase>      m_eventInquiry;
    std::unique_ptr<CDialogBase>      m_awardExchange;
    std::shared_ptr<CStateWeb* const> m_alive;
    // The rankings: the pages of this visit, the requests on their way, the bar, the pictures.
    std::array<CRankPageCache, RANK_KINDS> m_rankCaches;
    CRankRequests                          m_rankRequests;
    CRankPaging                            m_paging;
    std::array<TexFrame, 13>               m_rankPics{};
    int32_t                                m_menuRow = -1;
    CSocialRequestSet                 m_social{*this};
};
