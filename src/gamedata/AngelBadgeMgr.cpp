/*
 * Fills the badge frame lists from the UI pack and judges one song value against one task.
 * Construction publishes the object through the global pointer; loading fails with empty lists
 * until the picture manager exists.
 */
#include "gamedata/AngelBadgeMgr.h"

#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

CAngelBadgeMgr::CAngelBadgeMgr() {
    g_pAngelBadgeMgr = this;
}

CAngelBadgeMgr::~CAngelBadgeMgr() {
    // A later instance may have taken the pointer over, and then it must stay.
    if (g_pAngelBadgeMgr == this) {
        g_pAngelBadgeMgr = nullptr;
    }
}

bool CAngelBadgeMgr::LoadBadgePictures() {
    m_small.clear();
    m_big.clear();
    if (g_pUIPicMgr == nullptr) {
        return false;
    }
    SetCurrentPack("Datas\\UI.bin");
    try {
        g_pUIPicMgr->LoadPics(FOLDER);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the angel badges have no pictures: %s", e.what());
        return false;
    }
    g_pUIPicMgr->GetAnim(SMALL_ANIM, &m_small);
    g_pUIPicMgr->GetAnim(BIG_ANIM, &m_big);
    return m_small.size() == BADGE_COUNT && m_big.size() == BADGE_COUNT;
}

bool CAngelBadgeMgr::TestCondition(const AngelTask& task, int32_t value, int32_t /*second*/) {
    // With target 3, kind 7 accepts 3 but not 4.
    constexpr int32_t kMissKind = 7;
    return task.kind == kMissKind ? value <= task.target : value >= task.target;
}
