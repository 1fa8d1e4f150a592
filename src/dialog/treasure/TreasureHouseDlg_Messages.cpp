// The treasure house's replies and the smash reveal. Every reply is read whole first; a short
// one is logged and changes nothing. Refusals show their two-line notice and leave the counters.

#include <cstdio>
#include <string>

#include "2DControl/CtlNumLabel.h"
#include "2DControl/FormatText.h"
#include "dialog/LayerControls.h"
#include "dialog/treasure/TreasureHouseDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

// The code goes into the file name unpadded, so code 7 gives "price_7.an".
std::string TreasurePrice(int32_t code) {
    return FormatText("price_%d.an", code);
}

// The jar's place in the 3D view: rows of three, jar 1 top left.
Vec3 TreasureJarPosition(int32_t jar) {
    // Jars count from 0 here, while the control names count from 1. Jar 5 is row 1, column 2,
    // which gives x = -27 + 50 = 23 and y = 61 - 23 = 38. Columns step 25 to the right and rows 23
    // down.
    const int32_t row = jar / 3, column = jar % 3;
    return {static_cast<float>(-27 + 25 * column), static_cast<float>(61 - 23 * row), 0.0f};
}

}  // namespace

// The handlers take the message by reference, so null has to be turned away here. Ids without a
// case are ignored.
void CTreasureHouseDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_TREASURE_STATE:
            OnStateAck(*msg);
            break;
        case MSG_TREASURE_FLIP_ACK:
            OnFlipAck(*msg);
            break;
        case MSG_TREASURE_REFRESH_ACK:
            OnRefreshAck(*msg);
            break;
        case MSG_TREASURE_EXCHANGE_ACK:
            OnExchangeAck(*msg);
            break;
        case MSG_TREASURE_BUY_CHANCES_ACK:
            OnBuyChanceAck(*msg);
            break;
        case MSG_TREASURE_SMASH_ACK:
            OnSmashAck(*msg);
            break;
        case MSG_TREASURE_DEVIL_AWAY_ACK:
            OnDevilAck(*msg);
            break;
        case MSG_MONEY:
            OnMoneyAck(*msg);
            break;
        default:
            break;
    }
}

void CTreasureHouseDlg::OnStateAck(CMsg& msg) {
    treasure::TreasureState state;
    if (!treasure::ReadTreasureState(msg, &state)) {
        return;
    }
    // The count is rebuilt from the slots further down, so it must start from zero; otherwise a
    // second state reply would add its slots to those of the first.
    m_obtainedUsed = 0;
    if (state.result != 0) {
        return;
    }
    m_badges    = state.badges;
    m_hammers   = state.hammers;
    m_used      = state.used;
    m_total     = state.total;
    m_jars      = state.jars;
    m_loginDays = state.loginDays;
    m_obtained  = state.obtained;
    m_coupons   = state.coupons;
    m_refreshes = state.refreshes;
    m_bought    = state.bought;
    // A devil code anywhere on the board raises the flag; nothing here lowers it, that is left to
    // OnDevilAck. The gold jar is still unbroken, so its picture goes on all button states rather
    // than only the pushed one.
    for (int32_t jar = 0; jar < treasure::JARS; ++jar) {
        const int32_t code = m_jars[static_cast<size_t>(jar)];
        if (code == treasure::OUTCOME_DEVIL) {
            m_devil = true;
        } else if (code == treasure::JAR_GOLD) {
            SetJarAllStates(jar, "gold.an");
        }
    }
    // A nonzero entry is a slot already taken. With three of them the count is 3, and the next
    // smash raises it to 4 and is drawn in slot 4.
    for (const int32_t entry : m_obtained) {
        if (entry != 0) {
            m_obtainedUsed = treasure::MoveCount(m_obtainedUsed, 1);
        }
    }

    layerctl::Show("HammerNum", false);
    layerctl::Show("usenum", false);
    // The labels are zero-padded: 7 days reads "007". The used count carries the slash, as in
    // "03/", and ShowTotalChances supplies the total separately.
    layerctl::SetLabelText("numday", FormatText("%03d", m_loginDays));
    layerctl::SetLabelText("numhammer", FormatText("%02d", m_hammers));
    layerctl::SetLabelText("numuse", FormatText("%02d/", m_used));
    ShowTotalChances();

    // Slots advance only on nonzero entries, so the pictures close up over gaps. Wings take a slot
    // but draw nothing, as in the reveal: for entries A, 0, wings, B, slot 1 shows A, slot 2 stays
    // bare and slot 3 shows B.
    int32_t slot = 1;
    for (const int32_t entry : m_obtained) {
        if (entry == 0) {
            continue;
        }
        if (entry != treasure::OUTCOME_WINGS) {
            ShowObtained(slot, entry);
        }
        ++slot;
    }
    for (int32_t jar = 0; jar < treasure::JARS; ++jar) {
        const int32_t code = m_jars[static_cast<size_t>(jar)];
        // A code other than whole or gold means the jar was smashed, so it is shown pushed with
        // its outcome.
        if (code != treasure::JAR_WHOLE && code != treasure::JAR_GOLD) {
            SetJarPushed(jar, TreasurePrice(code));
        }
    }
    for (int32_t i = 0; i < treasure::BADGES; ++i) {
        const int32_t code = m_badges[static_cast<size_t>(i)];
        if (code != 0) {
            SetPicture(layerctl::Named("badgeempty%d", i + 1), FormatText("%d.an", code));
        }
    }
}

// Turning the board over reveals the codes of all nine jars and disables each jar, so none can be
// smashed until OnRefreshAck enables them again. Codes without a picture leave the jar's look
// alone. The window itself is enabled whatever the result.
void CTreasureHouseDlg::OnFlipAck(CMsg& msg) {
    treasure::TreasureJars reply;
    if (!treasure::ReadTreasureJars(msg, &reply)) {
        return;
    }
    if (reply.result == 0) {
        layerctl::Show("WinMainNoticeOK1", false);
        m_jars = reply.jars;
        for (int32_t jar = 0; jar < treasure::JARS; ++jar) {
            const int32_t code = m_jars[static_cast<size_t>(jar)];
            if (treasure::IsPictureCode(code)) {
                SetJarPushed(jar, TreasurePrice(code));
            }
            layerctl::Enable(layerctl::Named("jar%d", jar + 1), false);
        }
    }
    layerctl::Enable("WinMainTH", true);
}

void CTreasureHouseDlg::OnRefreshAck(CMsg& msg) {
    treasure::TreasureJars reply;
    if (!treasure::ReadTreasureJars(msg, &reply)) {
        return;
    }
    switch (reply.result) {
        case 0:
            layerctl::Enable("WinMainTH", true);
            layerctl::Show("WinMainNoticeOK2", false);
            // This count also picks the currency named in the refusal below, so it has to move
            // with each successful refresh.
            m_refreshes = treasure::MoveCount(m_refreshes, 1);
            // Every jar goes back to its own whole picture first. The gold pass must follow, or
            // this loop would paint over the gold jar.
            for (int32_t jar = 0; jar < treasure::JARS; ++jar) {
                SetJarAllStates(jar, layerctl::Named("jar%d.an", jar + 1));
                layerctl::Enable(layerctl::Named("jar%d", jar + 1), true);
            }
            // The new board's codes are not kept: only the gold jar shows.
            for (int32_t jar = 0; jar < treasure::JARS; ++jar) {
                if (reply.jars[static_cast<size_t>(jar)] == treasure::JAR_GOLD) {
                    SetJarAllStates(jar, "gold.an");
                }
            }
            break;
        case 1:
            layerctl::Enable("WinMainTH", false);
            // The count holds refreshes already done: with 0 to 2 the refusal speaks of G coins,
            // from 3 on of M coins.
            if (m_refreshes > 2) {
                ShowNotice(1, "对不起，M币不足！", "请去充值");
            } else {
                ShowNotice(1, "所需G币不足", "");
            }
            layerctl::Show("WinMainNoticeOK2", false);
            break;
        // The server refused because of a devil, so the flag is raised here even if the dialog did
        // not know of one.
        case -1:
            m_devil = true;
            layerctl::Show("WinMainNoticeOK2", false);
            ShowDevilPanel();
            break;
        default:
            break;
    }
}

void CTreasureHouseDlg::OnExchangeAck(CMsg& msg) {
    treasure::TreasureResult reply;
    if (!treasure::ReadTreasureResult(msg, false, &reply)) {
        return;
    }
    if (reply.result == 0) {
        // The reply is read without a value, so the price is looked up locally from the player's
        // sex and the prize now selected. It is widened to 64 bits before the minus sign is
        // applied.
        m_coupons = treasure::MoveCount(
            m_coupons, -int64_t{treasure::PrizeFor(LocalIsMale(), m_currentPrize).cost});
        if (auto* const coupons = layerctl::Find<Ctl2D::CCtlNumLabel>("volumesNum")) {
            coupons->SetSignedNumber(m_coupons);
        }
        ShowNotice(2, "你成功兑换了道具，", "请去邮件查收");
    } else if (reply.result == 1) {
        ShowNotice(2, "你还没达到所需的数量，", "请继续收集");
    }
}

void CTreasureHouseDlg::OnBuyChanceAck(CMsg& msg) {
    treasure::TreasureResult reply;
    if (!treasure::ReadTreasureResult(msg, true, &reply)) {
        return;
    }
    // The purchase prompt closes on every readable reply, whether the purchase went through or
    // not.
    layerctl::Show("WinMainNoticeOK3", false);
    switch (reply.result) {
        case 0: {
            m_total  = treasure::MoveCount(m_total, reply.value);
            m_bought = 1;
            ShowTotalChances();
            // The pieces have already been through Gbk, so the text goes straight to the labels;
            // ShowNotice expects UTF-8.
            const std::string text =
                Gbk("您成功购买了") + std::to_string(reply.value) + Gbk("次使用机会");
            layerctl::Enable("WinMainTH", false);
            layerctl::Show("WinMainNotice1", true);
            layerctl::SetLabelText("NoticeTip11", text);
            layerctl::SetLabelText("NoticeTip12", "");
            break;
        }
        case 1:
            ShowNotice(1, "对不起，M币不足！", "请去充值");
            break;
        case -2:
            ShowNotice(1, "每天最多购买五次，", "请明天再来");
            break;
        default:
            break;
    }
}

// First half of a smash. The counters move and the outcome is parked in m_pendingOutcome, while
// OnSmashRevealed shows it when the countdown ends. The window is disabled before the result is
// looked at, so refusals also put their notice over a disabled board. Hammer mode is dropped for
// every result and restored only on success.
void CTreasureHouseDlg::OnSmashAck(CMsg& msg) {
    treasure::TreasureResult reply;
    if (!treasure::ReadTreasureResult(msg, true, &reply)) {
        return;
    }
    m_hover      = 0;
    m_hammerMode = false;
    layerctl::Enable("WinMainTH", false);
    switch (reply.result) {
        case 0: {
            m_pendingOutcome = reply.value;
            m_hammerMode     = true;
            // A slot is taken for every successful smash, whatever the outcome, and the reveal
            // uses this count as the slot number.
            m_obtainedUsed   = treasure::MoveCount(m_obtainedUsed, 1);
            SetJarPushed(m_selectedJar, "price.an");
            layerctl::Show("Lantern", true);
            // Only the numbers change now; their labels wait for the reveal. With 5 hammers and 2
            // uses the fields become 4 and 3 at once, and "04" and "03/" appear when the countdown
            // ends.
            m_hammers = treasure::MoveCount(m_hammers, -1);
            m_used    = treasure::MoveCount(m_used, 1);
            const Vec3 none{0, 0, 0}, scale{15, 15, 15};
            m_smashEffect.SetTransform(TreasureJarPosition(m_selectedJar), none, scale);
            m_smashEffect.Create(SMASH_EFFECT, 2, 2, 0, nullptr, nullptr);
            // Raised before the timer starts, because OnSmashRevealed ignores a countdown that
            // arrives without it.
            m_revealing = true;
            if (g_pCountdownMgr != nullptr) {
                g_pCountdownMgr->SyncAndSetDefaultTimer(COUNTDOWN_GROUP, treasure::REVEAL_SECS);
            }
            break;
        }
        case -1:
        case -2:
            ShowNotice(1, "你还没有砸罐子的机会", "");
            break;
        case -3:
            ShowNotice(1, "您今天的砸罐子机会已经使用完，", "要继续请购买。");
            break;
        case -4:
            ShowNotice(1, "你没有道具锤子", "请去跳几局吧");
            break;
        case -5:
            ShowDevilPanel();
            break;
        case -6:
            ShowNotice(1, "每日0时系统更新，", "请重新登录藏宝屋。");
            break;
        default:
            break;
    }
}

// Second half of a smash. The flag is cleared at once so that each smash is revealed a single
// time; a repeated call would otherwise credit a chance or coupon twice.
void CTreasureHouseDlg::OnSmashRevealed(const CCountdownKey& /*key*/) {
    if (!m_revealing) {
        return;
    }
    m_revealing        = false;
    const int32_t code = m_pendingOutcome;
    m_smashEffect.Reset();
    // An outcome without a picture keeps the "price.an" that OnSmashAck put on the jar.
    if (treasure::IsPictureCode(code)) {
        SetJarPushed(m_selectedJar, TreasurePrice(code));
    }
    // The window is enabled before the switch, so whatever a notice or the devil panel does to it
    // afterwards has the last word.
    layerctl::Enable("WinMainTH", true);
    layerctl::Show("Lantern", false);
    layerctl::SetLabelText("numhammer", FormatText("%02d", m_hammers));
    layerctl::SetLabelText("numuse", FormatText("%02d/", m_used));
    if (code != treasure::OUTCOME_WINGS) {
        ShowObtained(m_obtainedUsed, code);  // past the tenth slot nothing shows
    }
    switch (code) {
        case treasure::OUTCOME_NOTHING:
            ShowNotice(1, "你太不幸啦，没有砸中任何东西。", "");
            break;
        case treasure::OUTCOME_DEVIL:
            m_devil = true;
            ShowDevilPanel();
            break;
        case treasure::OUTCOME_CHANCE:
            m_total = treasure::MoveCount(m_total, 1);
            ShowTotalChances();
            break;
        case treasure::OUTCOME_COUPON:
            m_coupons = treasure::MoveCount(m_coupons, 1);
            break;
        case treasure::OUTCOME_WINGS:
            ShowNotice(1, "恭喜您砸到金罐子，获得翅膀", "奖励请到邮箱查收");
            break;
        // Other outcomes touch no counter here; their picture in the jar and in the obtained slot
        // is the whole display.
        default:
            break;
    }
}

// Success hides the devil panel and clears the flag. When the M money falls short, the panel is
// disabled but stays visible and the flag stays set, so the devil remains.
void CTreasureHouseDlg::OnDevilAck(CMsg& msg) {
    treasure::TreasureResult reply;
    if (!treasure::ReadTreasureResult(msg, false, &reply)) {
        return;
    }
    if (reply.result == 0) {
        ShowNotice(1, "恭喜您成功赶走了恶魔，", "可以继续游戏了。");
        layerctl::Enable("WinMainDevil1", false);
        layerctl::Show("WinMainDevil1", false);
        m_devil = false;
    } else if (reply.result == -1) {
        ShowNotice(1, "对不起，M币不足！", "请去充值");
        layerctl::Enable("WinMainDevil1", false);
    }
}

// The balances go to the shared player record, not to this dialog. All four are read before the
// record is touched, and they are dropped if there is no local record. The order is the spare
// value, then M, G and P money.
void CTreasureHouseDlg::OnMoneyAck(CMsg& msg) {
    std::array<int32_t, 4> values{};
    if (!treasure::ReadTreasureMoney(msg, &values)) {
        return;
    }
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        local->moneySpare[0] = values[0];
        local->mMoney        = values[1];
        local->gMoney        = values[2];
        local->pMoney        = values[3];
    }
}
