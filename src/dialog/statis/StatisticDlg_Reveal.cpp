// The result dialog's frames: the rows come in one by one, then the experience rolls, the
// banner and the lucky number show, and the level task follows; beside the reveal run the
// online-time notice's countdown, the lucky roll and the 30 s auto-close.

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "dialog/statis/StatisticDlg.h"
#include "dialog/statis/StatisticDlg_local.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"

namespace {

// StepReveal measures each of these from m_stageTime, which it sets anew when a wait has run out,
// so the waits add up one after another.
constexpr uint32_t EXP_WAIT_MS      = STATIS_EXP_WAIT_MS;
constexpr uint32_t EXP_ROLL_WAIT_MS = STATIS_EXP_ROLL_WAIT_MS;
constexpr uint32_t BANNER_WAIT_MS   = STATIS_BANNER_WAIT_MS;
constexpr uint32_t LUCKY_WAIT_MS    = STATIS_LUCKY_WAIT_MS;
constexpr uint32_t TASK_WAIT_MS     = STATIS_TASK_WAIT_MS;

}  // namespace

// Runs one frame. The closed state is tested again after StepPartner and after AutoClose, so that
// no later step works on a dialog that has just been closed.
void CStatisticDlg::Update() {
    if (IsClosed()) {
        return;
    }
    // One clock reading serves all the steps that take a time, so their waits are judged against
    // the same moment.
    const uint32_t now = Now();
    ShowBossLogo();
    StepNotice(now);
    // Both match channels are left out here, just as StepLucky leaves them out when the number is
    // due.
    if (m_room.channelKind != CHANNEL_KIND_MATCH && m_room.channelKind != CHANNEL_KIND_STAGE_MATCH) {
        StepLuckyRoll(now);
    }
    StepPartner(now);
    if (IsClosed()) {
        return;
    }
    StepReveal(now);
    StepStageDecision(now);
    StepMatchAwards(now);
    AutoClose(now);
    if (IsClosed()) {
        return;
    }
    StepGifts(now);
    StepCertifiedEffect(now);
    m_freeModeResult.DropScaleEffects(m_room);
    m_freeModeResult.Update(m_room, now);
}

// A flag of -1 means no notice is running. FillOwnPanels sets it to 0 together with the kind and
// start time, and a false result from the step ends the countdown.
void CStatisticDlg::StepNotice(uint32_t now) {
    if (m_noticeFlag == -1 || UI() == nullptr) {
        return;
    }
    if (!StatisStepNotice(m_noticeKind, m_noticeStart, now)) {
        m_noticeFlag = -1;
    }
}

// Works from the arrival of the own row's lucky number until StepLucky clears m_luckyRolling. The
// next roll is timed from this one, so a slow frame is not made up for by extra rolls.
void CStatisticDlg::StepLuckyRoll(uint32_t now) {
    if (m_luckyRolling == 0 || !StatisLuckyRollDue(m_luckyTime, now)) {
        return;
    }
    m_luckyTime = now;
    StatisRollLucky(&m_rollSeed, now);
}

// Makes at most one step per frame, since the elapsed time is taken once before the switch.
void CStatisticDlg::StepReveal(uint32_t now) {
    const uint32_t waited = ClockElapsed(m_stageTime, now);
    switch (m_stage) {
        case STAGE_ROWS:
            // The first FillRow stamps m_stageTime, so the first row appears REVEAL_ROW_MS after
            // that and not after the dialog was opened.
            if (m_rowsStarted == 0 || waited < REVEAL_ROW_MS) {
                break;
            }
            m_stageTime = now;
            // Guards the array: a row beyond the available controls gets no effect or sound but is
            // still counted below.
            if (m_revealed < STATIS_ROWS) {
                StatisRestartEffect(m_rows[m_revealed].reveal);
                PlaySound(SOUND_ROW_REVEAL);
            }
            ++m_revealed;
            // Tested after the increment, so with m_rowCount at 4 the fourth row's tick already
            // moves on to the experience stage.
            if (m_revealed >= m_rowCount) {
                m_stage = STAGE_EXP;
            }
            break;
        case STAGE_EXP:
            if (waited >= EXP_WAIT_MS) {
                // Stamped before the call because StepExperience may choose the next stage, whose
                // wait must begin now.
                m_stageTime = now;
                StepExperience();
            }
            break;
        case STAGE_EXP_ROLL:
            // Nothing is drawn in this stage; it only leaves the rolling numbers time before the
            // banner.
            if (waited >= EXP_ROLL_WAIT_MS) {
                m_stageTime = now;
                m_stage     = STAGE_BANNER;
            }
            break;
        case STAGE_BANNER:
            if (waited >= BANNER_WAIT_MS) {
                m_stageTime = now;
                StepBanner();
            }
            break;
        case STAGE_LUCKY:
            if (waited >= LUCKY_WAIT_MS) {
                m_stageTime = now;
                StepLucky();
            }
            break;
        case STAGE_TASK:
            if (waited >= TASK_WAIT_MS) {
                m_stageTime = now;
                // The task is left out after a level-up, in a pet game, in the match channel or
                // when the row did not ask for it. The reveal ends in STAGE_DONE in either case.
                if (m_room.gameKind != STATIS_KIND_PET && m_levelPassed == 0 && m_showTask != 0 &&
                    m_room.channelKind != CHANNEL_KIND_MATCH) {
                    ShowLevelTask();
                    layerctl::Show("MissionDlg", true);
                }
                m_stage = STAGE_DONE;
            }
            break;
        default:
            break;
    }
}

// Shows the experience controls and picks the next stage: STAGE_EXP_ROLL if something rolls,
// STAGE_BANNER if there is nothing to wait for.
void CStatisticDlg::StepExperience() {
    if (m_room.gameKind == STATIS_KIND_PET) {
        // The stage stays at STAGE_EXP for a watcher, so the banner, lucky number and task never
        // follow, and the controls are hidden again after each EXP_WAIT_MS.
        if (m_spectator != 0) {
            for (const char* name : {"exp", "expadd", "expall"}) {
                layerctl::Show(name, false);
            }
            return;  // a watcher's pet panel goes no further
        }
        auto* const bar = layerctl::Find<Ctl2D::CCtlProgressBar>("pro_exp");
        layerctl::Show(bar, true);
        const auto percent = [this](uint32_t total) {
            return StatisPetPercent(total, static_cast<int32_t>(m_petLevel));
        };
        // Without a gain the bar goes straight to its place and the roll wait is skipped.
        if (m_petExpGain == 0) {
            if (bar != nullptr) {
                bar->SetPos(percent(m_petExpTotal));
            }
            layerctl::SetLabelText("petexp_num", FormatText("+%d EXP", 0));
            m_stage = STAGE_BANNER;
        } else {
            // The gain is added to the total here, once, because the stage changes right after. On
            // a level-up the bar starts from 0 instead, and neither the total nor the gain label
            // is touched.
            if (m_petLevelUp == 0) {
                m_petExpTotal += m_petExpGain;
                if (bar != nullptr) {
                    bar->SetPos(percent(m_petExpTotal));
                }
                layerctl::SetLabelText("petexp_num", FormatText("+%u EXP", m_petExpGain));
                PlaySound(SOUND_EXP_ROLL);
            } else if (bar != nullptr) {
                bar->SetPos(0);
            }
            m_stage = STAGE_EXP_ROLL;
        }
        return;
    }
    // A degree game swaps the money and experience controls for its own set, whose numbers
    // FillOwnPanels has already filled in.
    if (m_room.subKind == STATIS_SUB_DEGREE) {
        for (const char* name : {"G1", "G2", "G", "exp", "expadd", "expall"}) {
            layerctl::Show(name, false);
        }
        for (const char* name : {"statis_bg_degree", "NumLBG_Degree", "NumLBExp_Degree",
                                 "NumLAllTp_Degree", "LBAddedTp"}) {
            layerctl::Show(name, true);
        }
    } else {
        for (const char* name : {"exp", "expadd", "expall"}) {
            layerctl::Show(name, true);
        }
    }
    // Only the base gain decides: at 0 nothing rolls and the banner is next.
    if (m_baseGain == 0) {
        m_stage = STAGE_BANNER;
        return;
    }
    StatisRollExperience(m_baseGain, m_bonusGain, true);
    m_stage = STAGE_EXP_ROLL;
}

void CStatisticDlg::StepBanner() {
    // The flag keeps the banner and its sound to a single showing, while the stage moves on in
    // either case.
    if (m_bannerShown == 0) {
        m_bannerShown = 1;
        // Kinds 1 and 2 each have their own control; other kinds show no growth value.
        if (InChannelBelowMatch() && (m_growKind == 1 || m_growKind == 2)) {
            layerctl::Show("growvalue", true);
            layerctl::Show(m_growKind == 1 ? "growvalue1" : "growvalue2", true);
            if (UI() != nullptr) {
                StatisRestartEffect(UI()->FindEffect("scalgrow"));
            }
        }
        const auto banner = [](const char* control, const char* effect) {
            StatisShowBanner(control, effect);
        };
        if (m_spectator == 0) {
            // In a badge game, finishing as a winner is not enough: without the certification the
            // losing banner appears, and a missing player record counts as not passed. With it no
            // banner is shown. A loss takes the last branch as usual.
            if (m_win != 0 && m_room.subKind == STATIS_SUB_BADGE) {
                const CPlayerInfo* const local = LocalPlayerRecord();
                if (local == nullptr || local->certificationPassed == 0) {
                    banner("YouLose", "scalelose");
                }
            } else if (m_win != 0) {
                banner("YouWin", "scalewin");
            } else {
                banner("YouLose", "scalelose");
            }
        }
        // Must come after the banner choice, because it hides the banner that was just shown.
        if (m_room.subKind == STATIS_SUB_HUNT) {
            for (const char* name : {"YouWin", "YouLose", "G1", "G2", "G"}) {
                layerctl::Show(name, false);
            }
        }
        PlaySound(SOUND_BANNER);
    }
    m_stage = STAGE_LUCKY;
}

void CStatisticDlg::StepLucky() {
    // Set first so that the early return below also leads on to the task stage.
    m_stage = STAGE_TASK;
    if (m_room.channelKind == CHANNEL_KIND_MATCH || m_room.channelKind == CHANNEL_KIND_STAGE_MATCH ||
        m_luckyRolling == 0) {
        return;
    }
    PlaySound(SOUND_LUCKY);
    StatisRevealLucky(m_luckyNumber);
    // Stops StepLuckyRoll, which would otherwise roll over the number just revealed.
    m_luckyRolling = 0;
}
