// The play screen's shortcut keys: cameras, the note field, the heal item, the show-time start,
// the quick phrases and walks of the waiting players in the round kinds, a spectator leaving,
// the stored items and item slots of the item kinds, the chat line's focus and the chat
// lists' pick. The note keys themselves are the note engine's.

#include <string>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/IUIHost.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "note/NewNote.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"

using namespace playscreen;

namespace {

// Turns key presses into messages and immediate local changes on the play screen. OnKey sorts each
// press by key and by the kind of game, and returns true when the press is used up; Space and
// Enter try several uses in a fixed order. The helpers check their own conditions, send their
// message and update the local state without waiting for an answer. Walking spans two events:
// RequestWalk marks the seat as walking and OnKeyUp clears the mark. The chat helpers work on the
// one ChatEdit line, through the history or through a picked sender.
constexpr uint32_t kModifierLeave = 0x8;

// Life must be above this for a heal or a hunt tool: -150 is refused, -149 passes.
constexpr int32_t  kLifeFloor         = -150;
// Both the life a heal gives and the life from which no heal is accepted.
constexpr int32_t  kHealedLife        = 1000;
// The highest view number, counted from 0: six views here, and five in a match.
constexpr int32_t  kLastCamera        = 5;
constexpr int32_t  kLastMatchCamera     = 4;
// Indexed by showTimeLevel, 0 to 2. StartShowTime adds up whole note groups until it reaches this
// length, so the real period is usually longer.
constexpr uint32_t kShowTimeLength[3] = {8000, 12000, 18000};  // ms by level
constexpr int32_t  kSoundOwnItemWarning = 100;
constexpr int32_t  kSoundShowTimeBoom = 80, kSoundElectricity = 81, kSoundShowTimeStart = 78;

// The waiting players' phrases: female column first.
constexpr const char* kPhrases[10][2] = {
    {"我是爱的枪手", "呜～～快点回去吧～"},
    {"Wow！帅呆了", "来点掌声！！！"},
    {"Hi！hello", "不服你就给我过来～"},
    {"等的好累啊～什么时候轮到我？", "Hi！Man！"},
    {"要加油哦！", "我们赢定了"},
    {"你真是我的偶像", "Fighting！！Fighting"},
    {"呜～～爱上你了～", "你们死定了"},
    {"要专心一点哦～", "Yeah！"},
    {"让我来和你们较量较量！", "太菜了！快点换人"},
    {"先休息休息～", "Yo！ Yo！"},
};

}  // namespace

// True tells the caller the key is used up, which does not mean that something happened: F3 at its
// limit and a refused heal return true as well.
bool CPlayScreen::OnKey(uint32_t key, uint32_t modifiers) {
    if (!inputEnabled) {
        return false;
    }
    const PlayScreenSetup& s     = m_setup;
    CPlayRules&            rules = m_session.rules;
    switch (key) {
        case KC_F2:
            // In sub-kind 2 the camera key works only while huntCamera is set.
            if (s.subKind == 2 && !huntCamera) {
                return false;
            }
            // A match has five fixed views before the automatic cameras come back.
            cameraChoice = cameraChoice >= (s.match != 0 ? kLastMatchCamera : kLastCamera)
                               ? -1
                               : cameraChoice + 1;
            // -1 stands for the automatic cameras. Outside a match the choice runs -1, 0, 1 up to
            // 5 and back to -1; in a match it turns back after 4.
            PlayCall(m_links.fixCamera, cameraChoice >= 0, cameraChoice);
            return true;
        case KC_F3:
        case KC_F4:
            // The stretch is a global, not a member, and moves by one between 0 and
            // KEY_MUSIC_STRETCH_MAX.
            if (key == KC_F3 && g_keyMusicStretch > 0) {
                --g_keyMusicStretch;
            } else if (key == KC_F4 && g_keyMusicStretch < KEY_MUSIC_STRETCH_MAX) {
                ++g_keyMusicStretch;
            }
            return true;
        case KC_F5:
        case KC_F6:
            if (m_session.phase >= PLAY_PHASE_INTRO && !rules.resultOpen &&
                !PlayKindWithoutDancers(s.gameKind)) {
                // F5 passes true and F6 false; the link tells the two directions apart by that
                // alone.
                PlayCall(m_links.noteSpeed, key == KC_F5);
                rules.Sound(0);
            }
            return true;
        case KC_UP:
        case KC_LEFT:
        case KC_DOWN:
        case KC_RIGHT:
            if (PlayRoundKind(s.gameKind)) {
                // The directions sent are 0 up, 1 left, 2 down and 3 right.
                RequestWalk(key == KC_UP ? 0 : key == KC_LEFT ? 1 : key == KC_DOWN ? 2 : 3);
            }
            // Runs after a walk request too; ChatHistory itself ignores the key unless it is Up or
            // Down and the chat line has the focus.
            ChatHistory(key);
            return true;
        case KC_Q:
            // Leaving needs the modifier bit, a spectator and both gift reveals over. Otherwise
            // false lets Q go on as an ordinary key.
            if ((modifiers & kModifierLeave) != 0 && s.spectator && !m_session.giftRevealA &&
                !m_session.giftRevealB) {
                rules.SendEmpty(MSG_ROOM_LEAVE, 1);
                PlayCall(m_links.messageBox, Gbk("退回大厅……"));
                return true;
            }
            return false;
        case KC_SPACE: {
            // A match with an action key hands it the whole press, so none of the uses below is
            // reached.
            if (s.match != 0 && m_links.actionKey) {
                return m_links.actionKey();
            }
            // A monster caught takes no more balls.
            if (s.subKind == 2 && !s.spectator && m_session.huntState.catchFlags[3] == 0) {
                // There is no return here: the press goes on to the tests below, and the heal test
                // leaves out sub-kind 2.
                UseHuntTool();
            }
            // A match's item battle uses its slots; it stores no items.
            if (s.match != 0 && s.gameKind == 5 && !s.spectator) {
                // The first slot that accepts ends the press, so one press uses one item at most.
                // With slot 0 empty and slot 1 filled, the self item is used.
                for (int32_t slot = 0; slot < 3; ++slot) {
                    if (UseItemSlot(slot)) {
                        return true;
                    }
                }
                return false;
            }
            if ((s.gameKind == 5 || s.roomGameKind == 11) && !s.spectator) {
                UseStoredItem();
                return true;
            }
            // Healing and show time share the key; a showTime other than 0 leaves the press to
            // StartShowTime.
            if (s.showTime == 0 && s.gameKind != 5 && s.gameKind != 8 && s.keyMode != 3 &&
                s.keyMode != 4 && !s.spectator && s.subKind != 2 && s.match == 0) {
                Heal();
                return true;
            }
            return StartShowTime();
        }
        case KC_RETURN:
            // With this input mode Enter belongs to the chat line and reaches none of the uses
            // below. An Enter that finds chatActive unset only sets it; one that finds it set
            // moves the focus.
            if (s.inputMode != 0) {
                if (chatActive) {
                    ChatFocus();
                }
                chatActive = true;
                return true;
            }
            if (s.match != 0 && m_links.actionKey) {
                return m_links.actionKey();
            }
            // Unlike Space, Enter uses the slots outside a match as well.
            if (s.gameKind == 5 && !s.spectator) {
                for (int32_t slot = 0; slot < 3; ++slot) {
                    if (UseItemSlot(slot)) {
                        return true;
                    }
                }
            }
            // The item battle's Enter is for its slots only, also when none holds an item.
            if (s.showTime == 0 && s.gameKind != 5 && s.keyMode != 3 && !s.spectator &&
                s.match == 0 && m_session.phase >= PLAY_PHASE_INTRO && m_session.phase <= PLAY_PHASE_PLAYING) {
                Heal();
                return true;
            }
            return StartShowTime();
        case KC_LSHIFT:
        case KC_RSHIFT:
            if (s.subKind == 4 && m_session.phase == PLAY_PHASE_PLAYING && !rules.resultOpen) {
                PlayCall(m_links.pressShift, static_cast<uint16_t>(key));
                // The key prompt goes as soon as Shift is passed on.
                Show(Control("Key_shift"), false);
                return true;
            }
            return false;
        default:
            // Relies on the codes from KC_1 to KC_0 being consecutive: KC_1 gives phrase 0 and
            // KC_0 gives phrase 9.
            if (key >= KC_1 && key <= KC_0 && PlayRoundKind(s.gameKind)) {
                SendQuickPhrase(static_cast<uint8_t>(key - KC_1));
                return true;
            }
            return false;
    }
}

// The heal item: the server cannot see the life, so the client heals and tells it the life it
// healed from; the count stays the server's.
bool CPlayScreen::Heal() {
    CPlayRules&    rules  = m_session.rules;
    CDancer* const dancer = rules.dancer;
    if (dancer == nullptr || dancer->life <= kLifeFloor || dancer->life >= kHealedLife ||
        healCount <= 0) {
        return false;
    }
    CMsg msg(MSG_PLAY_HEAL);
    // Written before the life is overwritten, or the message would carry 1000 instead of the life
    // healed from.
    PlayWrite(msg, dancer->life);
    rules.Send(msg);
    dancer->life = kHealedLife;
    --healCount;
    return true;
}

// Starts a show-time period on the next note group, and returns true only if it did. The refusals
// come before the first change, so a failed start leaves no trace.
bool CPlayScreen::StartShowTime() {
    CPlayRules&    rules  = m_session.rules;
    CDancer* const dancer = rules.dancer;
    // The order matters: the dancer and the level are tested before the level is used to ask for
    // the gauge it needs, and later to index the lengths.
    if (m_setup.showTime != 1 || m_setup.spectator || rules.showTimeActive || dancer == nullptr ||
        showTimeLevel > 2 || dancer->gauge < dancer->GetCounter(showTimeLevel)) {
        return false;
    }
    // With groupIndex 10, groups of 3000 ms and level 0, groups 11, 12 and 13 are added: 9000 ms
    // is the first sum not below 8000, so span is 9000 and count 3.
    const uint32_t current = m_session.groupIndex;
    uint32_t       span    = 0;
    uint32_t       count   = 0;
    while (span < kShowTimeLength[showTimeLevel] && groupLength) {
        const uint32_t length = groupLength(current + 1 + count);
        // A length of 0 ends the search. The groups found so far still make a period, just a
        // shorter one; with none at all the start is refused.
        if (length == 0) {
            break;
        }
        span += length;
        ++count;
    }
    if (span == 0) {
        return false;
    }
    showTimeSpan = span;

    CMsg msg(MSG_PLAY_SHOWTIME_START);
    // The fields go out as first group, group count, level, number of log entries and then the
    // packed entries; the receiver depends on this order.
    PlayWrite(msg, static_cast<uint8_t>(current + 1));
    PlayWrite(msg, static_cast<uint8_t>(count));
    PlayWrite(msg, showTimeLevel);
    PlayWrite(msg, static_cast<uint32_t>(rules.judgementLog.size()));
    const std::vector<uint8_t> packed = PackJudgementLog(rules.judgementLog);
    msg.WriteData(packed.data(), packed.size());
    rules.Send(msg);

    // Cleared after it has been packed and sent, so later entries start a fresh log and these are
    // not sent twice.
    rules.judgementLog.clear();
    // Blocks a second start while this period runs.
    rules.showTimeActive = true;
    PlayCall(m_links.laneSet1);
    PlayCall(m_links.startCameraListB);
    rules.Sound(kSoundShowTimeBoom);
    rules.RepeatingSound(kSoundElectricity);  // until the period's end stops every effect
    rules.Sound(kSoundShowTimeStart);
    // What the gauge holds beyond the level's need: 1200 with a need of 1000 leaves 200. The test
    // at the top keeps it from going negative.
    showTimeBase = dancer->gauge - dancer->GetCounter(showTimeLevel);
    // The session drains the gauge over the period and ends it.
    PlayShowTimePeriod& period = m_session.period;
    // Reset as a whole before it is filled, so nothing of an earlier period stays in a field not
    // set below.
    period                     = PlayShowTimePeriod{};
    period.active              = true;
    period.start               = rules.Now();
    period.length              = span;
    period.level               = showTimeLevel;
    period.baseGauge           = showTimeBase;

    if (m_setup.keyMode == 0) {
        // Direction 0 uses the three upright gauges, other directions the lean dial; key modes
        // other than 0 change neither.
        if (m_setup.noteDirection == 0) {
            // All three levels are cleared first, then the running one is lit, so two are never
            // lit together. Level 1 lights EnergyEft2 and EnergyLevel2.
            for (int i = 1; i <= 3; ++i) {
                Gauge(Control("EnergyProgress" + std::to_string(i)), 0);
                Show(Control("EnergyEft" + std::to_string(i)), false);
                Show(Control("EnergyLevel" + std::to_string(i)), false);
            }
            Show(Control("space"), false);
            Show(Control("EnergyEft" + std::to_string(showTimeLevel + 1)), true);
            Show(Control("EnergyLevel" + std::to_string(showTimeLevel + 1)), true);
        } else {
            Show(Control("space"), false);
            Restart(Effect("TransShowTimeLean1"));
            Show(Control("light"), false);
        }
    }
    return true;
}

// Game kind 11 takes the room's next stored item; the item battle asks the server for one when
// the player chose to use them by hand.
void CPlayScreen::UseStoredItem() {
    CPlayRules& rules = m_session.rules;
    // The branch goes by the room's game kind, as OnKey's test for 11 does, not by gameKind.
    if (m_setup.roomGameKind != 11) {
        if (rules.player.manualItems) {
            rules.SendEmpty(MSG_PLAY_ITEM_REWARD, 1);
        }
        return;
    }
    if (rules.room.storedItems == 0) {
        return;
    }
    // Taken by reference, so emptying slot below empties the room's own entry. The first filled
    // slot is used and the rest wait for later presses.
    for (uint8_t& slot : rules.room.itemSlots) {
        if (slot == PLAY_EMPTY_ITEM) {
            continue;
        }
        PlayCall(m_links.startNoteBlink);
        // The item has to be copied before its slot is emptied in the next line.
        rules.pendingItem = slot;
        slot              = PLAY_EMPTY_ITEM;
        rules.pendingTime = rules.Now();
        // The player's own seat counts as the sender of this item.
        rules.pendingSeat = rules.room.ownSeat;
        rules.Sound(kSoundOwnItemWarning);
        // Lowered together with the emptied slot, so the count and the slots keep agreeing.
        --rules.room.storedItems;
        return;
    }
}

void CPlayScreen::UseHuntTool() {
    const CDancer* const dancer = m_session.rules.dancer;
    // No ball while the last one's catch is still being shown.
    if (dancer == nullptr || dancer->status != 0 || dancer->life <= kLifeFloor ||
        m_session.phase != PLAY_PHASE_PLAYING || m_session.huntState.catchFlags[0] != 0 ||
        !m_links.huntTool) {
        return;
    }
    // The link answers with a tool from 0 to 2; other values send nothing.
    const int32_t tool = m_links.huntTool();
    if (tool < 0 || tool > 2) {
        return;
    }
    CMsg msg(MSG_HUNT_TOOL);
    PlayWrite(msg, static_cast<uint8_t>(tool));
    m_session.rules.Send(msg, 1);
}

// Besides answering the question, this guards its callers: once it is true, the own seat is a
// valid index and has a dancer. SendQuickPhrase and RequestWalk use both without a test of their
// own.
bool CPlayScreen::WaitingPlayer() const {
    const uint8_t seat = m_setup.ownSeat;
    return seat < PLAY_SEATS && m_session.DancerAtSeat(seat) != nullptr && m_links.waitingPlayer &&
           m_links.waitingPlayer();
}

void CPlayScreen::SendQuickPhrase(uint8_t n) {
    // WaitingPlayer stands before the spoken test because it checks the seat that indexes the
    // array.
    if (n > 9 || !WaitingPlayer() || spoken[m_setup.ownSeat]) {
        return;
    }
    const CDancer* const dancer = m_session.DancerAtSeat(m_setup.ownSeat);
    // Two messages go out: the phrase's number, then its text as an ordinary room chat line.
    CMsg                 phrase(MSG_PLAY_QUICK_PHRASE);
    PlayWrite(phrase, n);
    m_session.rules.Send(phrase);
    CMsg chat(MSG_CHAT_ROOM);
    // Gender 1 takes the second column, other values the first.
    chat << Gbk(kPhrases[n][dancer->gender == 1 ? 1 : 0]);
    m_session.rules.Send(chat);
    // The seat's phrase is spent: further digit keys do nothing while this is set.
    spoken[m_setup.ownSeat] = true;
}

void CPlayScreen::RequestWalk(uint8_t direction) {
    // The mark holds back the repeats of a key kept down, so one hold sends one request.
    if (!WaitingPlayer() || walking[m_setup.ownSeat]) {
        return;
    }
    const CDancer* const dancer = m_session.DancerAtSeat(m_setup.ownSeat);
    // Tests the dancer's own state, apart from the screen's mark: a dancer still walking gets no
    // new request even after the key was let go.
    if (dancer->walking != 0) {
        return;
    }
    CMsg msg(MSG_ROOM_WALK_REQUEST);
    PlayWrite(msg, direction);
    PlayWrite(msg, uint8_t{0});
    // The start position is sent with the direction, as x, y and z in turn.
    PlayWrite(msg, dancer->basePosition.x);
    PlayWrite(msg, dancer->basePosition.y);
    PlayWrite(msg, dancer->basePosition.z);
    m_session.rules.Send(msg);
    walking[m_setup.ownSeat] = true;
}

void CPlayScreen::OnKeyUp(uint32_t key) {
    // WaitingPlayer comes last but still before walking is indexed with the own seat.
    if (!inputEnabled || !PlayRoundKind(m_setup.gameKind) || !WaitingPlayer()) {
        return;
    }
    const bool arrow = key == KC_UP || key == KC_LEFT || key == KC_RIGHT || key == KC_DOWN;
    if (!arrow) {
        return;
    }
    // Read before it is cleared, because the report needs to know whether a walk had been asked
    // for. The release of one arrow ends the request even if another is held.
    const bool requested     = walking[m_setup.ownSeat];
    walking[m_setup.ownSeat] = false;
    m_session.ReportWalkStop(requested);
}

// Up goes back through the lines sent, Down forward; past either end the line stays.
void CPlayScreen::ChatHistory(uint32_t key) {
    auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control("ChatEdit"));
    if (edit == nullptr || edit->GetTextEngine() == nullptr ||
        !edit->GetTextEngine()->IsFocused() || (key != KC_UP && key != KC_DOWN)) {
        return;
    }
    CCtlEditText& text  = *edit->GetTextEngine();
    const auto    count = static_cast<int32_t>(chatHistory.size());
    // An index outside the history empties the line, so an empty history needs no case of its own.
    const auto    show  = [&](int32_t i) {
        text.SetText(i >= 0 && i < count ? chatHistory[static_cast<size_t>(i)].c_str() : "");
    };
    if (key == KC_UP) {
        // The first Up after a restart shows the newest line. With three lines sent, Up shows 2,
        // then 1, then 0 and stays there.
        if (historyRestart) {
            historyIndex   = count - 1;
            historyRestart = false;
            show(historyIndex);
        } else if (--historyIndex > 0) {
            show(historyIndex);
        } else {
            historyIndex = 0;
            show(0);
        }
        return;
    }
    if (historyRestart) {
        text.SetText("");
        // One past the newest line. historyRestart stays set, so an Up after this still begins
        // with the newest line.
        historyIndex = count;
    } else if (historyIndex + 1 < count) {
        show(++historyIndex);
    } else {
        show(count - 1);
    }
}

void CPlayScreen::ChatFocus() {
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control("ChatEdit"))) {
        SetEditFocus(*edit);
    }
}

// The control and row passed in are ignored, since the pick is read from the list's current
// selection.
void CPlayScreen::PickRow(Ctl2D::CCtlEventSink*, int32_t) {
    OnChatListPick();
}

// A picked line's sender becomes the addressee of the next line typed: "[name] " opens the chat
// line, which takes the focus. The player's own lines address nobody.
void CPlayScreen::OnChatListPick() {
    // A list that is missing or disabled counts as not readable, which lets the pick fall through
    // to the other one.
    const auto readable = [this](const char* name) -> Ctl2D::CCtlListCtrl* {
        auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(Control(name));
        return list != nullptr && !list->IsDisabled() ? list : nullptr;
    };
    // ChatList goes first; FriendChatList is read only when it is unavailable.
    Ctl2D::CCtlListCtrl* list = readable("ChatList");
    if (list == nullptr) {
        list = readable("FriendChatList");
    }
    if (list == nullptr) {
        return;
    }
    const std::string sender = list->GetItemSender(list->GetCurSel());
    if (sender.empty() || sender == m_setup.localName) {
        return;
    }
    auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control("ChatEdit"));
    if (edit == nullptr || edit->GetTextEngine() == nullptr) {
        return;
    }
    // Replaces whatever was typed: picking a line from "abc" leaves just "[abc] ".
    edit->GetTextEngine()->SetText(("[" + sender + "] ").c_str());
    SetEditFocus(*edit);
}
