#pragma once

// The record card of the own agency's stars, one at a time in name order: the dressed figure,
// name, level, experience and skills, the worn items and the bag, eight items a page. From here
// a star levels up, puts bag items on, takes worn ones off, renews expired ones or is released.
// Every action finds the star at the index again and does nothing when there is none.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog/NetDialogBase.h"
#include "gamedata/agency/VevivStarData.h"

// 63083 with result 0: the star's name, its new level and three skills.
struct CStarLevelUpReply {
    int32_t     result = 0;
    std::string name;
    int32_t     level   = 0;
    float       singing = 0, acting = 0, dance = 0;
};

// False (logged) when the reply is cut short; a non-zero result is read alone.
bool ReadStarLevelUp(CMsg& msg, CStarLevelUpReply& out);
// Bag pages of eight items: at least one, for an empty bag too.
int32_t StarBagPageCount(size_t items);

class CRecordDlg : public CNetDialogBase {
public:
    static constexpr int32_t BAG_SLOTS   = 8;
    static constexpr int32_t DRESS_SLOTS = 4;

    CRecordDlg();
    ~CRecordDlg() override;

    void OnMsg(CMsg* msg) override;
    // What closing asks of the agency: its street figures rebuilt.
    void SetOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    void RefreshRecord();

    int32_t GetStarIndex() const { return m_starIndex; }
    int32_t GetStarCount() const { return m_starCount; }
    int32_t GetKindFilter() const { return m_kindFilter; }
    int32_t GetBagPage() const { return m_bagPage; }
    int32_t GetBagPageCount() const { return m_bagPageCount; }

protected:
    void RegisterHandlers() override;
    void CreateLayout() override;

private:
    void            OnReleaseStarAck(CMsg* msg);  // 63081
    void            OnStarLevelUpAck(CMsg* msg);  // 63083
    void            OnBagItemClick(int32_t slot);
    void            OnDressClick(int32_t slot);
    void            OnKindTab(int32_t kind);
    void            OnClose();
    void            OnStarPage(int32_t step);
    void            OnBagPage(int32_t step);
    void            OnUpgrade();
    void            OnRelease();
    void            ClearBag();
    void            ClearWornView();
    void            FillStats(const CVevivStarInfo& star);
    void            FillWorn();
    void            FillBag();
    void            BuildAvatar(const CVevivStarInfo& star);
    CVevivStarInfo* CurrentStar() const;

    std::function<void()>            m_onClose;
    std::weak_ptr<CDialogBase*>      m_box;
    std::array<int32_t, BAG_SLOTS>   m_bagCodes{};
    std::array<int32_t, BAG_SLOTS>   m_bagKinds{};
    std::array<int32_t, DRESS_SLOTS> m_dressCodes{};
    std::array<int32_t, DRESS_SLOTS> m_dressKinds{};
    std::vector<CVevivStarItem>      m_items;  // the bag's list of the current filter
    int32_t                          m_starIndex    = 0;
    int32_t                          m_starCount    = 0;
    int32_t                          m_kindFilter   = CVevivStarData::ANY_KIND;
    int32_t                          m_bagPage      = 0;
    int32_t                          m_bagPageCount = 0;
    int32_t                          m_lastBagCode  = 0;
};
