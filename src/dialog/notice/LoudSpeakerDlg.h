#pragma once

// The loudspeaker and banner dialog: repeats a chat line to the whole area a chosen number of
// times at a chosen interval, optionally in a pen's colour, and sends a banner to another player
// after showing the banner queue. What the player lacks is paid in M coins; the total is shown
// before anything goes. The UI manager holds at most one, on layer 4; the chat manager hands it
// its edit's text and every chat message while it is registered there.
//
// The one rule: money moves only through the security password. The first line of a paid series
// and every banner go through it, and a paid series runs only once its first line has gone; the
// owned loudspeakers' later lines spend nothing and go plainly.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "dialog/DialogBase.h"
#include "gamedata/chat/ChatViews.h"
#include "gamedata/chat/WordFilter.h"

class CMsg;
namespace Ctl2D {
class CCtlEventSink;
}

// 2154 as read whole; kind 1 fills the loudspeaker fields, kind 2 the banner fields.
struct LoudspeakerInfo {
    int32_t                result     = 0;
    uint8_t                kind       = 0;
    int32_t                money      = 0;
    int32_t                smallPrice = 0, smallOwned = 0, largePrice = 0, largeOwned = 0;
    std::array<int32_t, 4> penPrices{}, penCounts{};  // pen rows 1..4
    std::array<int32_t, 4> bannerCounts{}, bannerPrices{};
};
// Null for a short message (logged); a non-zero result carries nothing more.
std::optional<LoudspeakerInfo> ReadLoudspeakerInfo(CMsg& msg);
// 2160: the queue position when the result is 0; null when short.
struct BannerQueueInfo {
    int32_t result   = 0;
    int32_t position = 0;
};
std::optional<BannerQueueInfo> ReadBannerQueue(CMsg& msg);
std::optional<int32_t>         ReadBannerSent(CMsg& msg);  // 2161

class CLoudSpeakerDlg : public CDialogBase, public ILoudspeakerDialog {
public:
    static constexpr const char* LAYOUT           = "logindlg\\LoudSpeakerDlg.xml";
    static constexpr size_t      LINE_BYTES       = 49;
    static constexpr size_t      EXPRESSION_BYTES = 259;
    static constexpr size_t      RECIPIENT_BYTES  = 19;
    static constexpr size_t      BANNERS          = 4;
    static constexpr int32_t     NO_PEN_CODE      = 100069;
    static constexpr uint32_t    FRIEND_COLOUR    = 0xff7b0b42;
    // The queue position from which the server takes no more banners.
    static constexpr int32_t QUEUE_FULL = 100;

    CLoudSpeakerDlg();
    ~CLoudSpeakerDlg() override;

    // The dialog's frame, and the chat manager's while it is registered (both harmless twice).
    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;
    void OnMsg(CMsg& msg) override;
    void SetContentText(std::string_view text) override;
    void InsertExpression(int index) override;
    bool LowerCounters(bool big, int& index, int32_t& current) override;
    // The chat manager lets go of the screen: the dialog ends with it.
    void Close() override { MarkClosed(); }

    // The controls' actions.
    void OnSubmit();
    void OnPickPen(int32_t row);
    void OnPickBanner(int32_t row);
    void OnPickFriend(int32_t row);
    void OnSpeakerTab();
    void OnBannerTab();
    void OnChooseKind(bool large);
    void OnClose();
    void OnConfirmCost(int32_t answer);
    void OnConfirmQueue(int32_t answer);
    void FillFriendList();

    // The clock lines are timed by (ms); the instance manager's local clock by default.
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }

    bool               IsSending() const { return m_sending != 0; }
    bool               IsAwaitingPassword() const { return m_awaitingPassword; }
    int16_t            GetRepeatCount() const { return m_repeatCount; }
    int32_t            GetTotalCost() const { return m_totalCost; }
    int32_t            GetMoney() const { return m_money; }
    int32_t            GetPensOwned() const { return m_pensOwned; }
    int32_t            GetLineItemCode() const { return m_lineItemCode; }
    int32_t            GetBannerItemCode() const { return m_bannerItemCode; }
    const std::string& GetLineText() const { return m_lineText; }

private:
    enum class BannerStep : uint8_t { Idle, Queued, Asking, Sent };

    uint32_t Now() const;
    void     ApplyLoudspeakerInfo(const LoudspeakerInfo& info);
    void     ApplyBannerInfo(const LoudspeakerInfo& info);
    void     OnBannerQueueAck(CMsg& msg);
    void     OnBannerSendAck(CMsg& msg);
    void     SubmitBanner();
    void     SendBanner();
    void     StartPaidSeries();
    void     BeginSending();    // the series' first line has gone
    CMsg     MakeLine() const;  // 2045 or 2052 by the chosen kind
    void     Charge();
    int32_t  ComputeTotalCost() const;
    int32_t  OwnedOfKind() const;
    bool     SpeakerPageShown() const;
    bool     BannerPageShown() const;
    void     ReadRepeatFields();
    void     Refuse(const char* utf8);  // a kind-1 box; sending stops
    void     Ask(const std::string& gbk, void (CLoudSpeakerDlg::*answer)(int32_t));

    std::function<uint32_t()> m_clock;
    int16_t                   m_repeatCount    = 0;
    int32_t                   m_repeatInterval = 0;
    int32_t                   m_unitPrice      = 0;
    int32_t                   m_penPrice       = 0;
    int32_t                   m_smallPrice     = 0;
    int32_t                   m_largePrice     = 0;
    int32_t                   m_money          = 0;
    int32_t                   m_totalCost      = 0;
    int32_t                   m_pensOwned      = 0;
    int32_t                   m_penIndex       = 0;
    std::string               m_lineText;
    uint32_t                  m_lastSendTime   = 0;
    int32_t                   m_unechoed       = 0;  // own lines sent, their echo not yet in
    int32_t                   m_lineItemCode   = NO_PEN_CODE;
    uint8_t                   m_sending        = 0;
    int32_t                   m_smallOwned     = 0;
    int32_t                   m_largeOwned     = 0;
    int32_t                   m_bannerItemCode = 0;
    int32_t                   m_bannerIndex    = -1;
    // Empty until the server's banner data arrives.
    std::vector<int32_t> m_bannerPrices;
    std::vector<int32_t> m_bannerCounts;
    bool                 m_awaitingPassword = false;  // a paid series' first line is held
    BannerStep           m_bannerStep       = BannerStep::Idle;
    CWordFilter          m_wordFilter;
};
