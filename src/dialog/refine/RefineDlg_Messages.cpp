// The alchemy dialog's replies: the held materials (2140), the synthesis result (2137) and the
// stone purchase (5003). Each reply is read whole before anything changes; a short one is logged
// and changes nothing.

#include <algorithm>
#include <optional>

#include "2DControl/CtlScrollBar.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "dialog/refine/RefineDlg_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

using refineui::Check;
using refineui::Enable;
using refineui::Find;
using refineui::Named;
using refineui::SetLabelText;
using refineui::Show;

// Sends three kinds of reply to their handlers and drops a null message or one that comes before
// the dialog is created or after it closes. The info reply lays the base: it replaces m_held,
// rebuilds the pages over it and fills m_recipes. The synthesis reply then spends the current
// m_choice from those lists and works out the recipe states again, while the purchase reply adds a
// single stone to m_held. Both later handlers check that the lists have their full size before
// they index them, so a reply that arrives ahead of the info reply changes no count.
void CRefineDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr || !IsCreated() || IsClosed()) {
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_REFINE_ACK:
            OnRefineAck(*msg);
            break;
        case MSG_REFINE_INFO:
            OnRefineInfoAck(*msg);
            break;
        case MSG_SHOP_BOUGHT:
            OnBuyAck(*msg);
            break;
        default:
            break;
    }
}

void CRefineDlg::OnRefineInfoAck(CMsg& msg) {
    const std::optional<refine::InfoReply> reply = refine::ReadInfoReply(msg);
    if (!reply) {
        return;
    }
    // OnRefineAck sets this button from the recipe's ready flag; after a fresh list it starts
    // disabled.
    Enable("dohecheng", false);
    // The pages hold pointers into the held list, so BuildPages has to follow this assignment
    // before FillListRows reads a page.
    m_held = refine::HeldFromInfo(*reply);
    BuildPages();
    m_progress = reply->progress;
    SetProgressBar(m_progress);

    // The shicai page is the one shown.
    for (int32_t tab = 0; tab < 4; ++tab) {
        Check(Named("cailiao%d", tab + 1), tab == 0);
    }
    Show("shicai", true);
    Show("peijian", false);
    Show("teshu", false);
    if (auto* const scroll = Find<Ctl2D::CCtlScrollBar>("ScrollR")) {
        scroll->SetRange(0, 0);
        scroll->SetPosition(0);
    }
    for (int32_t row = 1; row <= LIST_ROWS; ++row) {
        Show(Named("text%d", row), true);
        Show(Named("dikuang%d", row), true);
    }
    FillListRows(refine::PAGE_SHICAI, 0);

    const bool male = IsMale();
    m_recipes.clear();
    m_recipes.reserve(refine::RECIPE_COUNT);
    for (int32_t index = 0; index < refine::RECIPE_COUNT; ++index) {
        // The status is worked out against the new m_held as the recipe is added. Recipe n lands
        // at index n, which OnRefineAck relies on when it indexes by the reply's number.
        refine::UpdateRecipeStatus(m_recipes.emplace_back(index, male), m_held);
    }
    // The scroll offset survives the reload. It must not exceed RECIPE_SCROLL: 43 plus slot 5
    // gives 48, the last of the 49 recipes.
    for (int32_t slot = 0; slot < RECIPE_SLOTS; ++slot) {
        SetLabelText(Named("daojuname%d", slot + 1),
                     m_recipes[static_cast<size_t>(m_recipeOffset + slot)].name);
    }

    Show("win_refine", true);
    for (const char* series : {"stonedi%d", "stonename%d", "stonedes%d", "stonemany%d",
                               "stoneprice%d", "showstone%d", "buy%d"}) {
        for (int32_t row = 1; row <= STONE_ROWS; ++row) {
            Show(Named(series, row), false);
        }
    }
    for (const char* picture : {"wanbishi", "wanbishitou", "wanbishi2", "wanbishitou2"}) {
        Show(picture, false);
    }
    // The clamp keeps the three rows inside the stone list whatever m_listOffset holds; the
    // highest first row is STONE_COUNT - 3.
    FillStoneRows(std::clamp(m_listOffset, 0, refine::STONE_COUNT - STONE_ROWS));
    DrawRecipeSlots(RECIPE_SLOTS, true);
}

// Works in two halves: the switch tells the player the outcome, then the counts change, and only
// for success or failure. Any other result leaves the held list and the recipes as they were.
void CRefineDlg::OnRefineAck(CMsg& msg) {
    const std::optional<refine::RefineReply> reply = refine::ReadRefineReply(msg);
    if (!reply) {
        return;
    }
    switch (reply->result) {
        case refine::RESULT_SUCCESS:
            PlaySound(SOUND_SUCCESS);
            // PROGRESS_KEEP marks a reply that carries no new progress, so the bar stays as it is.
            if (reply->progress != refine::PROGRESS_KEEP) {
                m_progress = reply->progress;
                SetProgressBar(m_progress);
            }
            // The recipe number comes from the message, so it is checked before it indexes the
            // recipe table.
            if (UI() != nullptr && reply->recipe < refine::RECIPE_COUNT) {
                const refine::RecipeRow& row  = refine::RecipeRowOf(reply->recipe);
                const uint32_t           item = IsMale() ? row.male : row.female;
                UI()->OpenMessageBox(19, 0, 0, 0);
                if (CNoticeDlg* const box = UI()->GetMessageBox()) {
                    box->SetAlchemyAward(static_cast<int32_t>(item), Gbk(row.name), reply->longTerm,
                                         reply->recipe);
                    // The box can outlive the dialog. The captured life handle is tested first, so
                    // a late answer does not reach a deleted object through this.
                    box->m_onAnswer.Add(NewDelegateFn<int32_t>([this, life = GetLife()](int32_t) {
                        if (!life.expired()) {
                            OnResultBoxClosed();
                        }
                    }));
                }
            }
            GameSend(CMsg(MSG_PURCHASE_REFRESH), 1);
            break;
        case refine::RESULT_FAILURE:
            // The text depends on the protection chosen for this attempt, so it relies on m_choice
            // being unchanged since the request.
            refineui::Notice(refine::FailureText(m_choice.protection));
            PlaySound(SOUND_FAILURE);
            if (UI() != nullptr) {
                if (CNoticeDlg* const box = UI()->GetMessageBox()) {
                    box->m_onAnswer.Add(NewDelegateFn<int32_t>([this, life = GetLife()](int32_t) {
                        if (!life.expired()) {
                            OnResultBoxClosed();
                        }
                    }));
                }
            }
            break;
        default:
            if (const char* const text = refine::RefineResultText(reply->result)) {
                refineui::Notice(text);
            }
            break;
    }
    const bool counted =
        reply->result == refine::RESULT_SUCCESS || reply->result == refine::RESULT_FAILURE;
    // Indexing needs both a recipe number below 49 and a filled recipe list, which is empty until
    // the first info reply.
    if (!counted || reply->recipe >= refine::RECIPE_COUNT ||
        m_recipes.size() < static_cast<size_t>(refine::RECIPE_COUNT)) {
        if (counted) {
            MRV_LOG_WARNING(
                "alchemy result %d names recipe %u, past the %d recipes; no count "
                "changes",
                reply->result, reply->recipe, refine::RECIPE_COUNT);
        }
        // OnOpenPanelClick disabled the main window and StartPhase1 the panel. Without a counted
        // result both are enabled here, so the player can adjust the choice and try again.
        Enable("win_refineWay", true);
        Enable("win_refine", true);
        return;
    }
    CRefineRecipe& recipe = m_recipes[reply->recipe];
    refine::ApplyResult(reply->result, m_choice, recipe, m_held);
    // Recipes draw on the same held materials, so one result can change the state of others. The
    // reference above points into m_recipes, so recipe.ready below is the refreshed value.
    for (CRefineRecipe& each : m_recipes) {
        refine::UpdateRecipeStatus(each, m_held);
    }
    DrawRecipeSlots(RECIPE_SLOTS, false);
    Enable("dohecheng", recipe.ready != 0);
    ShowRecipeMaterials(reply->recipe, true);
    RedrawShownRows();
}

void CRefineDlg::OnBuyAck(CMsg& msg) {
    const std::optional<refine::BuyReply> reply = refine::ReadBuyReply(msg);
    if (!reply) {
        return;
    }
    if (reply->result != 0) {
        // The texts of the table; a code outside it opens the box without one.
        const char* const text = refine::BuyResultText(reply->result);
        refineui::Notice(text != nullptr ? text : "");
        return;
    }
    // A negative index means the item is not one of the stones, and nothing is credited.
    const int32_t stone = refine::StoneOfShopItem(reply->item);
    if (stone < 0) {
        MRV_LOG_WARNING("a purchase of item %u reached the alchemy dialog; no stone is credited",
                        reply->item);
        return;
    }
    refineui::Notice(std::string("购买 ") + refine::StoneRowOf(stone).name + "成功");
    GameSend(CMsg(MSG_PURCHASE_REFRESH), 1);
    // The notice and the refresh go out regardless; the count changes only when the list holds
    // every kind, which keeps the index valid.
    if (m_held.size() == static_cast<size_t>(refine::KIND_COUNT)) {
        CRefineMaterial& record = m_held[static_cast<size_t>(refine::FIRST_STONE_KIND + stone)];
        // The count stops at 255: 254 becomes 255, and a further purchase leaves it there.
        if (record.count < 0xFF) {
            ++record.count;
        }
    }
    OnListScroll(m_listOffset);
}
