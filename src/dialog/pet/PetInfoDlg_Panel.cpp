// The pet dialog's left half: the panel of the selected pet (name, level, ability, the state's
// buttons and marks, the four bars with their tooltips), the pet previews and the six previews
// of what the pet wears.

#include <cstdio>
#include <string_view>

#include "2DControl/CtlAvtShow.h"
#include "avatar/AvatarBuilder.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pet/PetInfoDlg_local.h"
#include "dialog/pet/PetTables.h"
#include "gamedata/pet/PetSkillTexts.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

namespace pd = petdlg;
using pettables::EvolutionLevel;
using pettables::ExperiencePercent;
using pettables::MonsterPreview;
using pettables::MonsterPreviewOf;

namespace {

constexpr const char* PET_AVATAR_BIN   = "Datas\\PetAvatar.bin";
constexpr uint8_t     PET_VIEW_MODE    = 5;
constexpr uint8_t     VIEW_ITEM        = 4;
constexpr float       PET_FIGURE_SHARE = 0.6f;  // of its stage's height: whole, ears and tail too
constexpr uint32_t    COLOUR_NAME      = 0xFF99EFFF;
constexpr uint32_t    COLOUR_OUTLINE   = 0xFF452C8D;
// Years strictly after this one read as permanent; 2030 itself is still shown as a date.
constexpr int32_t     FOREVER_AFTER    = 2030;

// FillPetPanel hides all four before its switch, which then shows at most one, so a new state mark
// belongs in this list too.
const char* const kStateMarks[] = {"xiedaiing", "resting", "risking", "guoqi"};

// The year before "年" in an expiry text; -1 when there is none.
int32_t ExpiryYear(std::string_view gbk) {
    // The character is converted to GBK first, since the search compares bytes with a GBK text.
    const std::string year = Gbk("年");
    const size_t      at   = gbk.find(year);
    if (at == std::string_view::npos || at == 0) {
        return -1;
    }
    size_t from = at;
    // Walks back over the digits in front of the character. In "2031年5月" it stops at the start of
    // the text and yields 2031.
    while (from > 0 && gbk[from - 1] >= '0' && gbk[from - 1] <= '9') {
        --from;
    }
    // No digit in front, or more than six, counts as no year. The limit also keeps std::stoi
    // within range, the largest value being 999999.
    if (from == at || at - from > 6) {
        return -1;
    }
    return std::stoi(std::string(gbk.substr(from, at - from)));
}

void StyleName(const char* name) {
    if (auto* const label = pd::Find<Ctl2D::CCtlLabel>(name)) {
        label->SetTextColour(COLOUR_NAME);
        label->SetOutlineColour(COLOUR_OUTLINE);
    }
}

}  // namespace

// Resets the buttons, bars and marks to a common start, then lets the pet's state switch off what
// does not apply. A null pet changes nothing; emptying the panel is the work of ClearPetPanel.
void CPetInfoDlg::FillPetPanel(const CAvatarInfo* pet) {
    if (pet == nullptr) {
        return;
    }
    // Stage 255 is treated as stage 0 here, in the grown test below and in BuildPreview.
    PlaceBubble(pet->stage == 255 ? 0 : pet->stage);
    m_carriedFlag = pet->state == 1 ? 1 : 0;

    pd::Enable("elevel1", false);
    pd::Show("labelelevel1", false);
    const bool grown = pet->stage != 255 && pet->stage >= 1;
    pd::Show("WinNormal", !grown);
    pd::Show("WinPetJinghua", grown);
    // Evolving is offered at stages 1 and 2 once the level is reached. If EvolutionLevel gave 20,
    // a pet of level 19 would leave elevel1 disabled and one of level 20 would enable it.
    if (grown && pet->stage < 3) {
        const std::optional<int32_t> needed = EvolutionLevel(pet->kind, pet->stage);
        if (needed && pet->level >= *needed) {
            pd::Enable("elevel1", true);
        }
    }

    // The switch below just disables these three, so without this step a button turned off for the
    // previous pet would stay off.
    for (const char* const name : {"takeon", "goRisk", "gorest"}) {
        pd::Enable(name, true);
    }
    for (const char* const name :
         {"pro_hunger", "pro_hunger2", "pro_happy", "pro_happy2", "xufei", "claim", "callback"}) {
        pd::Show(name, false);
    }
    for (const char* const mark : kStateMarks) {
        pd::Show(mark, false);
    }
    ShowClockDigits(-1);
    // Must come before the switch: states 2 and 3 hide the selected preview again, and a later
    // call could bring it back.
    ShowOnlyPreview(m_selected);
    pd::Show("takeon", true);
    pd::Show("goRisk", true);

    for (const char* const name : {"petname", "level", "pro_exp", "pro_pow"}) {
        pd::Show(name, true);
    }
    StyleName("petname");
    StyleName("level");
    pd::SetLabelText("petname", std::string(TextOf(pet->name)));
    char level[16];
    // The width of 2 pads single digits, so level 7 reads "level: 7".
    std::snprintf(level, sizeof level, "level:%2d", pet->level);
    pd::SetLabelText("level", level);
    const std::string ability = PetSkillText(*pet);
    pd::SetLabelText("ability", ability);
    pd::SetLabelText("ability1", ability);

    const std::string_view expiry = TextOf(pet->expiryText);
    // A text without a readable year gives -1, which is not above the limit, so it is shown
    // unchanged.
    const std::string      until  = pd::Fill(
              "到期日期：%s", {ExpiryYear(expiry) > FOREVER_AFTER ? Gbk("永久") : std::string(expiry)});
    pd::SetTip("PetTip", until);
    pd::SetLabelText("PetTip", until);  // the line reads whole without the pointer on it

    // State 1 is the carried pet, state 3 the one on an adventure, and state 0 splits into resting
    // and expired. An unlisted state keeps the three buttons enabled and shows no mark.
    switch (pet->state) {
        case 2:
            pd::Show(pd::Named("PetShow%d", m_selected + 1), false);
            for (const char* const name : {"takeon", "goRisk", "gorest"}) {
                pd::Enable(name, false);
            }
            pd::Show("claim", true);
            pd::Show("yiqi", true);
            break;
        case 1:
            pd::Enable("takeon", false);
            pd::Show("xiedaiing", true);
            break;
        case 0:
            pd::Show(pd::Named("PetShow%d", m_selected + 1), true);
            if (pet->expiredFlag == 1) {
                for (const char* const name : {"takeon", "gorest", "goRisk"}) {
                    pd::Enable(name, false);
                }
                // A monster pet cannot be kept for ever: no renewal for it.
                pd::Show("xufei", pet->isMonster == 0);
                pd::Show("guoqi", true);
            } else {
                // A resting pet can be taken along, but not sent to rest or on an adventure.
                pd::Enable("gorest", false);
                pd::Enable("goRisk", false);
                pd::Show("resting", true);
            }
            break;
        case 3:
            pd::Enable("takeon", false);
            pd::Enable("gorest", false);
            // goRisk is hidden rather than disabled, while callback is shown for calling the pet
            // back.
            pd::Show("goRisk", false);
            pd::Show(pd::Named("PetShow%d", m_selected + 1), false);
            pd::Show("callback", true);
            pd::Show("risking", true);
            ShowClockDigits(m_adventureValue);
            break;
        default:
            break;
    }

    pd::SetTip("exp", Gbk("伙伴升级所需经验值 "));
    pd::SetTip("hunger", Gbk("饱食度随时间消耗，喂食可以提高饱食度，饱食到0则伙伴不会再获得经验 "));
    pd::SetTip("happy", Gbk("心情值可以提高探险中获取道具的概率，并能加快行动力回复速度 "));
    pd::SetTip("pow", Gbk("探险及打折等行为会消耗行动力，携带伙伴可以恢复行动力 "));
    pd::SetTip("labab", Gbk("伙伴拥有的特殊功能，伙伴等级越高能力越强 "));

    pd::SetBar("pro_exp", ExperiencePercent(pet->level, pet->experience));

    const int32_t h = pet->hunger;
    // Two bars stand for one value, and one of them is shown depending on its size. Both receive
    // the same position and tip, so the hidden one is never out of date.
    pd::Show(h > 29 ? "pro_hunger" : "pro_hunger2", true);
    const char* const hungerTip = h <= 30 ? "饥饿" : h < 90 ? "暂时不饿" : "吃得很撑";
    for (const char* const bar : {"pro_hunger", "pro_hunger2"}) {
        // Just the bar is capped; the tip is chosen from the raw value. A hunger of 120 fills the
        // bar to 100 and reads "吃得很撑".
        pd::SetBar(bar, std::min(h, 100));
        pd::SetTip(bar, Gbk(hungerTip));
    }
    // Follows the same scheme as hunger, but the top text starts at 70 instead of 90: a mood of 75
    // already reads "很高兴".
    const int32_t m = pet->mood;
    pd::Show(m > 29 ? "pro_happy" : "pro_happy2", true);
    const char* const moodTip = m <= 30 ? "不高兴" : m < 70 ? "心情一般" : "很高兴";
    for (const char* const bar : {"pro_happy", "pro_happy2"}) {
        pd::SetBar(bar, std::min(m, 100));
        pd::SetTip(bar, Gbk(moodTip));
    }
    // Limited at both ends, so a negative value draws an empty bar.
    pd::SetBar("pro_pow", std::clamp<int32_t>(pet->vigour, 0, 100));
}

// The state of the panel without a pet. It also hides prev and next, which FillPetPanel does not
// show again, so filling the panel alone does not bring them back.
void CPetInfoDlg::ClearPetPanel() {
    for (const char* const name : {"petname", "level", "pro_exp", "pro_pow", "prev", "next"}) {
        pd::Show(name, false);
    }
    for (const char* const name : {"takeon", "goRisk", "gorest", "risking", "yiqi"}) {
        pd::Enable(name, false);
    }
    for (const char* const name : {"takeon", "goRisk", "yiqi", "xufei", "claim", "xiedaiing",
                                   "resting", "risking", "guoqi", "callback"}) {
        pd::Show(name, false);
    }
    ShowOnlyPreview(-1);
}

// Builds the model for one pet slot, counted from 0, and places it by kind. The control is cleared
// first, so a failed build leaves an empty preview rather than the former pet.
void CPetInfoDlg::BuildPreview(int32_t slot, CAvatarInfo& pet) {
    auto* const show = pd::Find<Ctl2D::CCtlAvtShow>(pd::Named("PetShow%d", slot + 1));
    if (show == nullptr) {
        return;
    }
    show->Clear();
    CAvatarModel* model = nullptr;
    try {
        SetCurrentPack(PET_AVATAR_BIN);
        // The model builder takes the growth stage where the record has the pet's level.
        CAvatarInfo shape = pet;
        // The stage goes into a copy, so the pet keeps its real level: a level 35 pet at stage 2
        // is built with 2 and still shows 35 in the panel.
        shape.level       = pet.stage == 255 ? 0 : pet.stage;
        model             = CreatePetModel(shape, false, 0);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("pet %d of kind %d has no model: %s", pet.petId, pet.kind, e.what());
    }
    // Placed after the catch and before the null test, so each way out of the build puts the pack
    // back.
    ResetCurrentPack();
    if (model == nullptr) {
        return;  // a kind without a skeleton shows no model
    }
    show->SetModel(model, 0);
    show->SetViewMode(PET_VIEW_MODE);
    show->petKind  = pet.kind;
    // Despite its name this field receives the growth stage, matching what the builder was given.
    show->petLevel = pet.stage == 255 ? 0 : pet.stage;
    // Monsters take scale and height from their table and return early, so the zoom and figure
    // share set below are not applied to them.
    if (const std::optional<MonsterPreview> monster = MonsterPreviewOf(pet.kind)) {
        show->standingShare = 0;  // the monster table places these
        show->rootScale     = monster->scale;
        show->SetModelOffset(0, monster->offsetY, 0);
        return;
    }
    // Ordinary pets: a closer camera, the larger figures further back.
    float offsetY = 0, zoom = 3.0f, scale = 1.0f;
    // Kinds 1000137 to 1000139 are doubled in scale and lowered by 120; 1000140 has the same scale
    // and zoom but is lowered by 160. Other kinds keep the defaults.
    if (pet.kind >= 1000137 && pet.kind <= 1000139) {
        offsetY = -120, zoom = 2.0f, scale = 2.0f;
    } else if (pet.kind == 1000140) {
        offsetY = -160, zoom = 2.0f, scale = 2.0f;
    }
    show->SetModelOffset(0, offsetY, 0);
    show->zoom          = zoom;
    show->rootScale     = scale;
    show->standingShare = PET_FIGURE_SHARE;
}

// Shows the items of the selected pet. These controls are numbered from 0, so Equip0 belongs to
// items[0], unlike the PetShow and Cabinet names, which start at 1.
void CPetInfoDlg::DressWornItemPreviews() {
    const CAvatarInfo* const pet = SelectedPet();
    for (int32_t j = 0; j < WORN; ++j) {
        auto* const show = pd::Find<Ctl2D::CCtlAvtShow>(pd::Named("Equip%d", j));
        if (show == nullptr) {
            continue;
        }
        // Clearing comes before the pet and item tests, so an empty place or a missing pet also
        // removes the earlier picture.
        show->Clear();
        show->SetItemImage("");
        if (pet == nullptr || pet->items[j] == ITEM_CODE_EMPTY) {
            continue;
        }
        // Each item has its own try and its own pack reset: a failing one is logged and the next
        // starts from the same conditions.
        try {
            SetCurrentPack("Datas\\petavatar.bin");
            show->SetViewMode(VIEW_ITEM);
            show->ShowItem(pet->items[j], 1);
        } catch (const CMrvException& e) {
            MRV_LOG_ERROR("worn pet item %d shows nothing: %s", pet->items[j], e.what());
        }
        ResetCurrentPack();
    }
}
