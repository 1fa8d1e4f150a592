// The result dialog's frames: the rows come in one by one, then the experience rolls, the
// banner and the lucky number show, and the level task follows; beside the reveal run the
// online-time notice's countdown, the lucky roll and the 30 s auto-close.

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "dialog/statis/StatisticDlg.h"
#include "dialog/statis/StatisticDlg_local.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "gamedata/RoomData.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"

namespace {

constexpr uint32_t EXP_WAIT_MS      = 1500;
constexpr uint32_t EXP_ROLL_WAIT_MS = 500;
constexpr uint32_t BANNER_WAIT_MS   = 500;
constexpr uint32_t LUCKY_WAIT_MS    = 300;
constexpr uint32_t TASK_WAIT_MS     = 500;
constexpr uint32_t NOTICE_MS        = 60000;
constexpr uint32_t LUCKY_STEP_MS    = 100;

constexpr const char* ONLINE_NOTICES[] = {
    "您已进入不健康游戏时间，为了您的健康，请您立即下线休息。如不下线，您的身体将受到损害，"
    "您的收益已降为零，直到您的累计下线时间满5小时后，才能恢复正常。",
    "您已经进入疲劳游戏时间，您的游戏收益将降为正常值的50％，为了您的健康，请尽快下线休息，"
    "做适当身体活动，合理安排学习生活",
    "您累计在线时间已满3小时，请您下线休息，做适当身体活动",
    "您累计在线时间已满2小时",
    "您累计在线时间已满1小时",
};

}  // namespace

void CStatisticDlg::Update() {
    if (IsClosed()) {
        return;
    }
    const uint32_t now = Now();
    ShowBossLogo();
    StepNotice(now);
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
}

void CStatisticDlg::StepNotice(uint32_t now) {
    if (m_noticeFlag == -1 || g_pMrvUIMgr == nullptr) {
        return;
    }
    const uint32_t spent = ClockElapsed(m_noticeStart, now);
    if (spent > NOTICE_MS) {
        g_pMrvUIMgr->CloseMessageBox();
        m_noticeFlag = -1;
        return;
    }
    if (m_noticeKind >= 0 && m_noticeKind < static_cast<int32_t>(std::size(ONLINE_NOTICES))) {
        const int32_t seconds = static_cast<int32_t>((NOTICE_MS - spent) / 1000 + 1);
        g_pMrvUIMgr->SetMessageString(
            StatisFormat("%s (%ds)", Gbk(ONLINE_NOTICES[m_noticeKind]).c_str(), seconds));
    }
}

void CStatisticDlg::StepLuckyRoll(uint32_t now) {
    if (m_luckyRolling == 0 || ClockElapsed(m_luckyTime, now) < LUCKY_STEP_MS) {
        return;
    }
    m_luckyTime = now;
    // Only a show of chance: the number that counts is the server's.
    m_rollSeed = m_rollSeed * 214013u + 2531011u + now;
    StatisSetNumber("bai", static_cast<int32_t>((m_rollSeed >> 16) % 1000));
}

void CStatisticDlg::StepReveal(uint32_t now) {
    const uint32_t waited = ClockElapsed(m_stageTime, now);
    switch (m_stage) {
        case STAGE_ROWS:
            if (m_rowsStarted == 0 || waited < REVEAL_ROW_MS) {
                break;
            }
            m_stageTime = now;
            if (m_revealed < STATIS_ROWS) {
                StatisRestartEffect(m_rows[m_revealed].reveal);
                PlaySound(SOUND_ROW_REVEAL);
            }
            ++m_revealed;
            if (m_revealed >= m_rowCount) {
                m_stage = STAGE_EXP;
            }
            break;
        case STAGE_EXP:
            if (waited >= EXP_WAIT_MS) {
                m_stageTime = now;
                StepExperience();
            }
            break;
        case STAGE_EXP_ROLL:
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
                if (m_room.gameKind != STATIS_KIND_PET && m_levelPassed == 0 && m_showTask != 0 &&
                    m_room.channelKind != CHANNEL_KIND_MATCH) {
                    ShowLevelTask();
                    StatisShow("MissionDlg", true);
                }
                m_stage = STAGE_DONE;
            }
            break;
        default:
            break;
    }
}

void CStatisticDlg::StepExperience() {
    if (m_room.gameKind == STATIS_KIND_PET) {
        if (m_spectator != 0) {
            for (const char* name : {"exp", "expadd", "expall"}) {
                StatisShow(name, false);
            }
            return;  // a watcher's pet panel goes no further
        }
        auto* const bar  = StatisControlAs<Ctl2D::CCtlProgressBar>("pro_exp");
        StatisShow(bar, true);
        const int32_t need = PetLevelNeed(static_cast<int32_t>(m_petLevel));
        const auto percent = [need](uint32_t total) {
            return need > 0 ? static_cast<int32_t>(uint64_t{total} * 100 / static_cast<uint32_t>(need)) : 0;
        };
        if (m_petExpGain == 0) {
            if (bar != nullptr) {
                bar->SetPos(percent(m_petExpTotal));
            }
            StatisSetText("petexp_num", StatisFormat("+%d EXP", 0));
            m_stage = STAGE_BANNER;
        } else {
            if (m_petLevelUp == 0) {
                m_petExpTotal += m_petExpGain;
                if (bar != nullptr) {
                    bar->SetPos(percent(m_petExpTotal));
                }
                StatisSetText("petexp_num", StatisFormat("+%u EXP", m_petExpGain));
                PlaySound(SOUND_EXP_ROLL);
            } else if (bar != nullptr) {
                bar->SetPos(0);
            }
            m_stage = STAGE_EXP_ROLL;
        }
        return;
    }
    if (m_room.subKind == STATIS_SUB_DEGREE) {
        for (const char* name : {"G1", "G2", "G", "exp", "expadd", "expall"}) {
            StatisShow(name, false);
        }
        for (const char* name : {"statis_bg_degree", "NumLBG_Degree", "NumLBExp_Degree",
                                 "NumLAllTp_Degree", "LBAddedTp"}) {
            StatisShow(name, true);
        }
    } else {
        for (const char* name : {"exp", "expadd", "expall"}) {
            StatisShow(name, true);
        }
    }
    if (m_baseGain == 0) {
        m_stage = STAGE_BANNER;
        return;
    }
    const uint32_t base = m_baseGain > EXP_ROLL_CAP ? EXP_ROLL_CAP : m_baseGain;
    for (const auto& [name, value] : {std::pair{"exp", base}, std::pair{"expadd", m_bonusGain},
                                      std::pair{"expall", base + m_bonusGain}}) {
        if (auto* const number = StatisControlAs<Ctl2D::CCtlNumLabel>(name)) {
            number->SetAnimating(true);
            number->RollTo(static_cast<int32_t>(value));
        } else {
            StatisSetNumber(name, static_cast<int32_t>(value));
        }
    }
    m_stage = STAGE_EXP_ROLL;
}

void CStatisticDlg::StepBanner() {
    if (m_bannerShown == 0) {
        m_bannerShown = 1;
        if (InChannelBelowMatch() && (m_growKind == 1 || m_growKind == 2)) {
            StatisShow("growvalue", true);
            StatisShow(m_growKind == 1 ? "growvalue1" : "growvalue2", true);
            if (g_pMrvUIMgr != nullptr) {
                StatisRestartEffect(g_pMrvUIMgr->FindEffect("scalgrow"));
            }
        }
        const auto banner = [](const char* control, const char* effect) {
            Ctl2D::ICtlEffect* const scale = g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->FindEffect(effect) : nullptr;
            if (scale != nullptr) {
                StatisShow(control, true);
                StatisRestartEffect(scale);
            }
        };
        if (m_spectator == 0) {
            if (m_win != 0 && m_room.subKind == STATIS_SUB_BADGE) {
                const CPlayerInfo* const local =
                    g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr;
                if (local == nullptr || local->certificationPassed == 0) {
                    banner("YouLose", "scalelose");
                }
            } else if (m_win != 0) {
                banner("YouWin", "scalewin");
            } else {
                banner("YouLose", "scalelose");
            }
        }
        if (m_room.subKind == STATIS_SUB_HUNT) {
            for (const char* name : {"YouWin", "YouLose", "G1", "G2", "G"}) {
                StatisShow(name, false);
            }
        }
        PlaySound(SOUND_BANNER);
    }
    m_stage = STAGE_LUCKY;
}

void CStatisticDlg::StepLucky() {
    m_stage = STAGE_TASK;
    if (m_room.channelKind == CHANNEL_KIND_MATCH || m_room.channelKind == CHANNEL_KIND_STAGE_MATCH ||
        m_luckyRolling == 0) {
        return;
    }
    StatisSetNumber("bai", static_cast<int32_t>(m_luckyNumber));
    PlaySound(SOUND_LUCKY);
    StatisEnable("close", true);
    StatisShow("hua", false);
    StatisSetText("hqian", StatisFormat("%u", m_luckyNumber));
    StatisShow("hqian", true);
    m_luckyRolling = 0;
}
