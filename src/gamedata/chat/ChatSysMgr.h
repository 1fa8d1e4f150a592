#pragma once

// The one chat manager of the client. Every screen with a chat area binds its controls on entry
// (Attach) and unbinds them on exit (Detach); between screens the manager keeps the lines shown
// so far, the history of sent lines and the reply target, so a conversation survives a change
// of screen. Sending is in ChatSysMgr_Send.cpp, the incoming chat messages in
// ChatSysMgr_Receive.cpp.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ChatViews.h"
#include "ExpressionPanel.h"
#include "WordFilter.h"

class CMsg;
class CPlayerInfo;

// Chat colours, ARGB.
constexpr uint32_t CHAT_WHITE  = 0xFFFFFFFF;
constexpr uint32_t CHAT_CYAN   = 0xFF1EFFFF;
constexpr uint32_t CHAT_PINK   = 0xFFEBBED7;
constexpr uint32_t CHAT_GREEN  = 0xFF00FF00;
constexpr uint32_t CHAT_YELLOW = 0xFFFFFF00;
constexpr uint32_t CHAT_VIOLET = 0xFF6F58FF;
constexpr uint32_t CHAT_RED    = 0xFFFF2525;
constexpr uint32_t CHAT_LIME   = 0xFF5DFF4C;
constexpr uint32_t CHAT_ORANGE = 0xFFFF8400;

constexpr size_t CHAT_LIST_MAX_ROWS = 200;
constexpr size_t CHAT_HISTORY_MAX   = 20;
constexpr size_t CHAT_PLAY_MATCH       = 0;
constexpr size_t CHAT_PLAY_STAGE_MATCH = 1;
constexpr size_t CHAT_PLAY_KINDS       = 2;
constexpr size_t CHAT_SEATS         = 6;

// The lines of one list, kept across screens; the four sequences always have one length.
struct ChatLineStore {
    std::vector<std::string> lines;
    std::vector<uint32_t>    colours;
    std::vector<std::string> senders;
    std::vector<bool>        bold;

    void   Add(std::string_view line, uint32_t colour, std::string_view sender, bool isBold);
    void   Clear();
    size_t Size() const { return lines.size(); }
};

enum class ChatScreen : int { Plain, Hall, Room, MatchRoom, House, PhotoBooth };
enum class ChatModeItem : int { All, Friend, Family, Talkback };
enum class LoudspeakerKind : uint8_t { Small, Large };

// The pens a loudspeaker line can be written in: row k of the loudspeaker dialog's pen list.
// Entry 0 is no pen; its price and count stay 0.
constexpr size_t  CHAT_PEN_COUNT                 = 5;
constexpr int32_t CHAT_PEN_CODES[CHAT_PEN_COUNT] = {100069, 100072, 100070, 100071, 100891};

// The controls one screen binds; null ones are skipped.
struct ChatBinding {
    ChatScreen   screen         = ChatScreen::Plain;
    IChatEdit*   edit           = nullptr;
    IChatList*   mainList       = nullptr;
    IChatList*   friendList     = nullptr;
    IChatList*   familyList     = nullptr;
    IChatList*   roomList       = nullptr;  // room and hall
    IChatButton* modeAll        = nullptr;
    IChatButton* modeFriend     = nullptr;
    IChatButton* modeFamily     = nullptr;
    IChatButton* loudspeaker    = nullptr;
    std::array<IChatSeatAvatar*, CHAT_SEATS> avatars{};  // rooms and the house
};

// What the manager needs of the program around it; the root fills them, tests set their own.
struct ChatHooks {
    std::function<int32_t()>  stateId;
    std::function<uint32_t()> localNow;   // program time, ms
    std::function<uint32_t()> normalNow;  // server-synchronised time, ms
    std::function<void()>     openLoudspeakerDialog;
    std::function<bool()>     inputBlocked;
    std::function<void()>     focusDefaultEdit;
    std::function<uint8_t()>  localSeat;  // the local player's seat (0..5), 255 none
    std::function<const CPlayerInfo*(size_t seat)> seatPlayer;
};

class CChatSysMgr;
inline CChatSysMgr* g_pChatSysMgr = nullptr;

class CChatSysMgr {
public:
    CChatSysMgr();
    ~CChatSysMgr();
    CChatSysMgr(const CChatSysMgr&)            = delete;
    CChatSysMgr& operator=(const CChatSysMgr&) = delete;

    void SetHooks(ChatHooks hooks);

    // Binding.
    void Attach(const ChatBinding& binding);
    // A seat's figure came or went while the screen stays bound (null: none).
    void SetSeatAvatar(size_t seat, IChatSeatAvatar* avatar) {
        if (seat < CHAT_SEATS) {
            m_bound.avatars[seat] = avatar;
        }
    }
    void Detach();
    // Detach keeps the mode buttons for the sending rules; a screen whose buttons go with it
    // lets go of them too.
    void ForgetModeButtons() {
        m_bound.modeAll    = nullptr;
        m_bound.modeFriend = nullptr;
        m_bound.modeFamily = nullptr;
    }
    void Update();                 // every frame while attached
    void OnHistoryKey(int scanCode);
    void OnEnterPressed();         // Enter in the chat edit
    void OnModeClick(ChatModeItem item);
    // The expression picker of the screen's expression button: a new one for each press (the
    // earlier one goes), gone at Detach. Its picks go where this screen's chat sends them.
    CExpressionPanel* NewExpressionPanel();
    CExpressionPanel* GetExpressionPanel() const { return m_expressionPanel.get(); }
    bool              IsAttached() const { return m_attached; }
    int32_t           GetStateId() const { return StateId(); }
    void SetLoudspeakerDialog(ILoudspeakerDialog* dialog);
    void ClearLoudspeakerDialog() { m_loudspeakerDlg = nullptr; }
    void ClearStores();

    void AppendLine(IChatList* list, std::string_view text, uint32_t colour, const char* sender,
                    bool bold);

    // Sending.
    void Send();
    void SendHouse();
    void OnLoudspeakerButton();
    void OnBannerButton();
    void OnExpressionChosen(int index);
    void OnExpressionChosenRoom(int index);
    void OnExpressionChosenHouse(int index);
    bool CheckFloodAndWarn(const std::string& line);
    // The steps every typed line takes, here and on the play screen: the prefix and the hidden
    // word; then the flood check, the filter and the history. False stops the line.
    bool    BeginLine(const std::string& raw, std::string& text, std::string& target);
    bool    AcceptLine(const std::string& raw, std::string& text);
    uint8_t GetSendMode() const { return m_sendMode; }  // of the last line begun: 0, 1 whisper, 2 family
    // Set by every accepted line: Up starts again from the newest.
    bool    TakeHistoryFresh() {
        const bool fresh = m_historyFresh != 0;
        m_historyFresh   = 0;
        return fresh;
    }
    // A line the local player submitted in a room avatar's bubble (room and house): the
    // mount, interaction and prop words, the dance keywords, then the line itself. True when
    // a monkey keyword took the line, which the bubble then stops showing.
    bool SendBubbleLine(const std::string& line, IChatSeatAvatar& avatar);

    // Receiving; the router hands every chat message here.
    void OnMsg(CMsg& msg);

    // Read by other screens.
    uint8_t                         GetHiddenMode() const { return m_hiddenMode; }
    uint8_t                         GetSmallLoudspeakerFlag() const { return m_smallLoudspeakerFlag; }
    void                            SetSmallLoudspeakerFlag(uint8_t f) { m_smallLoudspeakerFlag = f; }
    const std::string&              GetReplyTarget() const { return m_replyTarget; }
    const std::vector<std::string>& GetHistory() const { return m_history; }
    // The lines sent from one kind of play screen (CHAT_PLAY_MATCH, CHAT_PLAY_STAGE_MATCH), kept
    // apart from the chat's own for the whole program; CHAT_HISTORY_MAX at most, oldest first.
    const std::vector<std::string>& GetPlayHistory(size_t kind) const {
        return m_playHistory.at(kind);
    }
    void AddPlayLine(size_t kind, const std::string& raw);
    const ChatLineStore&            GetMainStore() const { return m_mainStore; }
    const ChatLineStore&            GetFriendStore() const { return m_friendStore; }
    const ChatLineStore&            GetFamilyStore() const { return m_familyStore; }
    int32_t                         GetDialogCount(size_t i) const { return m_dialogCounts.at(i); }
    // The pen table: out-of-range indexes read 0 and write nothing; entry 0 stays 0.
    int32_t GetPenPrice(size_t i) const { return i < CHAT_PEN_COUNT ? m_penPrices[i] : 0; }
    int32_t GetPenCount(size_t i) const { return i < CHAT_PEN_COUNT ? m_dialogCounts[i] : 0; }
    static int32_t      GetPenCode(size_t i) { return i < CHAT_PEN_COUNT ? CHAT_PEN_CODES[i] : 0; }
    void                SetPen(size_t i, int32_t price, int32_t count);
    LoudspeakerKind     GetLoudspeakerKind() const { return m_loudspeakerKind; }
    void                SetLoudspeakerKind(LoudspeakerKind kind) { m_loudspeakerKind = kind; }
    ILoudspeakerDialog* GetLoudspeakerDialog() const { return m_loudspeakerDlg; }
    int32_t                         GetLoudspeakerCode() const { return m_loudspeakerCode; }

private:
    // Helpers of the three files.
    int32_t          StateId() const;
    uint32_t         LocalNow() const;
    const CPlayerInfo* Local() const;
    bool             InRoom() const;  // states 6, 7, 8
    bool             IsPlayState() const;
    void             ReplayStoredLines();
    void             SetEditText(std::string_view text);
    std::string      EditText() const;
    void             ClearEdit() { SetEditText({}); }
    void             Warn(std::string_view utf8);  // a yellow line in the main list
    void             UpdateLoudspeakerTooltip();
    IChatSeatAvatar* LocalSeatAvatar() const;
    bool             IsBlacklisted(std::string_view sender) const;
    void             PlayRefresh();
    void             SendRoomWords(const std::string& text);
    void             SendMountWord(const std::string& text, const CPlayerInfo& local);
    void             SendInteractionWord(const std::string& text, const CPlayerInfo& local,
                                         IChatSeatAvatar& avatar);
    void             SendKeywordOrAppend(int index, uint16_t lineId);
    void             SendPropWord(const std::string& text, const CPlayerInfo& local,
                                  const IChatSeatAvatar& avatar, bool house);
    void             SendChannelLine(const std::string& text, int32_t targetMode,
                                     const std::string& target);

    void OnChatLine(CMsg& msg);
    void OnFamilyRoomLine(CMsg& msg);
    void OnWhisper(CMsg& msg);
    void OnWhisperEcho(CMsg& msg);
    void OnFamilyLine(CMsg& msg);
    void OnTip(CMsg& msg);
    void OnLoudspeakerLine(CMsg& msg, bool big);
    void OnStarSpiritGain(CMsg& msg);
    void OnIntimacyGain(CMsg& msg);

    ChatHooks m_hooks;

    uint8_t                  m_hiddenMode   = 0;
    uint8_t                  m_sendMode     = 0;
    uint8_t                  m_historyFresh = 0;
    std::string              m_replyTarget;
    int32_t                  m_historyIndex = 0;
    uint8_t                  m_friendMode   = 0;
    uint8_t                  m_enterArmed   = 0;
    std::vector<std::string> m_history;
    std::array<std::vector<std::string>, CHAT_PLAY_KINDS> m_playHistory;
    CWordFilter              m_wordFilter;
    ChatBinding              m_bound;
    bool                     m_attached         = false;
    uint8_t                  m_roomEnterPending = 0;
    ChatLineStore            m_mainStore;
    ChatLineStore            m_friendStore;
    ChatLineStore            m_familyStore;
    uint32_t                 m_lastLineTime         = 0xFFFFFFFF;
    uint8_t                  m_listsShown           = 1;
    int32_t                  m_loudspeakerCode      = 0;
    std::array<int32_t, CHAT_PEN_COUNT> m_dialogCounts{};  // pens owned, by pen row
    std::array<int32_t, CHAT_PEN_COUNT> m_penPrices{};
    LoudspeakerKind                     m_loudspeakerKind      = LoudspeakerKind::Small;
    uint8_t                  m_smallLoudspeakerFlag = 0;
    uint8_t                  m_photoBoothMode       = 0;
    ILoudspeakerDialog*      m_loudspeakerDlg       = nullptr;  // owned by the UI manager
    std::unique_ptr<CExpressionPanel> m_expressionPanel;
};

// True when none of the local player's action-blocking flags (10 to 14, 17 to 29) is 1.
bool IsActionAllowed(const CPlayerInfo* local);
