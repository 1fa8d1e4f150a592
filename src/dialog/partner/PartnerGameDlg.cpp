/*
 * Plays a shuffled-cups game: it shows the prize, swaps the cups, lets the player pick one and
 * reveals the outcome. Update drives it through m_step, while a click or a server message can move
 * the step on from outside. Cup 1 always holds the prize, and m_place records at which place each
 * cup now stands, so pictures numbered by place are reached through it. Steps and pauses run on
 * LocalNow, the cups' motion on FrameNow. Afterwards the team's captain is asked whether to go on,
 * and silence counts as a stop.
 */
#include "dialog/partner/PartnerGameDlg.h"

#include <string>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlStatic.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/partner/PartnerUi_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/UIPicMgr.h"

namespace {

constexpr uint32_t kCupShowPrizeMs   = 3000;
constexpr uint32_t kCupSwapPauseMs   = 200;
constexpr uint32_t kCupCountdownMs   = 1000;
constexpr uint32_t kCupQuestionMs    = 6000;
constexpr uint32_t kCupAnswerMs      = 10000;
constexpr uint32_t kCupFadeMs        = 1000;
constexpr float    kCupSpeedPerLevel = 0.00125f;
constexpr int32_t  kCupAnswerYes     = 3;
constexpr int32_t  kCupAnswerNo      = 4;

// One source shared by all dialogs; while it is empty CupDraw falls back to CrtRand. Draws are
// reduced with % and used as indices, so a source must not return negative numbers.
std::function<int()>& CupRandom() {
    static std::function<int()> random;
    return random;
}

int CupDraw() {
    return CupRandom() ? CupRandom()() : CrtRand();
}

Ctl2D::CCtlEventSink* CupControl(const char* prefix, int32_t n) {
    return partnerui::FindNumbered(prefix, n);
}

Ctl2D::CCtlSprite* CupSprite(int32_t cup) {
    return dynamic_cast<Ctl2D::CCtlSprite*>(CupControl("BnGame", cup));
}

void CupSendContinue(int32_t value) {
    CMsg msg(MSG_PARTNER_CONTINUE);
    msg.WriteData(&value, sizeof value);
    GameSend(msg, 1);
}

// Gives the animation its own frames again and clears its finished mark; a mark left from an
// earlier run would make OpenedDone end the wait at once.
void CupRestart(Ctl2D::CCtlEventSink* control) {
    auto* const picture = dynamic_cast<Ctl2D::CCtlStatic*>(control);
    if (picture != nullptr && picture->GetBackground() != nullptr) {
        Ctl2D::CEftAnimation* const anim = picture->GetBackground();
        anim->SetFrames(anim->GetFrames());
        anim->SetFinished(false);
    }
}

}  // namespace

void CPartnerGameDlg::SetRandom(std::function<int()> random) {
    CupRandom() = std::move(random);
}

// Up to 600 points the level is the band's base plus a draw of 0 or 1: 150 points give 1 or 2, 151
// give 2 or 3, 600 give 4 or 5. Above 600 it is 5 without a draw.
int32_t CPartnerGameDlg::LevelOfPoints(uint16_t points) {
    if (points > 600) {
        return 5;
    }
    const int32_t base = points <= 150 ? 1 : points <= 300 ? 2 : points <= 450 ? 3 : 4;
    return base + CupDraw() % 2;
}

CPartnerGameDlg::CPartnerGameDlg(uint8_t resultByte) : m_resultByte(resultByte) {
    // Without a manager the points count as 0, which gives level 1 or 2. The level is drawn once
    // here and then sets both the speed and the number of swaps.
    const uint16_t points = g_pPartnerMgr != nullptr ? g_pPartnerMgr->GetMyTeam()->points : 0;
    m_level               = LevelOfPoints(points);
    SetEffectFlags(true, true, true);
}

CPartnerGameDlg::~CPartnerGameDlg() {
    // The go-on question's callback holds this dialog's pointer, so the boxes are closed first.
    partnerui::CloseBoxes(*this);
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

// A clock set in m_localTime takes precedence. Without it and without the instance manager the
// time stays 0, so the timed steps do not advance.
uint32_t CPartnerGameDlg::LocalNow() const {
    if (m_localTime) {
        return m_localTime();
    }
    return g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetLocalTime()->GetTime() : 0u;
}

uint32_t CPartnerGameDlg::FrameNow() const {
    if (m_frameTime) {
        return m_frameTime();
    }
    return g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetNormalTimer()->GetTime() : 0u;
}

void CPartnerGameDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics("PartnerGameDLG\\");  // once; later loads find it loaded
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the partner dialog shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    partnerui::Show(partnerui::Find("BnLeaveCheckInDlg"), false);
    partnerui::Bind(*this, partnerui::Find("BnLeaveCheckInDlg"), [this] { Close(); });
    // The cups are bound now but stay disabled until the shuffle ends. The lambda takes c by
    // value, so each cup reports its own number wherever it has moved.
    for (int32_t c = 0; c < CUPS; ++c) {
        Ctl2D::CCtlEventSink* const cup = CupControl("BnGame", c);
        partnerui::Bind(*this, cup, [this, c] { OnCupClick(c); });
        partnerui::Enable(cup, false);
        partnerui::Show(CupControl("LabelGame", c), false);
        partnerui::Show(CupControl("LabelGameopen", c), false);
        partnerui::Show(CupControl("LabelGameopenNo", c), false);
    }
    partnerui::SetCaptionText(partnerui::Find("time"), std::to_string(m_countdown));
    partnerui::Show(partnerui::Find("time"), false);
    for (const char* name : {"Labelmouse", "Labelsorry", "Labelgiveup"}) {
        partnerui::Show(partnerui::Find(name), false);
    }
    partnerui::Show(CupControl("LabelGame", 1), true);  // the prize under the middle cup
    // Makes the first frame of step 1 choose a pair of cups instead of continuing a motion that
    // has not begun.
    m_swapPending = true;
    m_stepTime    = LocalNow();
}

void CPartnerGameDlg::Update() {
    const uint32_t now = LocalNow();
    switch (m_step) {
        case 0:
            if (now - m_stepTime >= kCupShowPrizeMs) {
                partnerui::Show(CupControl("LabelGame", 1), false);
                m_stepTime = now;
                m_step     = 1;
            }
            break;
        case 1:
            ShuffleFrame();
            break;
        case 2:
            // Shows the number, then lowers it, once per second. From 2 it shows 2, 1 and 0, and
            // the same tick that shows 0 brings the counter to -1 and ends the choice as not won.
            if (now - m_stepTime >= kCupCountdownMs) {
                m_stepTime = now;
                partnerui::SetCaptionText(partnerui::Find("time"), std::to_string(m_countdown));
                partnerui::Show(partnerui::Find("time"), true);
                --m_countdown;
                if (m_countdown == -1) {
                    m_won  = 0;
                    m_step = 3;
                }
            }
            break;
        // Lasts a single frame, so the opening animation is started once and step 4 can wait for
        // it.
        case 3:
            Reveal();
            m_step = 4;
            break;
        case 4:
            // ShowResult is called every frame until it sets m_resultShown, which it puts off
            // while the opening still plays. After that the question waits for more than six
            // seconds.
            if (m_resultShown == 0) {
                ShowResult();
            } else if (now - m_stepTime > kCupQuestionMs) {
                AskToGoOn();
            }
            break;
        case 5:
            // The step lasts its full ten seconds even when an answer came early. Step 6 has no
            // case of its own, so the dialog then idles until a message or a close.
            if (now - m_stepTime >= kCupAnswerMs) {
                if (m_answered == 0) {
                    CupSendContinue(0);  // no answer is a stop
                    m_answered = 1;
                }
                m_step = 6;
            }
            break;
        default:
            break;
    }
}

// Does one frame of the shuffle. The first frame of a swap only picks the pair and its path, later
// ones move the cups, and after landing a short pause runs before the swap is counted.
void CPartnerGameDlg::ShuffleFrame() {
    if (m_swapPending) {
        partnerui::Show(partnerui::Find("LabelOpen"), false);
        const int32_t a = CupDraw() % CUPS;
        int32_t       b = CupDraw() % CUPS;
        // Draws again until the cups differ, so a source given to SetRandom has to vary or this
        // loop would not end.
        while (b == a) {
            b = CupDraw() % CUPS;
        }
        Ctl2D::CCtlSprite* const sa = CupSprite(a);
        Ctl2D::CCtlSprite* const sb = CupSprite(b);
        const float              ax =
            sa != nullptr ? sa->m_x : static_cast<float>(m_place[static_cast<size_t>(a)]);
        // Without a sprite the place number stands in for the coordinate, so the swap can still be
        // worked out.
        const float bx =
            sb != nullptr ? sb->m_x : static_cast<float>(m_place[static_cast<size_t>(b)]);
        // The moving cup is the left one and travels right, the other travels left. This keeps
        // m_fromX below m_toX and the speed positive.
        m_movingCup = ax < bx ? a : b;
        m_otherCup  = ax < bx ? b : a;
        m_fromX     = ax < bx ? ax : bx;
        m_toX       = ax < bx ? bx : ax;
        m_baseY     = sb != nullptr ? sb->m_y : 0.0f;
        // The places change at once, ahead of the pictures. From places 0, 1, 2 a swap of cups 0
        // and 1 gives 1, 0, 2, so the prize cup then stands at place 0.
        std::swap(m_place[static_cast<size_t>(a)], m_place[static_cast<size_t>(b)]);
        m_lift        = 3.0f;
        // The speed grows with the distance, so each swap of a level takes about the same time: 1
        // / (level * 0.00125) clock units, which is 800 at level 1 and 160 at level 5.
        m_speed       = (m_toX - m_fromX) * static_cast<float>(m_level) * kCupSpeedPerLevel;
        m_swapPending = false;
        m_motionTime  = FrameNow();
        return;
    }
    Ctl2D::CCtlSprite* const moving  = CupSprite(m_movingCup);
    Ctl2D::CCtlSprite* const other   = CupSprite(m_otherCup);
    const uint32_t           frame   = FrameNow();
    // Scaled by the time since the last motion frame, so the sideways speed does not depend on the
    // frame rate.
    const float              step    = static_cast<float>(frame - m_motionTime) * m_speed;
    const float              movingX = moving != nullptr ? moving->m_x : m_toX;
    const float              otherX  = other != nullptr ? other->m_x : m_fromX;
    // Moves only while both cups would stay short of their goals. A step that reaches or passes
    // one falls through to the landing, as does a missing sprite, whose position is taken as its
    // goal.
    if (movingX + step < m_toX && otherX - step > m_fromX) {
        // The vertical direction turns at the midpoint, for a path from 100 to 300 at 200, and the
        // two cups move opposite ways so that they pass around each other.
        m_lift = m_fromX + (m_toX - m_fromX) * 0.5f < movingX ? -3.0f : 3.0f;
        if (moving != nullptr && other != nullptr) {
            moving->m_x += step;
            moving->m_y += m_lift;
            other->m_x -= step;
            other->m_y -= m_lift;
            moving->UpdateTransform();
            other->UpdateTransform();
        }
        m_motionTime = frame;
        return;
    }
    // Puts both cups exactly on their goals. The vertical step is fixed per frame and the frames
    // before and after the midpoint may differ in number, so the height would otherwise drift from
    // swap to swap.
    if (moving != nullptr && other != nullptr) {
        moving->m_x = m_toX;
        moving->m_y = m_baseY;
        other->m_x  = m_fromX;
        other->m_y  = m_baseY;
        moving->UpdateTransform();
        other->UpdateTransform();
    }
    const uint32_t now = LocalNow();
    // During the pause the cups already stand on their goals, so each frame comes back here; the
    // flag keeps the pause's start from being reset.
    if (!m_pauseStarted) {
        m_pauseStarted = true;
        m_pauseTime    = now;
    }
    if (now - m_pauseTime > kCupSwapPauseMs) {
        ++m_swapsDone;
        m_pauseStarted = false;
        m_swapPending  = true;
    }
    // The number of swaps follows the level: 10 at level 1, 30 at level 5. Only now can the cups
    // be clicked.
    if (m_swapsDone >= (m_level + 1) * 5) {
        for (int32_t c = 0; c < CUPS; ++c) {
            partnerui::Show(CupControl("LabelGame", c), true);
            partnerui::Enable(CupControl("BnGame", c), true);
        }
        partnerui::Show(partnerui::Find("Labelmouse"), true);
        m_stepTime = now;
        m_step     = 2;
    }
}

void CPartnerGameDlg::OnCupClick(int32_t cup) {
    if (m_step != 2 || cup < 0 || cup >= CUPS) {
        return;
    }
    m_clickedCup = cup;
    // A wrong cup is lost at once without asking the server. The prize cup is only a request: the
    // win comes with MSG_CUP_PRIZE, and until then step 2 and its countdown go on.
    if (cup == 1) {
        CMsg msg(MSG_CUP_PICK);
        MsgWriteByte(msg, m_resultByte);
        GameSend(msg, 1);  // the countdown runs on while the server answers
    } else {
        m_won  = 0;
        m_step = 3;
    }
}

void CPartnerGameDlg::Reveal() {
    m_revealOpened = false;
    // The start of the wait that OpenedDone measures, so it is taken together with the restart of
    // the opening animation.
    m_revealTime   = LocalNow();
    for (int32_t c = 0; c < CUPS; ++c) {
        partnerui::Show(CupControl("LabelGame", c), false);
        partnerui::Enable(CupControl("BnGame", c), false);
    }
    // The opening pictures are numbered by place, so the clicked cup is translated through
    // m_place. With no click nothing opens.
    if (m_clickedCup == 1) {
        const int32_t place = m_place[1];
        partnerui::Show(CupControl("LabelGame", place), true);
        partnerui::Show(CupControl("LabelGameopen", place), true);
        CupRestart(CupControl("LabelGameopen", place));
        m_revealOpened = true;
    } else if (m_clickedCup >= 0) {
        const int32_t place = m_place[static_cast<size_t>(m_clickedCup)];
        partnerui::Show(CupControl("LabelGameopenNo", place), true);
        CupRestart(CupControl("LabelGameopenNo", place));
        m_revealOpened = true;
    }
}

bool CPartnerGameDlg::OpenedDone(const char* prefix, int32_t place) const {
    const auto* const picture = dynamic_cast<Ctl2D::CCtlStatic*>(CupControl(prefix, place));
    if (picture == nullptr || picture->GetBackground() == nullptr) {
        return true;  // nothing to wait for
    }
    const Ctl2D::CEftAnimation* const anim = picture->GetBackground();
    // A round of its frames on the dialog's clock also ends the wait: a picture that loops
    // never reports itself finished.
    const uint32_t round = static_cast<uint32_t>(anim->GetFrames().size()) * anim->GetElapse();
    // With 10 frames and an elapse of 100, the wait ends 1000 clock units after the reveal at the
    // latest.
    return anim->GetFrames().empty() || anim->IsFinished() || LocalNow() - m_revealTime >= round;
}

// Tells three endings apart: no cup clicked, won, and lost. A return while the opening still plays
// leaves m_resultShown at 0, so Update calls again next frame.
void CPartnerGameDlg::ShowResult() {
    if (m_clickedCup < 0) {
        partnerui::Show(partnerui::Find("Labelgiveup"), true);
    } else if (m_won != 0) {
        if (!OpenedDone("LabelGameopen", m_place[1])) {
            return;
        }
        std::string text;
        if (m_prizeKind == 1) {
            text = Gbk("恭喜您获得") + std::to_string(m_prizeAmount) + Gbk("个钻石");
        } else if (m_prizeKind == 2) {
            text = Gbk("恭喜您获得") + std::to_string(m_prizeAmount) + Gbk("个彩钻");
        } else if (m_prizeKind == 3) {
            text = Gbk("恭喜您获得") + std::to_string(m_prizeAmount) + Gbk("G币");
        }
        if (UI() != nullptr) {
            UI()->OpenMessageBox(partnerui::BOX_NOTICE, 0, 0, 0);
            UI()->SetMessageString(text);
        }
    } else {
        // Cup 1 without its 4116 opened the prize cup: that opening is the one to wait for.
        const bool prizeCup = m_clickedCup == 1;
        if (!OpenedDone(prizeCup ? "LabelGameopen" : "LabelGameopenNo",
                        m_place[static_cast<size_t>(m_clickedCup)])) {
            return;
        }
        partnerui::Show(partnerui::Find("Labelsorry"), true);
        // After a loss the prize is shown where it really stands. Its opening is restarted only
        // when another cup was picked, since Reveal has already played it for the prize cup.
        const int32_t place = m_place[1];
        partnerui::Show(CupControl("LabelGame", place), true);
        partnerui::Show(CupControl("LabelGameopen", place), true);
        if (!prizeCup) {
            CupRestart(CupControl("LabelGameopen", place));
        }
    }
    m_resultShown = 1;
    // Restarts the step's clock, so the wait before the question counts from the shown result and
    // not from the reveal.
    m_stepTime    = LocalNow();
}

void CPartnerGameDlg::AskToGoOn() {
    // Update repeats this call every frame for a player who is not the captain, because the step
    // stays 4. The flag limits the master's message to one.
    if (m_reportMaster) {
        if (g_pRoomData != nullptr && g_pRoomData->m_masterSeat == g_pRoomData->m_ownSeat) {
            GameSend(CMsg(MSG_PARTNER_UNDECIDED), 1);
        }
        m_reportMaster = false;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    // The captain is recognised by comparing nicknames as text. Without a manager or a local
    // player record no question is asked either.
    if (g_pPartnerMgr == nullptr || local == nullptr ||
        TextOf(g_pPartnerMgr->GetMyTeam()->captain) != TextOf(local->nickname)) {
        return;  // not the captain: wait for the server's word
    }
    partnerui::Ask(*this, partnerui::BOX_YES_NO, Gbk("要继续挑战吗？"),
                   [this](int32_t button) { OnContinueAnswer(button); });
    // Step 5 starts the ten seconds in which the captain may answer.
    m_step     = 5;
    m_stepTime = LocalNow();
}

void CPartnerGameDlg::OnContinueAnswer(int32_t button) {
    // Set before the button is looked at, so the timeout in Update does not send a stop after an
    // answer.
    m_answered = 1;
    if (button == kCupAnswerYes) {
        CupSendContinue(1);
    } else if (button == kCupAnswerNo) {
        CupSendContinue(0);
    }
}

void CPartnerGameDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_CUP_PRIZE: {
            int32_t kind   = 0;
            int32_t amount = 0;
            msg->ReadData(&kind, sizeof kind);
            msg->ReadData(&amount, sizeof amount);
            // Both values are read into locals first, so a message that is too short leaves the
            // prize and the step unchanged.
            if (msg->IsBad()) {
                return;
            }
            m_prizeKind   = kind;
            m_prizeAmount = amount;
            // Going back to step 3 makes Update reveal the cup and show the result again, now as a
            // win, even if the countdown had already ended in a loss.
            m_won         = 1;
            m_resultShown = 0;  // a late prize is still shown
            m_step        = 3;
            break;
        }
        case MSG_SERVER_MOVED:
        case MSG_MATCH_LOBBY_RETURN:
            // Both messages end the dialog in the same way and differ only in the state recorded
            // here, which is set before the dialog closes.
            m_nextState = msg->GetID() == MSG_SERVER_MOVED ? NEXT_SERVERS : NEXT_MATCH_LOBBY;
            if (UI() != nullptr) {
                UI()->FadeOut(kCupFadeMs);
            }
            Close();
            break;
        default:
            break;
    }
}
