/*
 * Decides, from the dialog that has just closed and the code in the request record, which carnival
 * dialog follows, and builds it. NextCarnivalDialog treats the hub and the gift showcase as
 * special cases and looks the rest up in a table keyed by closing dialog and code; a pair without
 * a row ends the chain. The code it writes back is the one the next dialog closes with unless that
 * dialog sets another, so the record itself carries the way back. MakeCarnivalDialog turns the
 * answer into an object.
 */
#include "dialog/angel/CarnivalChain.h"

#include "dialog/angel/AngelDlg.h"
#include "dialog/angel/AngelGiftDlg.h"
#include "dialog/angel/CarnieDlg.h"
#include "dialog/angel/WishDlg.h"
#include "dialog/angel/WishGiftListDlg.h"
#include "dialog/angel/WishListDlg.h"
#include "dialog/bangle/BangleSystemShowDlg.h"
#include "dialog/couple/CertificateDlg.h"
#include "dialog/lovetree/LoveTreeSystemDlg.h"
#include "dialog/pieces/PiecesDlg.h"
#include "dialog/rainbow/RainbowDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "dialog/rights/RightsGameDlg.h"
#include "dialog/treasure/TreasureHouseDlg.h"
#include "gamedata/DialogRequest.h"

namespace {

// What the hub's request codes open.
struct CarnivalHubRow {
    int32_t        code;
    CarnivalDialog next;
};
constexpr CarnivalHubRow CARNIVAL_HUB_ROWS[] = {
    {6, CarnivalDialog::Refine},        {7, CarnivalDialog::Pieces},
    {8, CarnivalDialog::TreasureHouse}, {9, CarnivalDialog::RightsGame},
    {10, CarnivalDialog::Rainbow},      {11, CarnivalDialog::Certificate},
    {12, CarnivalDialog::BangleShow},   {13, CarnivalDialog::LoveTree},
};

// Inside the angel system: the closing dialog and its code name the next dialog and the code
// it is to return with. A code after of -1 leaves the code as it is.
struct CarnivalChainRow {
    CarnivalDialog closing;
    int32_t        code;
    CarnivalDialog next;
    int32_t        codeAfter;
};
// The code after works as a return address. The pool closing with 4 opens the wish list with 1,
// and the list closing on 1 leads back to the pool; an angel closing with 4 opens the same list
// with 2, which leads back to the angel.
constexpr CarnivalChainRow CARNIVAL_CHAIN_ROWS[] = {
    {CarnivalDialog::Wish, 2, CarnivalDialog::Angel, 1},
    {CarnivalDialog::Wish, 3, CarnivalDialog::AngelGift, 0},
    {CarnivalDialog::Wish, 4, CarnivalDialog::WishList, 1},
    {CarnivalDialog::Wish, 5, CarnivalDialog::WishGiftList, 1},
    {CarnivalDialog::Angel, 1, CarnivalDialog::Wish, 0},
    {CarnivalDialog::Angel, 4, CarnivalDialog::WishList, 2},
    {CarnivalDialog::Angel, 5, CarnivalDialog::WishGiftList, 2},
    {CarnivalDialog::WishList, 1, CarnivalDialog::Wish, 0},
    {CarnivalDialog::WishList, 2, CarnivalDialog::Angel, 1},
    {CarnivalDialog::WishGiftList, 1, CarnivalDialog::Wish, 0},
    {CarnivalDialog::WishGiftList, 2, CarnivalDialog::Angel, 1},
};

CarnivalDialog EndCarnivalChain(CDialogRequest& request) {
    request.action = CARNIVAL_CODE_NONE;
    return CarnivalDialog::None;
}

}  // namespace

CarnivalDialog NextCarnivalDialog(CarnivalDialog closing, CDialogRequest& request) {
    const int32_t code = request.action;
    if (closing == CarnivalDialog::Carnie) {
        if (code == CARNIVAL_CODE_ANGELS) {
            // The showcase comes first, once a run of the client.
            if (request.flag != 0) {
                // The flag is cleared but the code stays at 1. That does no harm: the showcase
                // leads to the pool whatever the code, and the pool has no row for 1, so closing
                // it plainly ends the chain.
                request.flag = 0;
                return CarnivalDialog::AngelGift;
            }
            return CarnivalDialog::Wish;
        }
        for (const CarnivalHubRow& row : CARNIVAL_HUB_ROWS) {
            if (row.code == code) {
                // The dialogs opened from these rows have no rows in the chain table, so their
                // closing ends in EndCarnivalChain whatever code they leave.
                request.action = CARNIVAL_CODE_NONE;
                return row.next;
            }
        }
        return EndCarnivalChain(request);
    }
    if (closing == CarnivalDialog::AngelGift) {
        return CarnivalDialog::Wish;
    }
    for (const CarnivalChainRow& row : CARNIVAL_CHAIN_ROWS) {
        if (row.closing == closing && row.code == code) {
            if (row.codeAfter >= 0) {
                request.action = row.codeAfter;
            }
            return row.next;
        }
    }
    return EndCarnivalChain(request);
}

std::unique_ptr<CDialogBase> MakeCarnivalDialog(CarnivalDialog kind) {
    // Every enumerator is listed and there is no default, so a compiler that checks enum switches
    // can point out a kind added without a case. None and Count give null, which the caller has to
    // test before it uses the dialog.
    switch (kind) {
        case CarnivalDialog::Carnie:
            return std::make_unique<CCarnieDlg>();
        case CarnivalDialog::AngelGift:
            return std::make_unique<CAngelGiftDlg>();
        case CarnivalDialog::Wish:
            return std::make_unique<CWishDlg>();
        case CarnivalDialog::Angel:
            return std::make_unique<CAngelDlg>();
        case CarnivalDialog::WishList:
            return std::make_unique<CWishListDlg>();
        case CarnivalDialog::WishGiftList:
            return std::make_unique<CWishGiftListDlg>();
        case CarnivalDialog::Refine:
            return std::make_unique<CRefineDlg>();
        case CarnivalDialog::Pieces:
            return std::make_unique<CPiecesDlg>();
        case CarnivalDialog::TreasureHouse:
            return std::make_unique<CTreasureHouseDlg>();
        case CarnivalDialog::RightsGame:
            return std::make_unique<CRightsGameDlg>();
        case CarnivalDialog::Rainbow:
            return std::make_unique<CRainbowDlg>();
        case CarnivalDialog::Certificate:
            return std::make_unique<CCertificateDlg>();
        case CarnivalDialog::BangleShow:
            return std::make_unique<CBangleSystemShowDlg>();
        case CarnivalDialog::LoveTree:
            return std::make_unique<CLoveTreeSystemDlg>();
        case CarnivalDialog::None:
        case CarnivalDialog::Count:
            break;
    }
    return nullptr;
}
