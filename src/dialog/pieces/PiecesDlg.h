#pragma once

// The puzzle-piece dialog: the day's piece task, the seven puzzles with the pieces owned, five
// copies of a piece turned into an alchemy element or another piece, the exchange of a complete
// puzzle and the titles it earns. The server keeps tasks, pieces and prices; the dialog keeps the
// task texts, the puzzle catalogue made from the pack's pictures and a copy for display.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialog/NetDialogBase.h"
#include "gamedata/activity/PieceTasks.h"

struct HonourTitleRow;
namespace Ctl2D {
class CCtlEventSink;
}  // namespace Ctl2D

// The title list as the puzzle count reaches it: one row per title past the start, and the
// tooltip that tells how far the next one is.
struct PieceTitleView {
    std::vector<std::string> rows;  // GBK
    std::string              tip;   // GBK
};

struct PuzzleInfo {
    uint32_t                 id       = 0;  // 1000 x index; 0 for the random piece
    int32_t                  price    = 0;  // turning a piece into one of this puzzle
    bool                     complete = false;
    std::string              normal, grey;
    std::vector<std::string> unchecked, checked, show, masks;  // by piece number - 1
};

class CPiecesDlg : public CNetDialogBase {
public:
    static constexpr const char* LAYOUT        = "PiecesDlg\\PiecesDlg.xml";
    static constexpr const char* PICTURES      = "PiecesDlg\\";
    static constexpr int32_t     PUZZLES       = 7;
    static constexpr int32_t     PAGE_BUTTONS  = 6;
    static constexpr int32_t     PIECE_BUTTONS = 7;
    static constexpr int32_t     TITLE_KIND    = 100054;
    static constexpr int32_t     RANDOM_TARGET = 255;

    // Where a picture lies: the volume that holds it, or -1 when the pack has none.
    using PictureProbe = std::function<int64_t(const std::string& path)>;

    CPiecesDlg();
    ~CPiecesDlg() override;

    // The catalogue for a gender folder ("male", "female"): a puzzle's pieces are counted while
    // the next piece's picture lies in the volume of piece 1.
    static std::array<PuzzleInfo, PUZZLES + 1> BuildCatalogue(const std::string&  gender,
                                                              const PictureProbe& probe);
    void                  SetProbe(PictureProbe probe) { m_probe = std::move(probe); }
    static PieceTitleView TitleView(const std::vector<HonourTitleRow>& table, int32_t count);
    // The catalogue's pictures are single pictures of the UI pack, not animations: loaded whole
    // and shown at their own size in a picture or as a button's normal picture. False (logged)
    // when the pack lacks it or the control shows no pictures.
    static bool ShowWholePicture(Ctl2D::CCtlEventSink* control, const std::string& picture);

    const std::array<PuzzleInfo, PUZZLES + 1>& GetCatalogue() const { return m_puzzles; }
    const std::map<uint32_t, uint32_t>&        GetCounts() const { return m_counts; }
    uint32_t                                   GetSelected() const { return m_selected; }
    int32_t                                    GetCurrent() const { return m_current; }
    int32_t                                    GetTarget() const { return m_target; }
    int32_t                                    GetFirstShown() const { return m_firstShown; }
    const TaskInfoTable&                       GetTasks() const { return m_tasks; }

protected:
    void RegisterHandlers() override;
    void CreateLayout() override;
    // Through the game connection, as the guarded forms go.
    void SendToServer(const CMsg& msg, int flag, int arg) override;

private:
    // --- screen ---
    void ShowPage(int32_t first);
    void OnPaging(int32_t which);  // 0 first, 1 last, 2 previous, 3 next
    void OnPuzzleButton(int32_t i);
    void ShowPuzzle();
    void OnPieceButton(int32_t i);
    void ShowSelectedPiece();
    void ShowTarget();
    void OnTransformOpen();
    void OnTransformStep(int32_t step);
    void OnTransformCancel();
    void OnTitleRow(int32_t row);
    void Ask(const std::string& gbk, std::function<void()> onYes);

    // --- task and requests ---
    void ShowTaskInfo(CMsg& msg, bool withCount);
    void ShowAcceptCount(int32_t count);
    void OnAccept();
    void OnAbandon();
    void OnChange();
    void OnSubmit();
    void OnToElement();
    void OnTransform();
    void OnExchange();
    void Request(uint16_t id);

    // --- replies ---
    void OnTaskInfoAck(CMsg* msg);
    void OnAcceptAck(CMsg* msg);
    void OnSubmitAck(CMsg* msg);
    void OnAbandonAck(CMsg* msg);
    void OnChangeAck(CMsg* msg);
    void OnPiecesAck(CMsg* msg);
    void OnElementAck(CMsg* msg);
    void OnTransformPricesAck(CMsg* msg);
    void OnTransformAck(CMsg* msg);
    void OnExchangeAck(CMsg* msg);
    void OnTitleAck(CMsg*) {}
    void ShowRankList(CMsg* msg);

    TaskInfoTable                       m_tasks;
    std::array<PuzzleInfo, PUZZLES + 1> m_puzzles{};
    std::map<uint32_t, uint32_t>        m_counts;
    std::map<uint32_t, uint32_t>        m_raws;
    std::array<int32_t, 6>              m_prices{};
    uint32_t                            m_selected   = 1;
    int32_t                             m_current    = 1;
    int32_t                             m_target     = 0;
    int32_t                             m_firstShown = 1;
    int32_t                             m_accepted   = 0;  // tasks accepted today, as shown
    int32_t                             m_reward     = 0;  // as NumObtain shows it
    std::vector<std::string>            m_titleRows;
    PictureProbe                        m_probe;
    std::weak_ptr<CDialogBase*>         m_ownBox;
};
