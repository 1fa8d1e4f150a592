/*
 * Runs the choice of a tutorial lesson. Create binds the layout's controls and hands the four
 * avatar views to the figures object, which dresses a teacher in each and plays or holds its
 * motion. Hovering starts or rests a teacher; choosing stores the lesson in the game config and
 * sets m_chosen, and Update then waits until that teacher no longer dances before it swaps the
 * lesson page for the key page. Confirm replaces the key map and closes, Quit closes as cancelled.
 * The furthest-lesson byte of the config decides which lessons react, and the figures can do
 * nothing before Build has run.
 */
#include "dialog/teaching/TeachingDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlWindow.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "dialog/IUIHost.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/PackFile.h"
#include "system/Resource.h"

namespace {

// Indexed by lesson, as VIEWS is, so both tables must keep the same order. The six items go into
// worn slots 0 to 5 of the record the model is built from.
const TeachingTeacher TEACHERS[CTeachingDlg::LESSONS] = {
    {1, {900001, 1434, 1133, 1311, 900005, 1438}, "teach_mdance9001.mot"},
    {0, {900007, 1178, 1285, 1292, 828, 358}, "teach_wdance9003.mot"},
    {1, {900001, 1125, 1242, 1258, 900005, 1437}, "teach_mdance9000.mot"},
    {0, {900007, 1408, 1277, 1278, 949, 1411}, "teach_wdance9002.mot"},
};

struct ViewPlacement {
    float x, y, z, scale;
};
// Create applies the offset and scale of entry i to the control "Avt" + i before the teachers are
// built.
const ViewPlacement VIEWS[CTeachingDlg::LESSONS] = {
    {-4, 4, 0, 2.6f}, {-12, 4, 0, 2.6f}, {0, 4, 0, 2.6f}, {-25, -3, 0, 2.3f}};

// The teachers in the views, dancing the motions of the motion pack.
class CViewFigures : public ITeachingFigures {
public:
    // Keeps the view pointers without owning them and builds each lesson on its own, so a teacher
    // that fails to load leaves the others intact.
    void Build(const std::array<Ctl2D::CCtlAvtShow*, 4>& views) override {
        m_views = views;
        for (int32_t lesson = 0; lesson < CTeachingDlg::LESSONS; ++lesson) {
            Ctl2D::CCtlAvtShow* const view = views[static_cast<size_t>(lesson)];
            if (view == nullptr) {
                continue;
            }
            const TeachingTeacher& teacher = TeachingTeacherOf(lesson);
            CPlayerInfo            record;
            record.gender = teacher.male;
            for (size_t slot = 0; slot < 6; ++slot) {
                record.worn[slot] = teacher.items[slot];
            }
            record.FillDefaultParts();
            try {
                // The model and its motion lie in different packs, so the matching pack has to be
                // current around each load.
                SetCurrentPack("Datas\\Avatar.bin");
                CAvatarModel* const model = CreatePlayerAvatar(record, false, true, false);
                ResetCurrentPack();
                if (model != nullptr) {
                    view->SetModel(model, teacher.male);
                }
                SetCurrentPack("Datas\\Motion.bin");
                // A null motion is allowed: Model() then reports no model for the lesson, and the
                // teacher stands there without dancing.
                m_motions[static_cast<size_t>(lesson)] =
                    g_pResourceMgr != nullptr ? g_pResourceMgr->GetMotion(teacher.motion) : nullptr;
                ResetCurrentPack();
            } catch (const CMrvException& e) {
                // A throw skips the reset inside the try block; without this one the avatar or
                // motion pack would stay current for later loads.
                ResetCurrentPack();
                MRV_LOG_ERROR("the teacher of lesson %d: %s", lesson, e.what());
            }
            // Poses the teacher at the start of its motion. After a failed load no motion is
            // stored, and this does nothing.
            Rest(lesson);
        }
    }
    void Dance(int32_t lesson) override {
        if (CAvatarModel* const model = Model(lesson)) {
            model->PlayMotion(m_motions[static_cast<size_t>(lesson)], 0, 0, 0, 0, -1, -1);
        }
    }
    // Starting the motion, stepping it by zero time and then stopping it leaves the model held in
    // the opening pose. Stopping alone would freeze it wherever the dance had got to.
    void Rest(int32_t lesson) override {
        Dance(lesson);
        if (CMotionPlayer* const player = Player(lesson)) {
            player->Update(0);
            player->Stop();
        }
    }
    // A lesson without a motion player counts as not dancing, so Update moves on to the key page
    // instead of waiting for an end that never comes.
    bool IsDancing(int32_t lesson) const override {
        const CMotionPlayer* const player = Player(lesson);
        return player != nullptr && player->IsPlaying() && !player->IsAtEnd();
    }

private:
    // Returns the model only if the motion was loaded too, which spares Dance a null motion. The
    // index is not checked, so callers must pass 0 to 3.
    CAvatarModel* Model(int32_t lesson) const {
        Ctl2D::CCtlAvtShow* const view = m_views[static_cast<size_t>(lesson)];
        return view != nullptr && m_motions[static_cast<size_t>(lesson)] != nullptr
                   ? view->mainModel
                   : nullptr;
    }
    CMotionPlayer* Player(int32_t lesson) const {
        CAvatarModel* const model = Model(lesson);
        return model != nullptr && model->GetHierarchy() != nullptr
                   ? model->GetHierarchy()->GetMotionPlayer()
                   : nullptr;
    }

    std::array<Ctl2D::CCtlAvtShow*, 4> m_views{};
    std::array<CMotionResource*, 4>    m_motions{};
};

}  // namespace

// A lesson outside the table, such as -1 or 4, gets the teacher of lesson 0.
const TeachingTeacher& TeachingTeacherOf(int32_t lesson) {
    return TEACHERS[lesson >= 0 && lesson < CTeachingDlg::LESSONS ? lesson : 0];
}

std::unique_ptr<ITeachingFigures> CTeachingDlg::MakeViewFigures() {
    return std::make_unique<CViewFigures>();
}

CTeachingDlg::CTeachingDlg(std::unique_ptr<ITeachingFigures> figures)
    : m_figures(figures != nullptr ? std::move(figures) : MakeViewFigures()) {
    SetEffectFlags(true, true, false);
}

CTeachingDlg::~CTeachingDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

// Without a config the answer is 0, which leaves just the first lesson open.
uint8_t CTeachingDlg::Furthest() const {
    return g_pGameConfig != nullptr ? g_pGameConfig->m_stateBytes[2] : 0;
}

// Without a UI host or a layout the dialog marks itself closed and returns before the figures are
// built.
void CTeachingDlg::Create() {
    if (UI() == nullptr) {
        MarkClosed();
        return;
    }
    IUIHost& ui = *UI();
    try {
        SetCurrentPack("Datas\\UI.bin");
        ui.LoadOwnDialogLayout(*this, LAYOUT, false);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the tutorial dialog has no layout: %s", e.what());
        MarkClosed();
        return;
    }
    m_lessonPage = ui.FindControlAs<Ctl2D::CCtlWindow>("WinModeSelect");
    m_keyPage    = ui.FindControlAs<Ctl2D::CCtlWindow>("WinKeySelect");
    if (m_keyPage != nullptr) {
        m_keyPage->Show(false);
    }
    const uint8_t furthest = Furthest();
    for (int32_t i = 0; i < LESSONS; ++i) {
        const std::string n = std::to_string(i);
        m_views[static_cast<size_t>(i)] = ui.FindControlAs<Ctl2D::CCtlAvtShow>("Avt" + n);
        if (Ctl2D::CCtlAvtShow* const view = m_views[static_cast<size_t>(i)]) {
            view->SetModelOffset(VIEWS[i].x, VIEWS[i].y, VIEWS[i].z);
            view->rootScale = VIEWS[i].scale;
        }
        if (Ctl2D::CCtlEventSink* const pass = ui.FindControl("pass" + n)) {
            // With furthest = 2, lessons 0 and 1 carry the pass mark, lesson 2 has neither mark
            // nor cover, and lesson 3 is covered.
            pass->Show(i < furthest);
        }
        if (Ctl2D::CCtlEventSink* const cover = ui.FindControl("black" + n)) {
            cover->Show(i > furthest);
        }
        auto* const hover = ui.FindControlAs<Ctl2D::CCtlButton>("Hover" + n);
        // Kept so that LessonOf can turn the sender of an event back into a lesson number.
        m_hovers[i]       = hover;
        if (hover != nullptr) {
            hover->m_onHover.Add(NewDelegate(this, &CTeachingDlg::OnHover));
        }
        m_buttons[i] = ui.FindControl("Button" + n);
        if (m_buttons[i] != nullptr) {
            m_buttons[i]->m_onCommand.Add(NewDelegate(this, &CTeachingDlg::OnLessonClick));
        }
    }
    EnableButtons();
    for (const char* name : {"Quit", "Close"}) {
        if (Ctl2D::CCtlEventSink* const quit = ui.FindControl(name)) {
            quit->m_onCommand.Add(NewDelegate(this, &CTeachingDlg::OnQuitClick));
        }
    }
    if (Ctl2D::CCtlEventSink* const prev = ui.FindControl("prev")) {
        prev->m_onCommand.Add(NewDelegate(this, &CTeachingDlg::OnPrevClick));
    }
    if (Ctl2D::CCtlEventSink* const next = ui.FindControl("next")) {
        next->m_onCommand.Add(NewDelegate(this, &CTeachingDlg::OnNextClick));
    }
    // Comes last because it needs the m_views entries filled in above.
    m_figures->Build(m_views);
}

void CTeachingDlg::EnableButtons() const {
    const uint8_t furthest = Furthest();
    for (int32_t i = 0; i < LESSONS; ++i) {
        if (m_buttons[i] != nullptr) {
            m_buttons[i]->Enable(i <= furthest);
        }
    }
}

void CTeachingDlg::ShowViews(bool shown) const {
    for (Ctl2D::CCtlAvtShow* const view : m_views) {
        if (view != nullptr) {
            view->Show(shown);
        }
    }
}

void CTeachingDlg::OnOpened() {
    ShowViews(true);
}

void CTeachingDlg::OnTransition() {
    ShowViews(false);
}

// Does its work between Choose and the end of the dance; at other times m_chosen is 0 and it
// returns at once.
void CTeachingDlg::Update() {
    if (m_chosen == 0 || g_pGameConfig == nullptr) {
        return;
    }
    const int32_t lesson = g_pGameConfig->m_tutorialLesson;
    // A stored lesson beyond the tables is not passed to the figures; the page then changes
    // without a wait.
    if (lesson < LESSONS && m_figures->IsDancing(lesson)) {
        return;
    }
    if (m_lessonPage != nullptr) {
        m_lessonPage->Show(false);
    }
    if (m_keyPage != nullptr) {
        m_keyPage->Show(true);
    }
    if (lesson < LESSONS) {
        m_figures->Rest(lesson);
    }
    // Clearing the flag makes the swap happen once. The buttons come back now so that they work
    // when Back shows the lesson page again.
    m_chosen = 0;
    EnableButtons();
}

void CTeachingDlg::Hover(int32_t lesson, bool entered) {
    if (lesson < 0 || lesson >= LESSONS || lesson > Furthest()) {
        return;
    }
    if (entered) {
        m_figures->Dance(lesson);
    } else {
        m_figures->Rest(lesson);
    }
}

// Starts no dance itself: Update watches the one that hovering began, and if none is running the
// next Update goes on to the key page.
void CTeachingDlg::Choose(int32_t lesson) {
    // Only an open lesson is chosen: a lesson the tables do not have never reaches the tutorial.
    if (lesson < 0 || lesson >= LESSONS || lesson > Furthest() || g_pGameConfig == nullptr) {
        return;
    }
    g_pGameConfig->m_tutorialLesson = static_cast<uint8_t>(lesson);
    m_chosen                        = 1;
    // Keeps a second click from changing the stored lesson while the teacher dances.
    for (Ctl2D::CCtlEventSink* const button : m_buttons) {
        if (button != nullptr) {
            button->Enable(false);
        }
    }
}

void CTeachingDlg::Back() {
    if (m_lessonPage != nullptr) {
        m_lessonPage->Show(true);
    }
    if (m_keyPage != nullptr) {
        m_keyPage->Show(false);
    }
}

void CTeachingDlg::Confirm() {
    m_result = RESULT_CONFIRMED;
    if (g_pGameConfig != nullptr) {
        // The player's own layout is kept once: a second confirmation must not keep the
        // tutorial's keys as the player's.
        if (g_pGameConfig->m_tutorialKeysSet == 0) {
            // Has to run before SetKeyMap, which overwrites the codes read here.
            const auto own = g_pGameConfig->GetFourKeyCodes();
            std::copy(own.begin(), own.end(), g_pGameConfig->m_keysBeforeTutorial.begin());
            g_pGameConfig->m_tutorialKeysSet = 1;
        }
        g_pGameConfig->SetKeyMap(TUTORIAL_KEYS);
        g_pGameConfig->ApplyKeyMap();
    }
    Close();
}

void CTeachingDlg::Quit() {
    m_result = RESULT_CANCELLED;
    Close();
}

void CTeachingDlg::Cancel() {
    Quit();
}

// Null entries are skipped so that a missing control never matches a null sender. The -1 for an
// unknown sender is turned away by the range checks in Hover and Choose.
int32_t CTeachingDlg::LessonOf(const Ctl2D::CCtlEventSink* sender,
                               Ctl2D::CCtlEventSink* const (&list)[LESSONS]) const {
    for (int32_t i = 0; i < LESSONS; ++i) {
        if (list[i] != nullptr && list[i] == sender) {
            return i;
        }
    }
    return -1;
}

void CTeachingDlg::OnHover(Ctl2D::CCtlEventSink* sender, int32_t event) {
    // Event 0 means the pointer has entered; other values count as leaving.
    Hover(LessonOf(sender, m_hovers), event == 0);
}

void CTeachingDlg::OnLessonClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    Choose(LessonOf(sender, m_buttons));
}

void CTeachingDlg::OnQuitClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Quit();
}

void CTeachingDlg::OnPrevClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Back();
}

void CTeachingDlg::OnNextClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Confirm();
}
