#pragma once

// The baby panel: the baby in nurture, whose male and female points the partners raise with
// nurture items until together they reach 100 and it can be named; and the born babies, with
// their level, stamina and charm, carried into games, fed and dressed from the slot grid. All
// baby data lives in the baby manager; the dialog reads it and sends requests.

#include <cstdint>
#include <memory>
#include <string>

#include "dialog/DialogBase.h"
#include "gamedata/chat/WordFilter.h"

class CAvatarLook;
class CMsg;
struct CMyItem;

class CBabyInfoDlg : public CDialogBase {
public:
    static constexpr int32_t  SLOTS          = 8;
    static constexpr int32_t  SLOTS_A_ROW    = 4;
    static constexpr int32_t  NO_NURTURE     = 2;  // the nurture index when none is in nurture
    static constexpr int32_t  TOP_LEVEL      = 49;
    static constexpr uint32_t STATUS_MS      = 300000;
    static constexpr uint32_t BUBBLE_STEP_MS = 2000;
    static constexpr uint32_t MAX_NAME_BYTES = 259;
    static constexpr int32_t  SOUND_BOY      = 330;
    static constexpr int32_t  SOUND_GIRL     = 329;

    enum class SlotTab : uint8_t { Clothing, Items, Motions };

    CBabyInfoDlg();
    ~CBabyInfoDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;
    void OnBabyReply(CMsg& msg);  // the odd ids 11501 to 11515, rewound

    void RefreshInfo();
    void RefreshModel();
    void ClearSlots();
    void FillSlots();
    void UpdateBubble();

    void OnPrevious();
    void OnNext();
    void OnNameOk();
    void OnSlotScroll(int32_t value);
    void OnSlotTab(SlotTab tab);
    void OnSlotClick(int32_t slot);
    void OnSlotDoubleClick(int32_t slot);

    // Experience needed at a level: 0 at level 0; the top level's past it.
    static int32_t ExperienceNeeded(int32_t level);
    // The experience bar: empty at level 0, never past full.
    static int32_t ExperienceBar(int32_t experience, int32_t level);

    int32_t GetShown() const { return m_shown; }
    int32_t GetNurtureIndex() const { return m_nurture; }
    int32_t GetBornCount() const { return m_born; }
    int32_t GetSlotPage() const { return m_slotPage; }
    int32_t GetSelectedItem() const { return m_selectedItem; }
    int32_t GetBubbleStep() const { return m_bubbleStep; }

    // The one status interval of all baby panels, on the client clock.
    static void ResetStatusClock() { s_statusTime = 0; }

private:
    const CAvatarLook* Shown() const;      // null when there is no born baby to show
    const CAvatarLook* InNurture() const;  // null when none is in nurture
    void               PlayVoice();
    void               StepShown(int32_t by);
    void               Notice(const char* utf8) const;

    int32_t                     m_shown        = 0;
    int32_t                     m_nurture      = NO_NURTURE;
    int32_t                     m_born         = 0;
    int32_t                     m_selectedItem = -1;
    int32_t                     m_usedCode     = 0;  // the item of the last use request
    CWordFilter                 m_filter;
    int32_t                     m_slotPage      = 0;
    SlotTab                     m_tab           = SlotTab::Clothing;
    uint8_t                     m_bubblePending = 0;
    int32_t                     m_bubbleStep    = 1;
    uint32_t                    m_bubbleTime    = 0;
    std::weak_ptr<CDialogBase*> m_question;

    static inline uint32_t s_statusTime = 0;
};
