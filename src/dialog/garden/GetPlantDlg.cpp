/*
 * Shows a harvest by its code: Create picks a fruit picture or an item view, then HarvestText
 * finds the sentence and says whether it goes to the label or the shared box. Collecting sends the
 * plant type and shared flag given at construction and leaves the dialog open. The box is
 * remembered by a weak handle, so the destructor closes it only while it is still this dialog's
 * own.
 */
#include "dialog/garden/GetPlantDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/FormatText.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/garden/GardenPlace_local.h"
#include "dialog/garden/GardenRequests.h"
#include "gamedata/house/PlantTables.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"

namespace {

// The range is wider than the pictures: code 0 and codes 5 to 10 show neither a picture nor an
// item.
constexpr int32_t LAST_FRUIT = 10;  // codes up to it are pictures, not items

// The order matters: code n shows entry n - 1, so 3 shows "banana". The strings are also the
// layout's control names.
const char* const FRUIT_PICTURES[] = {"apple", "peach", "banana", "cherry"};

enum class Said { MailBox, Shared, Own, Boxed };

struct HarvestLine {
    int32_t code;
    Said    said;
};

constexpr HarvestLine HARVEST_LINES[] = {
    {12839, Said::MailBox},  {12837, Said::MailBox},  {101000, Said::MailBox},
    {101001, Said::MailBox}, {100140, Said::MailBox}, {15320, Said::MailBox},
    {101003, Said::MailBox}, {101002, Said::MailBox}, {101115, Said::MailBox},
    {1, Said::Shared},       {2, Said::Shared},       {3, Said::Shared},
    {4, Said::Shared},       {101202, Said::Own},     {101203, Said::Own},
    {202093, Said::Boxed},   {202094, Said::Boxed},   {202095, Said::Boxed},
    {202096, Said::Boxed},
};

}  // namespace

CGetPlantDlg::CGetPlantDlg(int32_t code, uint8_t plantType, uint8_t co)
    : m_code(code), m_plantType(plantType), m_co(co) {}

CGetPlantDlg::~CGetPlantDlg() {
    garden::CloseOwnBox(m_notice);  // the congratulation goes with the harvest
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

// Sets boxed to false first, so an unlisted code returns an empty text meant for the label. For
// example, 101202 gives the Own sentence with boxed false, while 202093 gives the same wording
// with boxed true.
std::string CGetPlantDlg::HarvestText(int32_t code, bool* boxed) {
    *boxed = false;
    for (const HarvestLine& line : HARVEST_LINES) {
        if (line.code != code) {
            continue;
        }
        // The product's name is an argument of our own format, never a format itself.
        const char* const name = HarvestRewardText(code).c_str();
        switch (line.said) {
            case Said::MailBox:
                return FormatGbkText("恭喜您和室友收获了%s,\n请到邮件箱领取!", name);
            case Said::Shared:
                return FormatGbkText("恭喜您和室友收获了%s", name);
            case Said::Own:
                return FormatGbkText("恭喜您收获了%s", name);
            case Said::Boxed:
                *boxed = true;
                return FormatGbkText("恭喜您收获了%s", name);
        }
    }
    return std::string();
}

void CGetPlantDlg::Create() {
    garden::LoadPictures();
    if (!LoadFeatureDialog(*this, garden::LayoutPath("getplant.xml").c_str())) {
        return;
    }
    // Hides all the pictures first, so that at most the one matching the code is shown below.
    for (const char* picture : FRUIT_PICTURES) {
        garden::Show(picture, false);
    }
    garden::Show("close", false);
    garden::Enable("close", false);
    garden::Bind("lingqu", [this] { OnCollectClick(); });
    if (m_code <= LAST_FRUIT) {
        garden::Show("GetPlant", false);
        if (m_code >= 1 && m_code <= 4) {
            garden::Show(FRUIT_PICTURES[m_code - 1], true);
        }
    } else if (auto* const view = garden::Find<Ctl2D::CCtlAvtShow>("GetPlant")) {
        // A failed item view is only logged, so the congratulation and the collect button still
        // work.
        try {
            view->ShowItem(m_code, 0);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the harvested item %d cannot be shown: %s", m_code, e.what());
        }
    }
    bool              boxed = false;
    const std::string text  = HarvestText(m_code, &boxed);
    if (boxed) {
        m_notice = garden::OpenBox(1, text);
        return;
    }
    garden::SetLabelText("GetPlantLabel", text);
}

// A click counts only between creation and closing.
void CGetPlantDlg::OnCollectClick() {
    if (IsCreated() && !IsClosed()) {
        SendHarvestCollect(m_plantType, m_co);
    }
}
