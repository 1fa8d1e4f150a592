#include "dialog/playerinfo/PlayerInformationDlg.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

CPlayerInformationDlg::CPlayerInformationDlg(const std::string& nickname, int32_t gender)
    : m_nickname(nickname), m_gender(gender) {
    // The background answers 2170; until then the default one shows.
    SendName(MSG_PANEL_BACKGROUND_REQUEST, nickname, 0);
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SetTargetName(nickname, static_cast<uint8_t>(gender));
    }
    m_fadeSelected = m_spinSelected = m_scaleSelected = 1;
    m_shownPlayer                                     = std::make_unique<CPlayerInfo>();
    m_couplePlayer                                    = std::make_unique<CPlayerInfo>();
    for (size_t i = 0; i < PETS; ++i) {
        m_shownPets.push_back(std::make_unique<CAvatarInfo>());
        m_couplePets.push_back(std::make_unique<CAvatarInfo>());
    }
    m_tamingPanel = std::make_unique<CMonsterBookPanel>();
    m_tamingPanel->SetOwner(this);
    const std::string cut = CutNickname(nickname);
    std::memcpy(m_shownPlayer->nickname, cut.c_str(), cut.size() + 1);
    m_openedAt = static_cast<int64_t>(std::time(nullptr));
}

CPlayerInformationDlg::~CPlayerInformationDlg() {
    if (m_tamingPanel != nullptr) {
        m_tamingPanel->Release();
    }
    // A question of the panel's own would answer into a dead panel.
    if (m_heldValid != 0) {
        CloseOwnMessageBox();
    }
    // The owner's screen keeps its pictures: the panel loaded only frame lists of its own.
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
        ClearOwnPopMenu();
    }
}

std::string CPlayerInformationDlg::CutNickname(const std::string& nickname) {
    constexpr size_t LIMIT = PLAYER_NICKNAME_BYTES - 1;
    size_t           end   = 0;
    while (end < nickname.size()) {
        const size_t step = static_cast<uint8_t>(nickname[end]) >= 0x81 ? 2 : 1;
        if (end + step > LIMIT || end + step > nickname.size()) {
            break;
        }
        end += step;
    }
    return nickname.substr(0, end);
}

bool CPlayerInformationDlg::IsLocalPlayerShown() const {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr && m_nickname == local->nickname;
}

Ctl2D::CEftAlphaBlend* CPlayerInformationDlg::GetStarEffect(int32_t constellation, int32_t star,
                                                            int which) const {
    if (constellation < 0 || constellation >= CONSTELLATIONS || star < 0 || star >= STAR_SLOTS ||
        which < 0 || which > 1) {
        return nullptr;
    }
    return m_starFades[static_cast<size_t>(which)]
                      [static_cast<size_t>(constellation * STAR_SLOTS + star)];
}

const Ctl2D::EftAlphaBlendParams& CPlayerInformationDlg::GetStarEffectParams(int32_t constellation,
                                                                             int32_t star,
                                                                             int     which) const {
    const size_t slot =
        static_cast<size_t>(std::clamp(constellation, 0, CONSTELLATIONS - 1) * STAR_SLOTS +
                            std::clamp(star, 0, STAR_SLOTS - 1));
    return m_starFadeParams[which == 0 ? 0 : 1][slot];
}

// --- controls ---------------------------------------------------------------------------------

Ctl2D::CCtlEventSink* CPlayerInformationDlg::C(const std::string& name) const {
    const auto it = m_controls.find(name);
    return it != m_controls.end() ? it->second : nullptr;
}

void CPlayerInformationDlg::Show(const std::string& name, bool on) {
    if (Ctl2D::CCtlEventSink* const control = C(name)) {
        control->Show(on);
    }
}

void CPlayerInformationDlg::Enable(const std::string& name, bool on) {
    if (Ctl2D::CCtlEventSink* const control = C(name)) {
        control->Enable(on);
    }
}

void CPlayerInformationDlg::SetText(const std::string& name, const std::string& utf8) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C(name))) {
        label->SetText(Gbk(utf8));
    }
}

void CPlayerInformationDlg::SetTip(Ctl2D::CCtlEventSink* control, const char* utf8) {
    if (control != nullptr) {
        control->SetTipText(Gbk(utf8));
    }
}

bool CPlayerInformationDlg::IsChecked(const std::string& name) const {
    const auto* const box = dynamic_cast<const Ctl2D::CCtl3StateButton*>(C(name));
    return box != nullptr && box->IsChecked();
}

void CPlayerInformationDlg::BoxGbk(const std::string& gbk) {
    if (UI() != nullptr) {
        UI()->OpenMessageBox(1, 0, 0, 0);
        UI()->SetMessageString(gbk);
    }
}

void CPlayerInformationDlg::Box(const char* utf8) {
    BoxGbk(Gbk(utf8));
}

void CPlayerInformationDlg::Ask(const std::string& gbkText, CMsg request, int flag) {
    m_held      = std::move(request);
    m_heldFlag  = flag;
    m_heldValid = 1;
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(3, 0, 0, 0);
    UI()->SetMessageString(gbkText);
    if (UI()->GetMessageBox() != nullptr) {
        UI()->GetMessageBox()->m_onAnswer.Add(
            NewDelegateFn<int32_t>([life = GetLife(), this](int32_t answer) {
                if (life.lock() != nullptr) {
                    OnAskAnswer(answer);
                }
            }));
    }
}

void CPlayerInformationDlg::OnAskAnswer(int32_t answer) {
    if (m_heldValid == 0) {
        return;
    }
    m_heldValid = 0;
    if (answer == NOTICE_OK) {
        Send(m_held, m_heldFlag);
    }
}

void CPlayerInformationDlg::Send(const CMsg& msg, int flag) {
    GameSend(msg, flag);
}

void CPlayerInformationDlg::SendName(uint16_t id, const std::string& name, int flag) {
    CMsg msg(id);
    msg << name;
    Send(msg, flag);
}

// --- the owner protocol -----------------------------------------------------------------------

PlayerInfoRequest ReadPlayerInfoRequests(CPlayerInformationDlg& dialog, bool readsShowOther) {
    PlayerInfoRequest request;
    if (!dialog.IsClosed()) {
        if (dialog.TakeWhisperRequest(request.name)) {
            request.action = PlayerInfoAction::Whisper;
        } else if (readsShowOther && dialog.IsShowOtherRequested()) {
            dialog.GetOtherPlayerName(request.name);
            request.action = PlayerInfoAction::ShowOther;
        }
        return request;
    }
    if (dialog.IsAlchemyRequested()) {
        dialog.ClearAlchemyRequest();
        request.action = PlayerInfoAction::Alchemy;
        return request;
    }
    if (g_pDialogRequest != nullptr &&
        (g_pDialogRequest->action == 11 || g_pDialogRequest->action == 12)) {
        request.action           = g_pDialogRequest->action == 11 ? PlayerInfoAction::Certificate
                                                                  : PlayerInfoAction::Bangle;
        g_pDialogRequest->action = 0;
        if (g_pPlayerInfoMgr != nullptr) {
            request.name = g_pPlayerInfoMgr->m_certificateText;
        }
        return request;
    }
    if (dialog.TakeMailRequest(request.name)) {
        request.action = PlayerInfoAction::Mail;
        return request;
    }
    if (dialog.IsHouseInfoRequested()) {
        dialog.GetHouseRequestName(request.name);
        request.action = PlayerInfoAction::HouseInfo;
        return request;
    }
    request.action = PlayerInfoAction::Delete;
    return request;
}

int32_t PlayerInfoGender(const std::string& nickname) {
    const CPlayerInfo* const known =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(nickname) : nullptr;
    return known != nullptr ? known->gender : 1;
}
