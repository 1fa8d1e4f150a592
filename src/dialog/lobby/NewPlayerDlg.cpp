#include "dialog/lobby/NewPlayerDlg.h"

#include <cstdio>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "dialog/IUIHost.h"
#include "dialog/lobby/LobbyDialogs_local.h"
#include "gamedata/GameConfig.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/AvatarChoiceTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

constexpr AvatarChooser CHOOSER_KINDS[CNewPlayerDlg::CHOOSERS] = {
    AvatarChooser::SkinTone, AvatarChooser::BodyShape, AvatarChooser::Hair,
    AvatarChooser::Top,      AvatarChooser::Bottom,    AvatarChooser::Shoes,
};
// Choices per chooser: the body list has a third row that is never offered.
constexpr int CHOICE_COUNTS[CNewPlayerDlg::CHOOSERS] = {3, 2, 4, 4, 4, 4};
constexpr uint8_t SKIN_TONES[3] = {0, 2, 3};

// Garment codes by chooser 2..5, gender (female, male) and choice.
constexpr int32_t GARMENTS[4][2][4] = {
    {{4596, 1297, 900008, 900017}, {4532, 2667, 900002, 900013}},
    {{1253, 1291, 900009, 900018}, {1247, 1239, 900003, 900014}},
    {{1255, 1397, 900010, 900019}, {92, 583, 900004, 900015}},
    {{358, 1332, 900012, 900020}, {147, 331, 900006, 900016}},
};
// The part slot each garment chooser dresses.
constexpr int32_t GARMENT_SLOTS[4] = {1, 2, 3, 5};
// The face and slot 4 are fixed by gender (female, male).
constexpr int32_t FACE_CODES[2]  = {900007, 900001};
constexpr int32_t SLOT4_CODES[2] = {900011, 900005};

int GenderRow(uint8_t gender) {
    return gender != 0 ? 1 : 0;
}

// The model in the view: built from the avatar pack, dressed and shaped in place.
class CViewPreview : public INewPlayerPreview {
public:
    void Build(Ctl2D::CCtlAvtShow* view, const CPlayerInfo& record) override {
        m_view = view;
        if (view == nullptr) {
            return;
        }
        try {
            SetCurrentPack("Datas\\Avatar.bin");
            CAvatarModel* const model = CreatePlayerAvatar(record, false, true, false);
            ResetCurrentPack();
            view->SetModel(model, record.gender);
            view->SetMotion(3, 1);
        } catch (const CMrvException& e) {
            ResetCurrentPack();
            MRV_LOG_ERROR("the new player's preview: %s", e.what());
        }
    }
    void SetBodyShape(float factor) override {
        if (CAvatarModel* const model = Model()) {
            model->SetBodyShape(1.0f, factor);
        }
    }
    void SwapPart(int32_t slot, int32_t itemCode, uint8_t tone, bool male) override {
        if (m_view == nullptr || m_view->mainModel == nullptr) {
            return;
        }
        try {
            SetCurrentPack("Datas\\Avatar.bin");
            m_view->SetPartByItem(slot, itemCode, 0);
            m_view->mainModel->SetSkinTone(tone, male);
            ResetCurrentPack();
        } catch (const CMrvException& e) {
            ResetCurrentPack();
            MRV_LOG_ERROR("the new player's garment %d: %s", itemCode, e.what());
        }
    }

private:
    CAvatarModel* Model() const { return m_view != nullptr ? m_view->mainModel : nullptr; }

    Ctl2D::CCtlAvtShow* m_view = nullptr;
};

}  // namespace

std::unique_ptr<INewPlayerPreview> CNewPlayerDlg::MakeViewPreview() {
    return std::make_unique<CViewPreview>();
}

int32_t CNewPlayerDlg::GarmentCode(int chooser, uint8_t gender, int choice) {
    if (chooser < 2 || chooser >= CHOOSERS || choice < 0 || choice >= 4) {
        return ITEM_CODE_EMPTY;
    }
    return GARMENTS[chooser - 2][GenderRow(gender)][choice];
}

float CNewPlayerDlg::BodyFactor(uint8_t bodyClass, uint8_t gender) {
    return gender != 0 ? (100.0f + 10.0f * bodyClass) / 110.0f : (80.0f + 10.0f * bodyClass) / 90.0f;
}

CNewPlayerDlg::CNewPlayerDlg(std::string nickname, uint8_t gender,
                             std::unique_ptr<INewPlayerPreview> preview)
    : m_preview(preview != nullptr ? std::move(preview) : MakeViewPreview()),
      m_nickname(std::move(nickname)),
      m_gender(gender) {
    SetEffectFlags(true, true, true);
}

// The shared message box is left alone: the selection's wait box or the security password's
// question may be up, and this dialog opens none.
CNewPlayerDlg::~CNewPlayerDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

CNewPlayerDlg::Look CNewPlayerDlg::GetLook() const {
    return {SKIN_TONES[m_choices[0]], static_cast<uint8_t>(m_choices[1]),
            GarmentCode(2, m_gender, m_choices[2]), GarmentCode(3, m_gender, m_choices[3]),
            GarmentCode(4, m_gender, m_choices[4]), GarmentCode(5, m_gender, m_choices[5])};
}

const std::string& CNewPlayerDlg::ChoiceText(int chooser) const {
    static const std::string none;
    if (chooser < 0 || chooser >= CHOOSERS) {
        return none;
    }
    return AvatarChoiceName(CHOOSER_KINDS[chooser], GenderRow(m_gender),
                            m_choices[static_cast<size_t>(chooser)]);
}

void CNewPlayerDlg::OnOpened() {
    if (m_view != nullptr) {
        m_view->Show(true);
    }
}

void CNewPlayerDlg::OnTransition() {
    if (m_view != nullptr) {
        m_view->Show(false);
    }
}

void CNewPlayerDlg::Create() {
    if (!LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    IUIHost& ui = *UI();
    m_view        = ui.FindControlAs<Ctl2D::CCtlAvtShow>("Avtar");
    if (m_view != nullptr) {
        m_view->SetModelOffset(0, 6, 0);
        m_view->rootScale = 2.5f;
    }
    if (auto* const nick = ui.FindControlAs<Ctl2D::CCtlLabel>("nick")) {
        nick->SetText(m_nickname);
    }
    for (int i = 0; i < CHOOSERS; ++i) {
        const std::string n = std::to_string(i);
        const size_t      s = static_cast<size_t>(i);
        m_labels[s]         = ui.FindControlAs<Ctl2D::CCtlLabel>("Label" + n);
        m_left[s]           = ui.FindControl("left" + n);
        m_right[s]          = ui.FindControl("right" + n);
        for (Ctl2D::CCtlEventSink* const arrow : {m_left[s], m_right[s]}) {
            if (arrow != nullptr) {
                arrow->m_onCommand.Add(NewDelegate(this, &CNewPlayerDlg::OnArrowClick));
            }
        }
    }
    ShowLabels();
    if (Ctl2D::CCtlEventSink* const ok = ui.FindControl("OK")) {
        ok->m_onCommand.Add(NewDelegate(this, &CNewPlayerDlg::OnOkClick));
    }
    FillRecord();
    m_preview->Build(m_view, *m_record);
    if (m_view != nullptr) {
        m_view->yaw   = VIEW_YAW;
        m_view->pitch = VIEW_PITCH;
    }
}

void CNewPlayerDlg::FillRecord() {
    if (m_record == nullptr) {
        m_record = std::make_unique<CPlayerInfo>();
    }
    const Look look     = GetLook();
    const int  row      = GenderRow(m_gender);
    m_record->gender    = m_gender;
    m_record->skinTone  = look.tone;
    m_record->bodyClass = look.body;
    m_record->ClearWorn();
    m_record->worn[0] = FACE_CODES[row];
    m_record->worn[1] = look.hair;
    m_record->worn[2] = look.coat;
    m_record->worn[3] = look.pants;
    m_record->worn[4] = SLOT4_CODES[row];
    m_record->worn[5] = look.shoes;
}

void CNewPlayerDlg::ShowLabels() {
    for (int i = 0; i < CHOOSERS; ++i) {
        if (Ctl2D::CCtlLabel* const label = m_labels[static_cast<size_t>(i)]) {
            label->SetText(ChoiceText(i));
        }
    }
}

void CNewPlayerDlg::Step(int chooser, int direction) {
    if (chooser < 0 || chooser >= CHOOSERS || direction == 0) {
        return;
    }
    const int count  = CHOICE_COUNTS[chooser];
    int&      choice = m_choices[static_cast<size_t>(chooser)];
    choice           = (choice + (direction < 0 ? count - 1 : 1)) % count;
    const Look look  = GetLook();
    if (chooser == 0) {
        FillRecord();
        m_preview->Build(m_view, *m_record);
    } else if (chooser == 1) {
        m_preview->SetBodyShape(BodyFactor(look.body, m_gender));
    } else {
        m_preview->SwapPart(GARMENT_SLOTS[chooser - 2], GarmentCode(chooser, m_gender, choice),
                            look.tone, m_gender != 0);
    }
    if (m_view != nullptr) {
        m_view->yaw   = VIEW_YAW;
        m_view->pitch = VIEW_PITCH;
    }
    ShowLabels();
}

void CNewPlayerDlg::OnArrowClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    for (int i = 0; i < CHOOSERS; ++i) {
        const size_t s = static_cast<size_t>(i);
        if (sender == m_left[s]) {
            Step(i, -1);
            return;
        }
        if (sender == m_right[s]) {
            Step(i, 1);
            return;
        }
    }
}

void CNewPlayerDlg::Ok() {
    const Look look = GetLook();
    CMsg       msg(MSG_NEW_PLAYER_LOOK);
    msg.WriteData(&look.tone, 1).WriteData(&look.body, 1);
    for (const int32_t code : {look.hair, look.coat, look.pants, look.shoes}) {
        msg.WriteData(&code, 4);
    }
    GameSend(msg, 0);
}

void CNewPlayerDlg::OnOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Ok();
}

void CNewPlayerDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr || msg->GetID() != MSG_NEW_PLAYER_LOOK_SET) {
        return;
    }
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_hasCharacter = 1;
    }
    Close();
}
