#include "VevivStarData.h"

#include "GameLinks.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

CVevivStarData::CVevivStarData() {
    g_pVevivStarData = this;
}

CVevivStarData::~CVevivStarData() {
    if (g_pVevivStarData == this) {
        g_pVevivStarData = nullptr;
    }
}

void CVevivStarData::RequestStarList() {
    GameSend(CMsg(MSG_STAR_LIST_REQUEST), 0);
}

void CVevivStarData::RequestFollowUp() {
    GameSend(CMsg(MSG_STAR_FOLLOW_UP_REQUEST), 0);
}

void CVevivStarData::OnStarList(CMsg& /*msg*/) {
    ++m_starLists;
    RequestFollowUp();
}

void CVevivStarData::OnFollowUp(CMsg& /*msg*/) {
    ++m_followUps;
}

void CVevivStarData::Reset() {
    m_starLists = 0;
    m_followUps = 0;
}
