/*
 * Runs the chat controls of whichever screen is bound: it shows lines in the lists, switches
 * between them, browses sent lines and routes Enter. Attach takes a screen's controls and replays
 * the stored lines into them; Detach lets go of the controls while the stores stay, so chat
 * history outlives a change of screen. Controls may be null, and the helpers for text and lines
 * test for that. OnEnterPressed and OnHistoryKey share the flag m_enterArmed, which decides
 * whether a Return moves the focus into the edit. The rules differ by the state id, which comes
 * from a hook.
 */
#include "ChatSysMgr.h"

#include <cstdio>

#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"

namespace {

constexpr size_t   kHistoryShownBytes = 99;  // an entry goes through a 100-byte buffer
constexpr size_t   kSenderRowBytes    = 16;  // the row keeps a 17-byte copy
constexpr uint32_t kPlayListsHideMs   = 10000;
constexpr int32_t  kLoudspeakerSmall  = 100000;
constexpr int32_t  kLoudspeakerBig    = 100140;
constexpr size_t   kLoudspeakerSlot   = 3;
constexpr int32_t  kStateMatchLobby   = 4;
constexpr int32_t  kStateHall         = 16;
constexpr int32_t  kStateBeatBattle   = 13;
constexpr int32_t  kStateHouse        = 26;

}  // namespace

// The four vectors are parallel: index i in each describes the same line, and the replay reads
// them that way. Each removal or append therefore has to touch all four.
void ChatLineStore::Add(std::string_view line, uint32_t colour, std::string_view sender,
                        bool isBold) {
    // A list shows its newest 200 rows and every line takes one row at least, so older lines
    // would never show again; a server sending without end cannot grow the store.
    if (lines.size() >= CHAT_LIST_MAX_ROWS) {
        lines.erase(lines.begin());
        colours.erase(colours.begin());
        senders.erase(senders.begin());
        bold.erase(bold.begin());
    }
    lines.emplace_back(line);
    colours.push_back(colour);
    senders.emplace_back(sender);
    bold.push_back(isBold);
}

void ChatLineStore::Clear() {
    lines.clear();
    colours.clear();
    senders.clear();
    bold.clear();
}

bool IsActionAllowed(const CPlayerInfo* local) {
    if (local == nullptr) {
        return true;
    }
    for (size_t i = 10; i <= 29; ++i) {
        // Flags 10 to 14 and 17 to 29 block actions; 15 and 16 are passed over. Only the value 1
        // blocks. Without a player record nothing is blocked.
        if ((i <= 14 || i >= 17) && local->specialFlags[i] == 1) {
            return false;
        }
    }
    return true;
}

CChatSysMgr::CChatSysMgr() {
    g_pChatSysMgr = this;
}

CChatSysMgr::~CChatSysMgr() {
    if (g_pChatSysMgr == this) {
        g_pChatSysMgr = nullptr;
    }
}

void CChatSysMgr::SetHooks(ChatHooks hooks) {
    m_hooks = std::move(hooks);
}

int32_t CChatSysMgr::StateId() const {
    // Without the hook the state is 0, which matches none of the states tested here, so the room,
    // play and house rules stay off.
    return m_hooks.stateId ? m_hooks.stateId() : 0;
}

uint32_t CChatSysMgr::LocalNow() const {
    return m_hooks.localNow ? m_hooks.localNow() : ClockNowMs();
}

const CPlayerInfo* CChatSysMgr::Local() const {
    return LocalPlayerRecord();
}

bool CChatSysMgr::InRoom() const {
    const int32_t state = StateId();
    return state == 6 || state == 7 || state == 8;
}

bool CChatSysMgr::IsPlayState() const {
    const int32_t state = StateId();
    // The range includes kStateBeatBattle, so that state also gets the timed hiding of the lists
    // in Update.
    return state >= 10 && state <= 13;
}

std::string CChatSysMgr::EditText() const {
    return m_bound.edit != nullptr ? m_bound.edit->GetText() : std::string();
}

void CChatSysMgr::SetEditText(std::string_view text) {
    if (m_bound.edit != nullptr) {
        m_bound.edit->SetText(text);
    }
}

void CChatSysMgr::Warn(std::string_view utf8) {
    // The text goes to the list only and not into a store, so a warning does not come back when
    // the lines are replayed.
    AppendLine(m_bound.mainList, Gbk(utf8), CHAT_YELLOW, nullptr, false);
}

// --- binding ------------------------------------------------------------------------------------

void CChatSysMgr::Attach(const ChatBinding& binding) {
    m_bound    = binding;
    m_attached = true;
    if (binding.screen == ChatScreen::PhotoBooth) {
        m_photoBoothMode = 1;
    }
    // A newly bound screen starts in the All mode, so its button is the only one of the three
    // shown.
    if (m_bound.modeAll != nullptr) {
        m_bound.modeAll->Show(true);
    }
    if (m_bound.modeFriend != nullptr) {
        m_bound.modeFriend->Show(false);
    }
    if (m_bound.modeFamily != nullptr) {
        m_bound.modeFamily->Show(false);
    }
    const int32_t state = StateId();
    const bool    plain = binding.screen == ChatScreen::Plain || binding.screen == ChatScreen::Hall;
    // The tooltip is left alone on the photo booth, and on a plain or hall screen while the state
    // is the hall or the match lobby. The same plain screen in another state does get it.
    if (binding.screen != ChatScreen::PhotoBooth &&
        !(plain && (state == kStateHall || state == kStateMatchLobby))) {
        UpdateLoudspeakerTooltip();
    }
    m_enterArmed   = 1;
    m_historyFresh = 0;
    m_historyIndex = 0;
    m_replyTarget.clear();
    // On these screens the first Return has to reach the edit even if m_enterArmed was cleared in
    // the meantime; OnHistoryKey uses up this mark.
    if (binding.screen == ChatScreen::Room || binding.screen == ChatScreen::MatchRoom ||
        binding.screen == ChatScreen::House) {
        m_roomEnterPending = 1;
    }
    // Needs m_bound, which was set above. The lines are appended to whatever the lists already
    // hold, as nothing here empties them.
    ReplayStoredLines();
    if (binding.screen == ChatScreen::Plain && state == kStateBeatBattle &&
        m_bound.edit != nullptr) {
        m_bound.edit->Focus();
    }
}

void CChatSysMgr::Detach() {
    // The panel goes first because its listeners call back into this object and its dialog.
    m_expressionPanel.reset();
    // The dialog goes through its owner, which forgets it here.
    if (m_loudspeakerDlg != nullptr) {
        ILoudspeakerDialog* dialog = m_loudspeakerDlg;
        // The member is cleared before Close, so code that comes back into this class during the
        // call finds no dialog and cannot close it twice.
        m_loudspeakerDlg           = nullptr;
        dialog->Close();
    }
    IChatButton* const modeAll    = m_bound.modeAll;
    IChatButton* const modeFriend = m_bound.modeFriend;
    IChatButton* const modeFamily = m_bound.modeFamily;
    // Resets all the bound controls at once, so later calls find null and do nothing; the three
    // mode buttons had to be copied out before this.
    m_bound                       = {};
    // The mode buttons stay known: the sending rules read them.
    m_bound.modeAll    = modeAll;
    m_bound.modeFriend = modeFriend;
    m_bound.modeFamily = modeFamily;
    m_attached         = false;
}

void CChatSysMgr::ReplayStoredLines() {
    // In state 6 and in the hall the room list shows the main lines as well. The friend and family
    // lines go to their own lists only.
    const bool roomToo = StateId() == 6 || StateId() == kStateHall;
    for (size_t i = 0; i < m_mainStore.Size(); ++i) {
        AppendLine(m_bound.mainList, m_mainStore.lines[i], m_mainStore.colours[i],
                   m_mainStore.senders[i].c_str(), m_mainStore.bold[i]);
        if (roomToo) {
            AppendLine(m_bound.roomList, m_mainStore.lines[i], m_mainStore.colours[i],
                       m_mainStore.senders[i].c_str(), m_mainStore.bold[i]);
        }
    }
    for (size_t i = 0; i < m_friendStore.Size(); ++i) {
        AppendLine(m_bound.friendList, m_friendStore.lines[i], m_friendStore.colours[i],
                   m_friendStore.senders[i].c_str(), m_friendStore.bold[i]);
    }
    for (size_t i = 0; i < m_familyStore.Size(); ++i) {
        AppendLine(m_bound.familyList, m_familyStore.lines[i], m_familyStore.colours[i],
                   m_familyStore.senders[i].c_str(), m_familyStore.bold[i]);
    }
}

void CChatSysMgr::ClearStores() {
    m_mainStore.Clear();
    m_friendStore.Clear();
    m_familyStore.Clear();
}

void CChatSysMgr::UpdateLoudspeakerTooltip() {
    IChatButton* const button = m_bound.loudspeaker;
    const CPlayerInfo* local  = Local();
    if (button == nullptr || local == nullptr) {
        return;
    }
    // The code in the loudspeaker slot selects which counter is shown; another code, or an empty
    // slot, gives the text for no loudspeaker. The tooltip holds the count as of this call and
    // does not follow later changes.
    const int32_t equipped = local->useSlots[kLoudspeakerSlot].code;
    if (equipped == kLoudspeakerSmall) {
        button->SetTooltip(Gbk("剩余小喇叭个数: ") + std::to_string(local->smallSpeakerCount));
    } else if (equipped == kLoudspeakerBig) {
        button->SetTooltip(Gbk("剩余大喇叭个数: ") + std::to_string(local->bigSpeakerCount));
    } else {
        button->SetTooltip(Gbk("没有喇叭"));
    }
}

void CChatSysMgr::OnModeClick(ChatModeItem item) {
    // Showing one list hides the other two in the same pass. If the wanted list is null, the
    // existing ones are all hidden, since none equals it. The room list is not part of the switch.
    const auto showLists = [this](IChatList* shown) {
        for (IChatList* list : {m_bound.mainList, m_bound.friendList, m_bound.familyList}) {
            if (list != nullptr) {
                list->Show(list == shown);
            }
        }
    };
    const auto showButton = [this](IChatButton* shown) {
        for (IChatButton* b : {m_bound.modeAll, m_bound.modeFriend, m_bound.modeFamily}) {
            if (b != nullptr) {
                b->Show(b == shown);
            }
        }
    };
    switch (item) {
        case ChatModeItem::All:
            showLists(m_bound.mainList);
            showButton(m_bound.modeAll);
            break;
        case ChatModeItem::Friend:
            showLists(m_bound.friendList);
            showButton(m_bound.modeFriend);
            break;
        case ChatModeItem::Family:
            showLists(m_bound.familyList);
            showButton(m_bound.modeFamily);
            break;
        case ChatModeItem::Talkback:
            // Talkback leaves the lists and buttons as they are; it replaces the whole edit text
            // with the reply target and puts the focus there.
            SetEditText(m_replyTarget);
            if (m_bound.edit != nullptr) {
                m_bound.edit->Focus();
            }
            break;
    }
}

void CChatSysMgr::SetPen(size_t i, int32_t price, int32_t count) {
    // Index 0 is refused like one past the end, so the entries for pen 0 cannot be changed through
    // here.
    if (i == 0 || i >= CHAT_PEN_COUNT) {
        return;
    }
    m_penPrices[i]    = price;
    m_dialogCounts[i] = count;
}

CExpressionPanel* CChatSysMgr::NewExpressionPanel() {
    // Destroys the old panel before the new one is built; the assignment alone would have both
    // alive for a moment. This object owns the panel, so the returned pointer holds until the next
    // call or Detach.
    m_expressionPanel.reset();
    const int32_t state = StateId();
    m_expressionPanel   = std::make_unique<CExpressionPanel>(state, Local());
    // The order of the tests matters: an open dialog takes the pick even in a room or the house.
    // The listener is chosen once, here, so a panel that stays open keeps its route if the state
    // changes.
    if (m_loudspeakerDlg != nullptr) {
        // The open loudspeaker dialog borrows the edit: the pick goes into its text.
        m_expressionPanel->AddListener([this](int index) {
            // Tested again at the time of the pick, because the dialog may have gone since the
            // panel was made; the pick is then dropped.
            if (m_loudspeakerDlg != nullptr) {
                m_loudspeakerDlg->InsertExpression(index);
            }
        });
    } else if (InRoom()) {
        m_expressionPanel->AddListener([this](int index) { OnExpressionChosenRoom(index); });
    } else if (state == kStateHouse) {
        m_expressionPanel->AddListener([this](int index) { OnExpressionChosenHouse(index); });
    } else {
        m_expressionPanel->AddListener([this](int index) { OnExpressionChosen(index); });
    }
    return m_expressionPanel.get();
}

void CChatSysMgr::SetLoudspeakerDialog(ILoudspeakerDialog* dialog) {
    // One dialog at a time: a second one is ignored while the first is held, and its text is not
    // set.
    if (m_loudspeakerDlg != nullptr || dialog == nullptr) {
        return;
    }
    m_loudspeakerDlg = dialog;
    m_loudspeakerDlg->SetContentText(GbkTruncate(EditText(), kHistoryShownBytes));
}

// --- display ------------------------------------------------------------------------------------

void CChatSysMgr::AppendLine(IChatList* list, std::string_view text, uint32_t colour,
                             const char* sender, bool bold) {
    if (list == nullptr) {
        return;
    }
    // The row count before and after AddLine gives the rows this line took, since a long line
    // wraps. From 198 rows, a line of five fills rows 198 to 202, and three are then deleted from
    // the front. The styling has to come before the deletion, which shifts the row numbers. A null
    // sender leaves the rows' sender unset.
    const size_t first = list->GetRowCount();
    list->AddLine(text);
    const size_t count = list->GetRowCount();
    for (size_t row = first; row < count; ++row) {
        list->SetRowStyle(row, colour, bold);
        if (sender != nullptr) {
            list->SetRowSender(row, GbkTruncate(sender, kSenderRowBytes));
        }
    }
    // A wrapped line adds several rows: the oldest go until the cap holds again, so lists fed
    // long lines do not grow for ever.
    for (size_t rows = count; rows > CHAT_LIST_MAX_ROWS; --rows) {
        list->DeleteFirstRow();
    }
}

// --- per frame and keys -------------------------------------------------------------------------

void CChatSysMgr::Update() {
    const std::string text = EditText();
    // The whole edit text is replaced, not just the prefix, so anything behind "/r " is lost; with
    // no reply target the edit becomes empty.
    if (text.size() > 2 && text.compare(0, 3, "/r ") == 0) {
        SetEditText(m_replyTarget);
    }
    // The stamp starts at 0xFFFFFFFF, so a play state opens with its lists hidden until a line.
    if (IsPlayState()) {
        const uint32_t now = LocalNow();
        if (ClockElapsed(m_lastLineTime, now) >= kPlayListsHideMs) {
            // Moving the stamp makes the hiding run once in ten seconds of silence instead of on
            // each frame after the limit.
            m_lastLineTime = now;
            m_listsShown   = 0;
            for (IChatList* list : {m_bound.mainList, m_bound.friendList, m_bound.familyList}) {
                if (list != nullptr) {
                    list->Show(false);
                }
            }
        }
    }
    if (m_loudspeakerDlg != nullptr) {
        m_loudspeakerDlg->Update();
    }
}

void CChatSysMgr::OnHistoryKey(int scanCode) {
    if (m_hooks.inputBlocked && m_hooks.inputBlocked()) {
        return;
    }
    IChatEdit* const edit = m_bound.edit;
    // In this state the arrow keys do nothing and Return only handles the focus. A cleared
    // m_enterArmed swallows one Return and is armed again for the next.
    if (StateId() == kStateBeatBattle) {
        if (scanCode == KC_RETURN) {
            if (m_enterArmed != 0 && edit != nullptr) {
                edit->Focus();
            }
            m_enterArmed = 1;
        }
        return;
    }
    if ((scanCode == KC_UP || scanCode == KC_DOWN) && edit != nullptr && edit->HasFocus()) {
        const int32_t n    = static_cast<int32_t>(m_history.size());
        const auto    show = [this](int32_t i) {
            SetEditText(GbkTruncate(m_history[static_cast<size_t>(i)], kHistoryShownBytes));
        };
        if (scanCode == KC_UP) {
            if (n == 0) {
                ClearEdit();
                return;
            }
            // With three entries, a fresh Up shows index 2, further ones 1 and 0, and then it
            // stays at 0.
            if (m_historyFresh != 0) {
                m_historyIndex = n - 1;
                m_historyFresh = 0;
            } else if (--m_historyIndex < 0) {
                m_historyIndex = 0;
            }
            // The index may date from a longer history, so it is limited to the newest entry
            // before use.
            show(std::min(m_historyIndex, n - 1));
        } else if (m_historyFresh != 0) {
            // The fresh mark stays set, so an Up after this starts at the newest entry.
            ClearEdit();
            m_historyIndex = n;
        } else if (++m_historyIndex < n) {
            show(m_historyIndex);
        } else {
            // Down at the newest entry shows it again and takes the increment back: with three
            // entries, index 2 goes to 3, shows entry 2 and returns to 2.
            if (n > 0) {
                show(n - 1);
            }
            --m_historyIndex;
        }
        return;
    }
    if (scanCode != KC_RETURN) {
        return;
    }
    // Without the hook the seat is 255, meant to fall outside the seats so that the room rule
    // below is skipped.
    const uint8_t seat = m_hooks.localSeat ? m_hooks.localSeat() : 255;
    if (InRoom() && seat < CHAT_SEATS) {
        // The room has no edit of its own on the seat: its chat edit takes the focus below.
        if (m_roomEnterPending != 0) {
            m_roomEnterPending = 0;
            m_enterArmed       = 1;
        }
        if (m_enterArmed == 0) {
            m_roomEnterPending = 1;
        }
    }
    if (m_enterArmed != 0 && edit != nullptr) {
        edit->Focus();
    }
    m_enterArmed = 1;
}

void CChatSysMgr::OnEnterPressed() {
    if (!EditText().empty()) {
        // The choice goes by the bound screen and not by the state id, unlike the one in
        // NewExpressionPanel.
        if (m_bound.screen == ChatScreen::House) {
            SendHouse();
        } else {
            Send();
        }
        return;
    }
    if (m_hooks.focusDefaultEdit) {
        m_hooks.focusDefaultEdit();
    }
    // Leaving the edit with an empty line disarms the next Return in OnHistoryKey, so a key press
    // that reaches both methods in this order does not pull the focus straight back.
    m_enterArmed = 0;
}
