#pragma once

// The angel badges' pictures: sixteen small and sixteen big frames, badge n being frame n - 1.
// Only the pictures are here yet; the badge screens and their messages come with the angels.

#include <vector>

#include "system/TextureMgr.h"

class CAngelBadgeMgr;
inline CAngelBadgeMgr* g_pAngelBadgeMgr = nullptr;

class CAngelBadgeMgr {
public:
    static constexpr const char* FOLDER      = "AngelBadge\\";
    static constexpr const char* SMALL_ANIM  = "AngelBadge\\Angel_Badge_Small.an";
    static constexpr const char* BIG_ANIM    = "AngelBadge\\Angel_Badge_Big.an";
    static constexpr size_t      BADGE_COUNT = 16;

    CAngelBadgeMgr();
    ~CAngelBadgeMgr();
    CAngelBadgeMgr(const CAngelBadgeMgr&)            = delete;
    CAngelBadgeMgr& operator=(const CAngelBadgeMgr&) = delete;

    // Empties and refills both lists from the UI pack; true when both hold sixteen frames.
    bool LoadBadgePictures();

    const std::vector<TexFrame>& GetSmallFrames() const { return m_small; }
    const std::vector<TexFrame>& GetBigFrames() const { return m_big; }

private:
    std::vector<TexFrame> m_small;
    std::vector<TexFrame> m_big;
};
