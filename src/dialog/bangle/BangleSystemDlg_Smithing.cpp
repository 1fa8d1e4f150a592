// The workshop's forging page: the bangle's progress and step prices, the question, the forging
// effect that plays for 1.5 s before the request leaves, the outcome picture that stays 1.8 s,
// and the reward window of a finished bangle. Both timers read the dialog's clock.

#include <algorithm>

#include "2DControl/CtlProgressBar.h"
#include "dialog/bangle/BangleSystemDlg.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

using bangle::Ask;
using bangle::BanglePicture;
using bangle::Enable;
using bangle::Find;
using bangle::FORGE_G;
using bangle::FORGE_M;
using bangle::ForgeResult;
using bangle::Notice;
using bangle::PIC_FORGE_NOT;
using bangle::PIC_FORGE_OK;
using bangle::Place;
using bangle::ProgressSuffix;
using bangle::ReadCode;
using bangle::ReadForgeResult;
using bangle::ResultText;
using bangle::SendGuardedInts;
using bangle::SendInts;
using bangle::Show;
using bangle::StepPrice;
using bangle::StepPriceAt;
using bangle::WorkshopBangle;

void CBangleSystemDlg::OnForgeBangle(const WorkshopBangle& bangle) {
    Enable("SmithingBtnNext", false);
    Enable("SmithingBtnBack", false);
    m_pictures.Blank("SmithingType0");
    m_pictures.Blank("SmithingType1");
    auto* const bar = Find<Ctl2D::CCtlProgressBar>("experienceSmithing");
    if (bar != nullptr) {
        bar->SetPos(0);
    }
    Enable("SmithingBtnNext", m_forgingIndex + 1 < m_counts[3]);
    Enable("SmithingBtnBack", m_forgingIndex > 0);
    if (bangle.result != 0) {
        return;
    }
    m_firstClaimed  = bangle.firstClaimed;
    m_secondClaimed = bangle.secondClaimed;
    m_secondOffered = bangle.secondOffered;
    if (const std::optional<StepPrice> price = StepPriceAt(bangle.progress)) {
        m_stepM    = price->m;
        m_stepG    = price->g;
        m_finished = bangle.progress == 100;
    }
    Enable("SmithingTypeEnc", m_finished);
    if (const char* const suffix = ProgressSuffix(bangle.progress)) {
        const std::string picture = BanglePicture(bangle.bangle, suffix);
        m_pictures.Set("SmithingType0", picture);
        m_pictures.Set("SmithingType1", picture);
        Place(bangle.bangle);
    }
    if (bar != nullptr) {
        bar->SetPos(std::clamp(bangle.progress, 0, 100));
    }
}

void CBangleSystemDlg::OnForgeStep(int32_t step) {
    if (m_forgingIndex + step < 0) {
        return;
    }
    m_forgingIndex += step;
    SendInts(MSG_BANGLE_WORKSHOP, {m_forgingIndex});
}

void CBangleSystemDlg::OnForgeClick(int32_t currency) {
    int32_t     price = m_finishPrice;
    const char* tail  = "M币完打造该手镯";
    if (currency == FORGE_G) {
        price = m_stepG;
        tail  = "g币完打造该手镯";
    } else if (currency == FORGE_M) {
        price = m_stepM;
    }
    m_forgeCurrency = currency;
    if (m_stepM == 0 && m_stepG == 0) {
        Notice("该手镯已经打造完成");
        return;
    }
    const std::string question = Gbk("是否花费") + std::to_string(price) + Gbk(tail);
    m_question                 = Ask(question, GetLife(), [this] {
        m_effect.Reset();
        m_effect.Create(FORGE_EFFECT, 2, 2, 0, nullptr, nullptr);
        PlaySound(FORGE_SOUND);
        m_effectRunning = true;
        m_effectStart   = Now();
    });
}

void CBangleSystemDlg::Update() {
    m_effect.SetTransform(2.0f, 50.5f, 0.0f, 0, 0, 0, 1, 1, 1);
    StepForgeTimers();
}

void CBangleSystemDlg::StepForgeTimers() {
    const uint32_t now = Now();
    if (m_effectRunning && now - m_effectStart > FORGE_EFFECT_MS) {
        m_effect.Reset();
        m_effectRunning = false;
        SendGuardedInts(MSG_BANGLE_FORGE, {m_forgingIndex, m_forgeCurrency});
    }
    if (m_outcomeShown && now - m_outcomeStart > FORGE_OUTCOME_MS) {
        m_pictures.Blank("Smithingresult");
        m_outcomeShown = false;
    }
}

void CBangleSystemDlg::OnForgeResult(CMsg& msg) {
    const std::optional<ForgeResult> forged = ReadForgeResult(msg);
    if (!forged) {
        return;
    }
    if (forged->result == 0) {
        // Only the two outcomes have a picture.
        if (forged->outcome == 0 || forged->outcome == 1) {
            m_pictures.Set("Smithingresult", forged->outcome == 0 ? PIC_FORGE_OK : PIC_FORGE_NOT);
            m_outcomeShown = true;
            m_outcomeStart = Now();
        }
    } else {
        Notice(ResultText(MSG_BANGLE_FORGE_ACK, forged->result));
    }
    SendInts(MSG_BANGLE_WORKSHOP, {m_forgingIndex});
}

// --- rewards

void CBangleSystemDlg::OnRewardWindow() {
    if (!m_finished) {
        Enable("SmithingTypeEnc", false);
        return;
    }
    Show("WinEncouragement", true);
    Show("EncouragementDraw0", true);
    Show("EncouragementDraw1", m_secondOffered == 1);
    Enable("EncouragementDraw0", m_firstClaimed != 1);
    Enable("EncouragementDraw1", m_secondClaimed != 1);
}

void CBangleSystemDlg::OnDraw(int32_t reward) {
    m_rewardChoice = reward;
    SendInts(MSG_BANGLE_REWARD, {m_forgingIndex, reward});
}

void CBangleSystemDlg::OnRewardResult(CMsg& msg) {
    const std::optional<int32_t> code = ReadCode(msg);
    if (!code) {
        return;
    }
    Notice(ResultText(MSG_BANGLE_REWARD_ACK, *code));
    if (*code == 0) {
        (m_rewardChoice == 0 ? m_firstClaimed : m_secondClaimed) = 1;
        Enable(m_rewardChoice == 0 ? "EncouragementDraw0" : "EncouragementDraw1", false);
    }
}
