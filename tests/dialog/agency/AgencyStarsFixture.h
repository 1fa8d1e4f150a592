/*
 * Sets up what the star dialogs need to run without a server and gives tests the means to drive
 * them. A test opens a dialog, passes it replies through Deliver, presses controls by name, and
 * then reads labels, the message box, the data objects or the requests kept in m_sent. The
 * company, stars and timers are members shared by the dialog and the test, so a derived test has
 * to destroy its dialog before they go. Time moves only when a test changes m_now, and the timers
 * notice it at their next Tick.
 */
#pragma once

// The agency's star dialogs (scouts, record card, rankings) on their sample layouts, with the
// star data, the company store, a countdown manager on a hand clock and the local player "Me".

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

class CAgencyStarsFixture : public CNoticeFixture {
protected:
    explicit CAgencyStarsFixture(const char* folder) {
        // The folder and the layout share one name: "DetectorDlg" gives
        // VevivStarDialog/DetectorDlg/DetectorDlg.xml.
        const std::string set = std::string("VevivStarDialog/") + folder;
        PrepareSet(set);
        PrepareLayout(set + "/" + folder + ".xml");
        PrepareSet("VevivStarDialog/SpeedUpDlg");
        PrepareLayout("VevivStarDialog/SpeedUpDlg/SpeedUpDlg.xml");
        PrepareLayout("Tips/sample.xml");
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        local.gender = 1;
        local.mMoney = 500;
        m_players.AddPlayer(local, true, true);
        // The password object is a singleton that outlives each test, so its session is reset here
        // and again in the destructor to keep one test's state out of the next.
        CSecurityPassword::GetInstance().ResetSession();
    }
    ~CAgencyStarsFixture() override { CSecurityPassword::GetInstance().ResetSession(); }

    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }
    // Clear puts reading back at the start and keeps the body, so the dialog reads from the first
    // field. The message stays in the caller's writer and is only lent for the call.
    void         Deliver(CDialogBase& dialog, MsgWriter&& body) {
                CMsg& msg = body.Get();
                msg.Clear();
                dialog.OnMsg(&msg);
    }
    // A missing control counts as hidden, and in Enabled as disabled, so a false alone does not
    // prove that the control exists.
    bool Shown(const std::string& name) {
        const auto* c = m_ui.FindControl(name);
        return c != nullptr && c->IsShownFlag();
    }
    bool Enabled(const std::string& name) {
        const auto* c = m_ui.FindControl(name);
        return c != nullptr && !c->IsDisabled();
    }
    bool Checked(const std::string& name) {
        const auto* b = m_ui.FindControlAs<Ctl2D::CCtl3StateButton>(name);
        return b != nullptr && b->IsChecked();
    }
    std::string Text(const std::string& name) {
        const auto* label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText()) : "";
    }
    void Click(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, control, 0);
    }
    // Only raises the answer event; it does not close the box, which is why callers go on to
    // CloseMessageBox.
    void AnswerBox(int32_t answer) {
        CNoticeDlg* const box = m_ui.GetMessageBox();
        ASSERT_NE(box, nullptr);
        box->m_onAnswer.Invoke(answer);
    }
    size_t CountSent(uint16_t id) const {
        size_t n = 0;
        for (const CMsg& msg : m_sent) {
            n += msg.GetID() == id ? 1 : 0;
        }
        return n;
    }
    // The body of the last message of the id, from its start; null when none went out.
    CMsg* LastSent(uint16_t id) {
        // Searches from the newest. The pointer leads into m_sent and is no longer good once that
        // is cleared.
        for (auto it = m_sent.rbegin(); it != m_sent.rend(); ++it) {
            if (it->GetID() == id) {
                it->Clear();
                return &*it;
            }
        }
        return nullptr;
    }
    // Each call moves the reading on, so two calls on one message give two successive fields.
    static int32_t I32(CMsg& msg) {
        uint32_t v = 0;
        MsgReadDword(msg, v);
        return static_cast<int32_t>(v);
    }
    struct OwnStar {
        int32_t     id;
        std::string name;  // GBK
        int32_t     level;
        int32_t     gender;
        uint32_t    exp;
    };
    // The own stars as the star list (63004) brings them to the player data.
    void OwnStars(const std::vector<OwnStar>& stars) {
        MsgWriter list(MSG_STAR_LIST);
        list.i32(0).i32(static_cast<int32_t>(stars.size()));
        for (const OwnStar& s : stars) {
            list.i32(s.id).str(s.name);
            // Six fields the tests have no use for; they must still be there, or the later ones
            // would be read from the wrong places. Gender goes before level here, the reverse of
            // OwnStar.
            for (int i = 0; i < 6; ++i) {
                list.i32(0);
            }
            list.i32(s.gender).i32(s.level).i32(static_cast<int32_t>(s.exp)).i32(0);
        }
        CMsg& msg = list.Get();
        msg.Clear();
        ASSERT_TRUE(m_star.OnStarListAck(msg, "Me"));
    }
    // The own company, level `level`, scouts at `scouts`.
    void OwnCompany(int32_t level, int32_t scouts, int32_t coins = 10000) {
        // Replaces the whole company, so an open dialog has to be refreshed before it shows the
        // new levels.
        auto company        = std::make_unique<CStarCompanyInfo>();
        company->owner      = "Me";
        company->level      = level;
        company->scoutLevel = scouts;
        company->starCoins  = coins;
        m_company.SetCurrentCompany(std::move(company));
    }

    uint32_t          m_now = 0;
    CPlayerInfoMgr    m_players;
    CVevivStarData    m_star;
    CVevivStarCompany m_company;
    // Reads m_now afresh at each call, in milliseconds.
    CCountdownMgr     m_timers{[this] { return m_now; }};
};
