#pragma once

// The agency's customers: 60 places on six pages of ten, each with the customer's figure and a
// bar of its value against the target its kind reads from "CustomerInfo.txt", and the chosen
// customer's large figure, name, level and the goods it buys. The customers are the agency
// state's kinds (63055), which outlive the dialog; one preview figure is made and only its
// model changes.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "dialog/DialogBase.h"

class CAvatarModel;
class CRoomAvatar;
class CPlayerInfo;
struct CAgencyCustomerKind;

class CCustomerDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT   = "VevivStarDialog\\CustomerDlg\\CustomerDlg.xml";
    static constexpr const char* PICTURES = "VevivStarDialog\\CustomerDlg\\";
    static constexpr int32_t     PAGES    = 6;
    static constexpr int32_t     SLOTS    = 10;
    using Kinds                           = std::map<int32_t, CAgencyCustomerKind>;
    using InfoRow                         = std::array<int32_t, 3>;  // kinds 1, 2, 3 and 4

    explicit CCustomerDlg(const Kinds& kinds);
    ~CCustomerDlg() override;

    // "CustomerInfo.txt": row k is place k; a short or bad line is skipped and logged.
    static std::vector<InfoRow> ParseCustomerInfo(std::string_view text);
    // The target of a place for a kind; 0 for a place past the table or a kind outside 1..4.
    static int32_t TargetOf(const std::vector<InfoRow>& table, int32_t place, int32_t kind);

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void ChoosePage(int32_t page);  // Page_%d
    void StepPage(int32_t delta);   // Pre_Btn -1, Next_Btn +1
    void ChooseSlot(int32_t slot);  // Customer_Btn_%d

    int32_t                     GetPage() const { return m_page; }
    int32_t                     GetSlot() const { return m_slot; }
    int32_t                     GetCount() const { return m_count; }
    const std::vector<InfoRow>& GetInfo() const { return m_info; }
    const CRoomAvatar*          GetPreview() const { return m_preview.get(); }

private:
    const CAgencyCustomerKind* PlaceCustomer(int32_t place) const;
    void                       BuildPage();
    void                       RefreshSlotBars();
    CAvatarModel*              CustomerModel(int32_t place);  // a new model, for a show to own

    const Kinds&                 m_kinds;
    std::map<int32_t, int32_t>   m_places;  // place -> the state's key
    std::vector<InfoRow>         m_info;
    std::unique_ptr<CPlayerInfo> m_previewRecord;
    std::unique_ptr<CRoomAvatar> m_preview;
    int32_t                      m_page  = 0;
    int32_t                      m_slot  = 0;
    int32_t                      m_count = 0;
    std::weak_ptr<CDialogBase*>  m_notice;
};
