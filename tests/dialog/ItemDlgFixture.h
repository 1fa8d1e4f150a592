#pragma once

// The inventory on the sample layout and pictures, with the test as its owner: the local record
// "Me" has forty bag slots and nothing equipped. `Dlg` is the dialog class the test runs (one
// that records its sounds, say).

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "NoticeFixture.h"
#include "dialog/item/ItemDlg.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"

// The inventory with its sounds recorded instead of played.
class CHeardItemDlg final : public CItemDlg {
public:
    std::vector<int32_t> sounds;

protected:
    void PlaySound(int32_t id) override { sounds.push_back(id); }
};

template <class Dlg>
class CItemDlgFixture : public CNoticeFixture {
protected:
    explicit CItemDlgFixture(std::initializer_list<const char*> layouts = {"ItemDlg/ItemDlg.xml"}) {
        PrepareSet("itemdlg");
        for (const char* layout : layouts) {
            PrepareLayout(layout);
        }
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        local.bagSlots = 40;
        for (int32_t& code : local.equippedByKind) {
            code = ITEM_CODE_EMPTY;
        }
        m_players.AddPlayer(local, true, true);
    }
    // A fixture with managers of its own frees the dialog first, before they go.
    ~CItemDlgFixture() override { m_dlg.reset(); }

    CPlayerInfo& Me() { return *m_players.GetLocalPlayer(); }
    // A fresh dialog past its opening effects.
    Dlg& OpenDialog() {
        m_dlg = std::make_unique<Dlg>();
        for (int i = 0; i < 8 && !m_dlg->IsClosed(); ++i) {
            m_dlg->Run();
            Frame(50);
        }
        return *m_dlg;
    }
    // The router's order: the owned-item list, then the dialog.
    void Route(CMsg msg) {
        msg.Clear();
        m_items.OnMsg(msg);
        msg.Clear();
        m_dlg->OnMsg(&msg);
    }
    Ctl2D::CCtlEventSink* Control(const std::string& name) { return m_ui.FindControl(name); }
    std::string           Text(const std::string& name) {
                  auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control(name));
                  return label != nullptr ? label->GetText() : "<none>";
    }

    CPlayerInfoMgr       m_players;
    CMyItemList          m_items;
    CItemInfoMgr         m_catalogue;
    std::unique_ptr<Dlg> m_dlg;
};
