/*
 * Turns shared-house messages into small structs, builds the GBK texts shown for them and writes
 * the player's reply. Both readers return nullopt for a short message, so a caller never sees a
 * half-filled struct. An invitation that was read is passed back to CohabitInviteAnswer, which
 * echoes its fields.
 */
#include "state/CohabitRequests.h"

#include "gamedata/CodeText.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr CodeText COHABIT_INVITE_REFUSALS[] = {
    {-8, "该玩家目前正处于等待房间中，只有在大厅中的玩家才能被邀请"},
    {-7, "被邀请人已经有爱的小屋"},
    {-6, "对不起，您的资金不足"},
    {-5, "数据库错误"},
    {-4, "被邀请人不在同一频道"},
    {-3, "已经有爱的小屋"},
    {-2, "魅力值不够"},
    {-1, "爱的小屋名称非法"},
};

// Leaves room for the terminating zero of the field: 17 - 1 = 16 bytes of name at most.
std::string CutCohabitName(const std::string& name) {
    return GbkTruncate(name, COHABIT_NAME_BYTES - 1);
}

}  // namespace

std::optional<CohabitInviteResult> ReadCohabitInviteResult(CMsg& msg) {
    CohabitInviteResult result;
    msg.ReadData(&result.code, sizeof result.code);
    std::string name;
    // Only codes 0 and 1 carry a name. The IsBad test keeps a failed read of the code from
    // choosing this branch.
    if (!msg.IsBad() && (result.code == 0 || result.code == 1)) {
        msg >> name;
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a shared-house answer %u is short; ignored", msg.GetID());
        return std::nullopt;
    }
    result.name = CutCohabitName(name);
    return result;
}

std::string CohabitConsentQuestion(const CohabitInviteResult& result) {
    return result.name + Gbk("已经同意与您同住，现在就去你们的新家看看吧。");
}

std::string CohabitInviteResultText(const CohabitInviteResult& result) {
    if (result.code == 1) {
        return Gbk("十分遗憾，") + result.name + Gbk("拒绝与您同住。");
    }
    // A code outside the table, such as -9, gets the unknown-error text. So would 0, which belongs
    // to CohabitConsentQuestion.
    const char* const text = TextForCode(COHABIT_INVITE_REFUSALS, result.code);
    return Gbk(text != nullptr ? text : "未知错误");
}

std::optional<CohabitInvite> ReadCohabitInvite(CMsg& msg) {
    CohabitInvite invite;
    std::string   inviter;
    msg >> inviter;
    MsgReadByte(msg, invite.byte);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a shared-house invitation %u is short; ignored", msg.GetID());
        return std::nullopt;
    }
    invite.inviter = CutCohabitName(inviter);
    return invite;
}

CMsg CohabitInviteAnswer(bool accept, const CohabitInvite& invite) {
    CMsg msg(MSG_COHABIT_INVITE_ANSWER);
    MsgWriteByte(msg, accept ? 1 : 0);
    msg << invite.inviter;
    MsgWriteByte(msg, invite.byte);
    return msg;
}
