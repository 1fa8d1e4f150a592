#include "state/HouseGarden.h"

#include <utility>

#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/notice/NoticeDlg.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Delegate.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr int32_t GARDEN_BOX_OK_CANCEL = 3;
constexpr int32_t GARDEN_BOX_ACCEPT    = 6;
constexpr int32_t GARDEN_ANSWER_CANCEL = 2;
constexpr int32_t GARDEN_ANSWER_ACCEPT = 3;

}  // namespace

void GardenSend(const CMsg& msg, int flag) {
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
    }
}

bool GardenWhole(const CMsg& msg) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("garden message %u came short; ignored", msg.GetID());
        return false;
    }
    return true;
}

std::optional<int32_t> ReadGardenReward(CMsg& msg) {
    const int32_t result = GardenRead<int32_t>(msg);
    const int32_t value  = result == 0 ? GardenRead<int32_t>(msg) : 0;
    if (!GardenWhole(msg) || result != 0) {
        return std::nullopt;
    }
    return value;
}

CGardenCoCare::CGardenCoCare(std::function<void()> closeCare) : m_closeCare(std::move(closeCare)) {}

void CGardenCoCare::OnInviteSentAck(CMsg& msg) {
    const int32_t result = GardenRead<int32_t>(msg);
    if (!GardenWhole(msg) || result != 0) {
        return;
    }
    m_closeCare();
    Ask(GARDEN_BOX_OK_CANCEL, "您的邀请已发出，请等待,\n单击“取消”取消邀请", &CGardenCoCare::OnCancel);
}

void CGardenCoCare::OnCancel(int32_t button) {
    if (button == GARDEN_ANSWER_CANCEL) {
        GardenSend(CMsg(MSG_GARDEN_CO_CANCEL), 1);
    }
}

void CGardenCoCare::OnInvite(CMsg& msg) {
    std::array<uint8_t, 2> bytes{};
    msg.ReadData(bytes.data(), bytes.size());
    if (!GardenWhole(msg)) {
        return;
    }
    // Another player's question: in line with the screen's other unasked ones.
    AskUnasked<CGardenCoCare>(
        m_alive, CUnaskedDialogs::Kind::CoCare, GARDEN_BOX_ACCEPT, Gbk("愿意一起培育吗？"),
        [bytes](CGardenCoCare& care) {
            care.m_invite = bytes;
            care.m_closeCare();
        },
        &CGardenCoCare::OnAnswer);
}

void CGardenCoCare::OnAnswer(int32_t button) {
    CMsg answer(MSG_GARDEN_CO_ANSWER);
    MsgWriteByte(answer, button == GARDEN_ANSWER_ACCEPT ? 1 : 0);
    MsgWriteByte(answer, m_invite[0]);
    MsgWriteByte(answer, m_invite[1]);
    GardenSend(answer, 1);
}

void CGardenCoCare::Ask(int32_t kind, const char* utf8, void (CGardenCoCare::*answer)(int32_t)) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    CDialogBase::UI()->OpenMessageBox(kind, 0, 0, 0);
    CDialogBase::UI()->SetMessageString(Gbk(utf8));
    if (CDialogBase::UI()->GetMessageBox() != nullptr) {
        CDialogBase::UI()->GetMessageBox()->m_onAnswer.Add(NewDelegate(this, answer));
    }
}
