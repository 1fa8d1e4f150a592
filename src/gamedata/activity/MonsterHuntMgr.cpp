#include "gamedata/activity/MonsterHuntMgr.h"

#include <cstdio>
#include <cstring>

#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

struct HunterTitleStep {
    int32_t     low, high;
    const char* title;  // UTF-8
};
constexpr HunterTitleStep kHunterTitleSteps[] = {
    {0, 240, ""},
    {240, 960, "见习火枪手"},
    {960, 3600, "初级狩猎者"},
    {3600, 11400, "雇佣猎头"},
    {11400, 32400, "职业赏金猎人"},
};
constexpr const char* kHunterTopTitle = "王牌赏金猎人";

constexpr int32_t kHuntBallFemale[3] = {16144, 16145, 16146};
constexpr int32_t kHuntBallMale[3]   = {16147, 16148, 16149};

constexpr int32_t kPlayStateA = 10;
constexpr int32_t kPlayStateB = 13;

int32_t LocalHuntPoints() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? local->huntPoints : 0;
}

}  // namespace

void CMonsterHuntMgr::InitMonsterBook() {
    for (uint16_t id = 1; id <= CMonsterBook::MONSTERS; ++id) {
        const MonsterTableEntry* const row = MonsterTableRow(id);
        auto info = std::make_unique<CMonsterInfo>(Gbk(row->name), row->petKind, row->factor,
                                                   row->grade, int16_t{100});
        m_book.AddEntry(id, std::make_unique<CMonsterBookEntry>(std::move(info), id));
    }
}

void CMonsterHuntMgr::OnMsg(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_HUNT_UPDATE:
            OnEquipBallAck(msg);
            break;
        case MSG_MONSTER_TAME_ACK:
            OnTameAck(msg);
            break;
        case MSG_MONSTER_BOOK:
            OnMonsterBookList(msg);
            break;
        case MSG_MONSTER_DELAY_CARD:
            OnDelayCard(msg);
            break;
        default:
            break;
    }
}

void CMonsterHuntMgr::OnEquipBallAck(CMsg& msg) {
    int32_t  result = 0;
    uint32_t count  = 0;
    msg.ReadData(&result, sizeof result);
    if (!msg.IsBad() && result == 0) {
        msg.ReadData(&count, sizeof count);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the hunting ball reply is short: ignored");
        return;
    }
    m_lastResult = result;
    if (result != 0) {
        ShowResultText(MSG_HUNT_UPDATE);
        return;
    }
    m_ballCount = static_cast<int32_t>(count);
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        local->huntBall = m_chosenBall >= 0 && m_chosenBall < CATCH_BALLS
                              ? CATCH_BALL_CODES[static_cast<size_t>(m_chosenBall)]
                              : ITEM_CODE_EMPTY;
    }
}

void CMonsterHuntMgr::OnTameAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the taming reply is short: ignored");
        return;
    }
    m_lastResult = result;
    if (result != 0) {
        ShowResultText(MSG_MONSTER_TAME_ACK);
    }
}

void CMonsterHuntMgr::OnDelayCard(CMsg& /*msg*/) {
    const int32_t state = s_currentStateId != nullptr ? s_currentStateId() : 0;
    if (state != kPlayStateA && state != kPlayStateB) {
        GameMessageBox(1, Gbk("恭喜获得怪兽延时卡快去伙伴道具栏查看！"));
    }
}

void CMonsterHuntMgr::ShowResultText(uint16_t id) const {
    const char* text = nullptr;
    if (id == MSG_HUNT_UPDATE) {
        switch (m_lastResult) {
            case -1:
                text = "狩猎球Itemcode不正确！";
                break;
            case -2:
                text = "您必须在房间中才能装备狩猎球！";
                break;
            case -3:
                text = "您没有狩猎球！";
                break;
            default:
                break;
        }
    } else if (id == MSG_MONSTER_TAME_ACK) {
        switch (m_lastResult) {
            case 1:
                text = "驯服失败";
                break;
            case -1:
                text = "怪物ID错误";
                break;
            case -2:
                text = "您未达到指定驯服度！";
                break;
            case -3:
                text = "该怪兽已驯服！";
                break;
            case -4:
                text = "昵称不合法！";
                break;
            case -5:
                text = "宠物重名了！";
                break;
            case -6:
                text = "宠物数已满！";
                break;
            case -7:
                text = "您的宠物亲密度不足，无法驯服！";
                break;
            default:
                break;
        }
    }
    if (text != nullptr) {
        GameMessageBox(1, Gbk(text));
    }
}

void CMonsterHuntMgr::SendTame(uint8_t id) {
    CMsg msg(MSG_MONSTER_TAME);
    msg.WriteData(&id, 1);
    GameSend(msg, 1);
}

void CMonsterHuntMgr::SendTameNamed(uint8_t id, const std::string& name) {
    CMsg msg(MSG_MONSTER_TAME);
    msg.WriteData(&id, 1);
    msg << name;
    GameSend(msg, 1);
}

void CMonsterHuntMgr::SendEquipBall() const {
    const uint32_t code =
        m_chosenBall >= 0 && m_chosenBall < CATCH_BALLS
            ? static_cast<uint32_t>(CATCH_BALL_CODES[static_cast<size_t>(m_chosenBall)])
            : static_cast<uint32_t>(ITEM_CODE_EMPTY);
    CMsg msg(MSG_CATCH_BALL_CHOICE);
    msg.WriteData(&code, 4);
    GameSend(msg, 0);
}

std::string CMonsterHuntMgr::GetHunterTitle(int32_t points) {
    for (const HunterTitleStep& step : kHunterTitleSteps) {
        if (points < step.high) {
            return Gbk(step.title);
        }
    }
    return Gbk(kHunterTopTitle);
}

void CMonsterHuntMgr::GetHuntPointRange(int32_t points, int32_t* low, int32_t* high) {
    for (const HunterTitleStep& step : kHunterTitleSteps) {
        if (points < step.high) {
            if (low != nullptr) {
                *low = step.low;
            }
            if (high != nullptr) {
                *high = step.high;
            }
            return;
        }
    }
}

std::string CMonsterHuntMgr::GetMyHunterTitle() const {
    return GetHunterTitle(LocalHuntPoints());
}

void CMonsterHuntMgr::FormatMyHunterTitle(char* out, size_t size) const {
    if (out == nullptr || size == 0) {
        return;
    }
    // The title is an argument, never the format.
    std::snprintf(out, size, "%s", GetMyHunterTitle().c_str());
}

void CMonsterHuntMgr::GetHuntPointRange(int32_t* low, int32_t* high) const {
    GetHuntPointRange(LocalHuntPoints(), low, high);
}

bool CMonsterHuntMgr::IsSlotActive(int32_t i) const {
    if (i >= 0 && i <= 2) {
        return i == m_chosenBall;
    }
    if (i >= 3 && i <= 5) {
        const int32_t code = wornHuntItems[static_cast<size_t>(i - 3)];
        return code != 0 && code != ITEM_CODE_EMPTY;
    }
    return false;
}

int32_t CMonsterHuntMgr::NextOwnedBall() {
    for (int32_t i = m_ballCursor + 1; i < CATCH_BALLS; ++i) {
        if (huntItems[static_cast<size_t>(i)] != 0) {
            m_ballCursor = i;
            return i;
        }
    }
    m_ballCursor = -1;
    return -1;
}

int32_t CMonsterHuntMgr::PrevOwnedBall() {
    for (int32_t i = (m_ballCursor < 0 ? CATCH_BALLS : m_ballCursor) - 1; i >= 0; --i) {
        if (huntItems[static_cast<size_t>(i)] != 0) {
            m_ballCursor = i;
            return i;
        }
    }
    m_ballCursor = -1;
    return -1;
}

int32_t CMonsterHuntMgr::FirstOwnedBall() {
    for (int32_t i = 0; i < CATCH_BALLS; ++i) {
        if (huntItems[static_cast<size_t>(i)] != 0) {
            m_ballCursor = i;
            return i;
        }
    }
    return -1;
}

int32_t CMonsterHuntMgr::GetBallItemCode() const {
    if (m_chosenBall < 0 || m_chosenBall >= CATCH_BALLS) {
        return 0;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    const bool               male  = local != nullptr && local->gender != 0;
    return (male ? kHuntBallMale : kHuntBallFemale)[m_chosenBall];
}
