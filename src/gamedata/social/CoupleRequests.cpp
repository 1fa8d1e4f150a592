// The couple and intimate-friend requests' readers, texts and answers. Names and vows are text
// from other players: they are cut on whole characters and joined into the texts, never used as
// formats.

#include "gamedata/social/CoupleRequests.h"

#include "gamedata/CodeText.h"
#include "gamedata/social/RingNames.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// The readers take the further fields only under this code, and both question builders return ""
// without it, so fields that were never read do not reach a question box.
constexpr int32_t CODE_NORMAL = 1;

// Called once after the last read of each reader, so it relies on the bad flag staying set from
// the first read that ran past the body.
bool Short(const CMsg& msg) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("couple message %u is short; ignored", msg.GetID());
        return true;
    }
    return false;
}

// The limit counts the closing zero, so 100 leaves 99 bytes of text. A name of two-byte characters
// alone ends at 98, as the 50th would be split.
std::string Field(const std::string& text) {
    return GbkTruncate(text, COUPLE_NAME_BYTES - 1);
}

// Applied to the finished text, not to its parts: 199 bytes are kept, and what goes over is lost
// from the end.
std::string Question(const std::string& text) {
    return GbkTruncate(text, COUPLE_QUESTION_BYTES - 1);
}

// Every kind but the couple takes the intimate names. RingChangeResultText splits the kinds the
// same way, so its words and the ring's name agree.
const std::string& RingName(uint8_t kind, uint8_t ring) {
    return kind != COUPLE_KIND_COUPLE ? IntimateRingName(ring) : CoupleRingName(ring);
}

// Codes -12 to -9 have no row and end in the general error text of CoupleApplyResultText, which
// deals with 0 and 1 before it looks here.
constexpr CodeText COUPLE_REFUSALS[] = {
    {-18, "对方正处于游戏房间中，无法对其发出申请"},
    {-17, "对方不是单身的"},
    {-16, "对方没足够魅力值"},
    {-15, "情侣双方需同时在线且处于同一频道中"},
    {-14, "对方没有您所指定的情侣戒指，不能申请情侣"},
    {-13, "对方等级不够"},
    {-8, "自己在游戏房间里"},
    {-7, "您已经有一个合法伴侣了"},
    {-6, "您的魅力值尚未达到要求,魅力值可以通过情侣模式获得"},
    {-5, "自己不在频道里。"},
    {-4, "您的还没有情侣戒指"},
    {-3, "自己等级不够"},
    {-2, "同性别不能成为情侣"},
    {-1, "昵称或誓言过长"},
};

// Unlike the couple's table, a code without a row here shows no text at all, so adding a row makes
// a silent refusal visible.
constexpr CodeText INTIMATE_REFUSALS[] = {
    {-15, "对方不在线"},         {-8, "对方在房间里 可能是防止游戏的时候发吧"},
    {-7, "已结婚或有女女"},      {-4, "一方没有女女结婚卡"},
    {-3, "等级不够 要大于10级"},
};

}  // namespace

bool ReadCoupleApply(CMsg& msg, CoupleApply& out) {
    MsgReadByte(msg, out.kind);
    msg.ReadData(&out.code, 4);
    // The flag is tested before the code, since after a failed read the code says nothing about
    // what follows. Under any other code the name, ring and vow keep what the caller passed in.
    if (!msg.IsBad() && out.code == CODE_NORMAL) {
        std::string applicant, vow;
        msg >> applicant;
        MsgReadByte(msg, out.ring);
        msg >> vow;
        out.applicant = Field(applicant);
        out.vow       = Field(vow);
    }
    return !Short(msg);
}

// The reads follow the wire order, which differs between messages: the answer comes first here,
// the kind first in ReadRingChangeResult.
bool ReadCoupleApplyResult(CMsg& msg, CoupleApplyResult& out) {
    MsgReadByte(msg, out.answer);
    MsgReadByte(msg, out.kind);
    msg.ReadData(&out.code, 4);
    if (!msg.IsBad() && out.code == CODE_NORMAL) {
        std::string name;
        msg >> name;
        out.name = Field(name);
    }
    return !Short(msg);
}

// The kind comes only after code 1, so a refused change leaves both kind and ring as the caller
// passed them.
bool ReadRingChangeApply(CMsg& msg, RingChangeApply& out) {
    msg.ReadData(&out.code, 4);
    if (!msg.IsBad() && out.code == CODE_NORMAL) {
        MsgReadByte(msg, out.kind);
        MsgReadByte(msg, out.ring);
    }
    return !Short(msg);
}

bool ReadRingChangeResult(CMsg& msg, RingChangeResult& out) {
    MsgReadByte(msg, out.kind);
    MsgReadByte(msg, out.answer);
    msg.ReadData(&out.code, 4);
    if (!msg.IsBad() && out.code == CODE_NORMAL) {
        // The ring follows code 1 whatever the answer is, so it must be read for a refusal too.
        MsgReadByte(msg, out.ring);
    }
    return !Short(msg);
}

std::string CoupleApplyQuestion(const CoupleApply& apply) {
    // Only a couple or an intimate-friend application is asked; other kinds are not ours.
    if (apply.code != CODE_NORMAL ||
        (apply.kind != COUPLE_KIND_COUPLE && apply.kind != COUPLE_KIND_INTIMATE)) {
        return "";
    }
    const char* const asks =
        apply.kind == COUPLE_KIND_INTIMATE ? "向你申请密友:\n" : "向你申请情侣:\n";
    // A name and a vow of 99 bytes each pass the box's limit together with the fixed words, so the
    // cut is made after joining.
    return Question(Gbk("玩家") + apply.applicant + Gbk(asks) + apply.vow + Gbk("\n你愿意吗？"));
}

std::string CoupleApplyResultText(const CoupleApplyResult& result) {
    const bool normal = result.code == CODE_NORMAL;
    if (result.kind == COUPLE_KIND_COUPLE) {
        if (normal) {
            // Only answer 1 is an acceptance; every other value reads as a polite refusal.
            return result.answer == 1 ? Gbk("恭喜您与玩家") + result.name +
                                            Gbk("正式结为情侣。请到邮件箱领取情侣礼品。")
                                      : Gbk("玩家") + result.name + Gbk("已经谢绝了您的情侣申请~");
        }
        // Code 0 is silent and must be caught before the lookup, which would otherwise turn it
        // into the general error.
        if (result.code == 0) {
            return "";
        }
        const char* const text = TextForCode(COUPLE_REFUSALS, result.code);
        return Gbk(text != nullptr ? text : "未知错误。");
    }
    if (result.kind == COUPLE_KIND_INTIMATE) {
        if (normal) {
            return result.answer == 1 ? Gbk("恭喜您与玩家") + result.name +
                                            Gbk("正式成为密友。请到邮件箱领取密友礼品。")
                                      : Gbk("玩家") + result.name + Gbk("已经谢绝了您的密友请求~");
        }
        const char* const text = TextForCode(INTIMATE_REFUSALS, result.code);
        return text != nullptr ? Gbk(text) : "";
    }
    return "";
}

std::string RingChangeQuestion(const RingChangeApply& apply) {
    if (apply.code != CODE_NORMAL) {
        return "";
    }
    return Question(Gbk("您的另一半希望把戒指换为") + RingName(apply.kind, apply.ring));
}

std::string RingChangeResultText(const RingChangeResult& result) {
    const bool intimate = result.kind != COUPLE_KIND_COUPLE;
    switch (result.code) {
        case -1:
            return Gbk(intimate ? "密友双方需同时在线且处于同一频道中"
                                : "情侣双方需同时在线且处于同一频道中");
        case 0:
            return "";
        case CODE_NORMAL:
            if (result.answer == 1) {
                return Gbk(intimate ? "密友戒指已成功更换成" : "情侣戒指已成功更换成") +
                       RingName(result.kind, result.ring) + Gbk("。");
            }
            return Gbk("您的另一半拒绝了更换戒指");
        default:
            return Gbk("未知错误。");
    }
}

// The answer has its own field order: answer, applicant, ring, kind, vow, while the question came
// as kind, code, applicant, ring, vow.
CMsg CoupleApplyAnswer(int32_t answer, const CoupleApply& apply) {
    CMsg msg(MSG_COUPLE_APPLY_ANSWER);
    MsgWriteByte(msg, answer == COUPLE_ANSWER_YES ? 1 : 0);
    msg << apply.applicant;
    MsgWriteByte(msg, apply.ring);
    MsgWriteByte(msg, apply.kind);
    msg << apply.vow;
    return msg;
}

// Any button but yes sends a refusal here, whereas RingQuestionAnswer writes no fields for a
// button that is neither yes nor no.
CMsg RingChangeAnswer(int32_t answer, const RingChangeApply& apply) {
    CMsg msg(MSG_RING_CHANGE_ANSWER);
    MsgWriteByte(msg, answer == COUPLE_ANSWER_YES ? 1 : 0);
    MsgWriteByte(msg, apply.ring);
    MsgWriteByte(msg, apply.kind);
    return msg;
}
