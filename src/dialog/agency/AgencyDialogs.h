#pragma once

// What the star agency's dialogs share: the Close button, the opening effects of the dialogs
// that hear nothing, the facility upgrade's timer controls, the questions and notices they ask
// through the shared message box, the star states as their lists show them, and the paging of
// a star list by whole pages.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CDialogBase;
class CMsg;
class CNetDialogBase;
struct CStarCompanyInfo;
namespace Ctl2D {
class CCtlEventSink;
class CCtlListCtrl;
}  // namespace Ctl2D

// Local notices the agency state hands its open dialog; never sent, never on the wire.
constexpr uint16_t AGENCY_NOTICE_FACILITY = 63201;  // i32 facility kind: an upgrade finished
constexpr uint16_t AGENCY_NOTICE_STARS    = 63202;  // the stars changed
constexpr uint16_t AGENCY_NOTICE_RESEARCH = 63203;  // i32 group from 0: a research finished

// Closes the dialog (with its closing animation); what every agency dialog's Close does.
void OnDialogCloseClicked(CDialogBase& dialog);
// Binds a click on `name` to OnDialogCloseClicked, and makes it what Escape clicks; the
// control, or null when the layout lacks it.
Ctl2D::CCtlEventSink* BindDialogClose(CDialogBase& dialog, const char* name = "Close");
// The opening effects of a dialog that subscribes to nothing.
void SetAgencyDialogEffects(CDialogBase& dialog);
// Timer, UpgradeTimer and UpgradeSpeedUp together.
void ShowUpgradeTimerControls(bool show);

// A reply that opens with its result and carries the rest of `values` only when the result is
// 0; false, logged as `what`, when it is cut short.
bool ReadAgencyReply(CMsg& msg, std::span<uint32_t> values, const char* what);

// A Yes/No question (box kind 6) in GBK; onYes runs on Yes only and only while `dialog` lives.
// The box, for the dialog to close in its destructor.
std::weak_ptr<CDialogBase*> AskAgencyQuestion(const CDialogBase& dialog, const std::string& gbk,
                                              std::function<void()> onYes);
// A plain notice (box kind 1) in GBK.
std::weak_ptr<CDialogBase*> ShowAgencyNotice(const std::string& gbk);
// Closes the box when it is still the one the dialog opened.
void CloseOwnAgencyBox(const std::weak_ptr<CDialogBase*>& box);

// A facility's upgrade asked with `gbk`: on Yes the upgrade of `facility` goes out (the dialog
// waits for its reply) and the countdown group is synced, for the reply's time counts from it.
std::weak_ptr<CDialogBase*> AskFacilityUpgrade(CNetDialogBase& dialog, const std::string& gbk,
                                               int32_t facility, int32_t countdownGroup);
// An upgrade the server took: its price leaves the company's coins, the group counts down the
// full seconds less what passed since the Yes, and the timer takes the Upgrade button's place.
void BookFacilityUpgrade(CStarCompanyInfo& company, uint32_t price, int32_t countdownGroup,
                         int64_t fullSeconds);
// A facility that upgrades on a table row per level (the academy, the research room): what
// tells one from the other in the upgrade's question and reply.
struct CAgencyFacility {
    int32_t                     kind;            // what the upgrade message names
    int32_t                     countdownGroup;  // the upgrade's countdown
    int32_t CStarCompanyInfo::* level;           // the company's level of the facility
    const char*                 name;            // in the log: "the academy"
    const char*                 question;        // UTF-8, after the cost
};
// The Upgrade click: asks the upgrade at the price of the facility's row for its level; nothing
// is asked without a company or a row.
template <class Row>
void OnFacilityUpgrade(CNetDialogBase& dialog, const CAgencyFacility& facility,
                       const std::vector<Row>& table, std::weak_ptr<CDialogBase*>& box);
// The upgrade's reply (result, then the price): a refusal's notice, or the upgrade booked on the
// row's time less the technology's reduction.
template <class Row>
void OnFacilityUpgradeAck(CMsg& msg, const CAgencyFacility& facility,
                          const std::vector<Row>& table, std::weak_ptr<CDialogBase*>& box);
// A facility upgrade's speed-up reply (result, M coins now, seconds left): the coins and the
// countdown taken, a notice for the results that name one; true when the upgrade is done now.
bool TakeUpgradeSpeedUp(const uint32_t (&values)[3], int32_t countdownGroup,
                        std::weak_ptr<CDialogBase*>& box);

// A star's state as the star lists show it: 0 idle, 1 studying, 2 producing, 3 on the street.
// An unknown state shows an empty name in white.
const std::string& StarStateName(int32_t state);  // GBK
uint32_t           StarStateColour(int32_t state);

// Paging of a star list with the buttons Previous and Next and the number label Page; a page
// is the list's number of visible rows. The list never scrolls past its last full page, so the
// pager keeps the page's own first row for the page number and the buttons.
class CStarListPager {
public:
    void    SetUp(Ctl2D::CCtlListCtrl* list, int32_t starCount);  // page 1
    void    Previous();
    void    Next();
    int32_t GetPage() const;
    // The list row shown at visible row i; -1 without a list.
    int32_t RowAt(int32_t visibleRow) const;

private:
    int32_t RowsPerPage() const;

    Ctl2D::CCtlListCtrl* m_list  = nullptr;
    int32_t              m_first = 0;
};
