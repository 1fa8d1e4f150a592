/*
 * Plays the picture animations over the note field: hit bursts, grades, combo, countdowns, banners
 * and item effects. The start methods write a fixed table of slots through Fill, Advance steps
 * each slot by time and loops or stops it, and Draw turns the slots into sprites from the picture
 * lists. A slot keeps a list number instead of pictures, so swapping a list changes effects
 * already running. StopSlot also moves m_state on when a countdown or banner ends. The room
 * settings must be in place before Reset and the loading calls, because both choose by them.
 */
#include "NoteEffectLayer.h"

// The slots run on the local-time service: a slot steps once its frame time has passed since
// its stamp, and the step restarts the stamp. Drawing only reads the slots (the rain cursor
// aside); every picture index read from a list is checked, a missing picture draws nothing.

#include <algorithm>
#include <cmath>

#include "2DControl/CtlSprite.h"
#include "2DControl/UISpriteBatch.h"
#include "note/NoteSkin.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/MtRandom.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

// Colour per frame for grades and the combo. The alpha in the top byte rises from 0x66 at frame 0
// to 0xFF from frame 14 on.
constexpr std::array<uint32_t, 21> LAYER_FADE = {
    0x66FFFFFF, 0x66FFFFFF, 0x66FFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0xB2FFFFFF, 0xB2FFFFFF,
    0xCCFFFFFF, 0xCCFFFFFF, 0xCCFFFFFF, 0xCCFFFFFF, 0xCCFFFFFF, 0xCCFFFFFF, 0xCCFFFFFF,
    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
// Size per frame, read with the same index as LAYER_FADE: it shrinks from 2.0 to 1.0 at frame 6,
// bounces to 1.1 at frames 8 and 9, and rests at 1.0 from frame 12.
constexpr std::array<float, 21> LAYER_ZOOM = {2.0f, 2.0f, 1.6f, 1.6f, 1.4f, 1.4f, 1.0f,
                                              1.0f, 1.1f, 1.1f, 1.05f, 1.05f, 1.0f, 1.0f,
                                              1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
constexpr uint32_t LAYER_OPAQUE        = 0xFFFFFFFFu;
constexpr uint32_t LAYER_SLOT_COLOUR   = 0xCCFFFFFFu;
constexpr uint32_t LAYER_BANNER_COLOUR = 0xCFFFFFFFu;
constexpr int32_t  LAYER_LAST_DRAWN    = 167;

// Frames past the end of the tables hold the last entry, so a longer animation stays opaque at its
// resting size.
size_t TableIndex(int32_t frame) {
    return static_cast<size_t>(std::clamp(frame, 0, 20));
}

uint32_t PictureWidth(uint32_t picture) {
    return g_pTextureMgr != nullptr ? g_pTextureMgr->GetImageWidth(picture) : 0;
}
uint32_t PictureHeight(uint32_t picture) {
    return g_pTextureMgr != nullptr ? g_pTextureMgr->GetImageHeight(picture) : 0;
}

// Decimal digits, least significant first; 0 gives one digit.
int32_t DecimalDigits(uint32_t value, std::array<uint8_t, 10>& digits) {
    int32_t count = 0;
    // A 32-bit value has at most ten digits, which is the array's size. 305 stores 5, 0, 3 and
    // returns 3.
    do {
        digits[static_cast<size_t>(count++)] = static_cast<uint8_t>(value % 10);
        value /= 10;
    } while (value != 0 && count < 10);
    return count;
}

}  // namespace

// Without a time service the clock reads 0, so slots started that way stand still unless their
// frameMs is 0.
uint32_t CNoteEffectLayer::Now() const {
    return m_time != nullptr ? m_time->GetTime() : 0;
}

// Clears the slots directly instead of through StopSlot, so no state change or callback comes from
// it. The picture lists, the boost flag and the tuning values keep their contents.
void CNoteEffectLayer::Reset() {
    m_state = NoteLayerState::Idle;
    m_slots.fill(SEffectSlot{});
    m_loopCounts.fill(0);
    m_comboCounters.fill(0);
    m_comboLoop     = 0;
    m_comboValue    = 0;
    m_bannerStep    = 0;
    m_bannerValue   = 0;
    // A 0 here makes Draw leave out the first countdown, so 1 shows it until StartRoundBanner sets
    // another value.
    m_roundByte     = 1;
    m_itemGainStamp = 0;
    m_rainCursor    = 0;
    m_rainStamp     = Now();
    m_shieldScales.fill(1.0f);
    m_rainScales.fill(1.5f);
    m_basePositions.fill(0.0f);
    m_padCopy = m_room.padPosition;
    if (m_room.showTime == 1 || m_room.teamMode == 5 || m_room.channelKind == 6 ||
        m_room.boardStyle == 2) {
        m_padCopy = 0;
    }
    // Tested last, so it wins over the block above: a room with showTime 1 and noteDirection 1
    // ends with 1.
    if (m_room.noteDirection == 1 || (m_room.boardStyle == 4 && m_room.keyMode == 7)) {
        m_padCopy = 1;
    }
}

// ---- pictures -------------------------------------------------------------------------------

bool CNoteEffectLayer::LoadEffectList(const std::string& file) {
    CPackFile pack;
    if (!pack.Open(file)) {
        MRV_LOG_WARNING("no effect list %s", file.c_str());
        return false;
    }
    std::string text(pack.GetSize(), '\0');
    if (pack.Read(text.data(), static_cast<uint32_t>(text.size())) != text.size()) {
        MRV_LOG_WARNING("the effect list %s cannot be read", file.c_str());
        return false;
    }
    // The position of a line is the number of the list it fills, so empty lines have to keep their
    // place.
    const std::vector<std::string> lines = EffectListLines(text, m_room.channelKind);
    bool                           all   = true;
    for (size_t k = 0; k < lines.size(); ++k) {
        // An empty line leaves its list as it was and is no failure. A list that fails to load
        // does not stop the ones after it, but makes the result false.
        if (!lines[k].empty() && !LoadAnimation(lines[k], static_cast<int32_t>(k))) {
            all = false;
        }
    }
    return all;
}

bool CNoteEffectLayer::LoadAnimation(const std::string& name, int32_t index) {
    if (index < 0 || index >= LIST_COUNT || g_pTextureMgr == nullptr) {
        return false;
    }
    std::vector<uint32_t> pictures;
    g_pTextureMgr->LoadList(name, &pictures);
    // Taken before the move empties the vector. The result speaks for this list alone, not for the
    // extra hit lists loaded below.
    const bool loaded = !pictures.empty();
    m_lists[static_cast<size_t>(index)] = std::move(pictures);
    // List 2 holds the hit bursts, which can be exchanged during play. The extra sets are loaded
    // here so that the UseLaneSet and DrumBoost methods only have to copy a list.
    if (index == 2) {
        if (m_room.showTime == 1) {
            m_altHit = m_lists[2];
            g_pTextureMgr->LoadList("Eft_SHOWTIME\\Eft_Hit.an", &m_showTimeHit);
        }
        // In key mode 4 the drum set replaces the list just loaded, and m_altHit holds the boost
        // set instead of a copy of the normal one.
        if (m_room.keyMode == 4) {
            g_pTextureMgr->LoadList("EFT_DRUM\\Eft_Hit.an", &m_drumHit);
            g_pTextureMgr->LoadList("EFT_DRUM\\Eft_Hit_Bn.an", &m_altHit);
            m_lists[2] = m_drumHit;
        }
    }
    return loaded;
}

// Replaces one list only. Setting index 2 this way does not touch the alternative hit sets, so a
// later swap puts one of those in its place.
void CNoteEffectLayer::SetAnimationList(int32_t index, std::vector<uint32_t> pictures) {
    if (index >= 0 && index < LIST_COUNT) {
        m_lists[static_cast<size_t>(index)] = std::move(pictures);
    }
}

const std::vector<uint32_t>& CNoteEffectLayer::GetAnimationList(int32_t index) const {
    // Gives an out-of-range index a valid empty list to refer to, so callers see size 0 and need
    // no check of their own.
    static const std::vector<uint32_t> none;
    return index >= 0 && index < LIST_COUNT ? m_lists[static_cast<size_t>(index)] : none;
}

void CNoteEffectLayer::ReleasePictures() {
    if (g_pTextureMgr != nullptr) {
        for (auto* list : {&m_altHit, &m_showTimeHit, &m_drumHit}) {
            for (const uint32_t picture : *list) {
                if (picture != 0) g_pTextureMgr->Release(picture);
            }
        }
        for (const auto& list : m_lists) {
            for (const uint32_t picture : list) {
                if (picture != 0) g_pTextureMgr->Release(picture);
            }
        }
    }
    // The lists are emptied even without a texture manager. Slots still active then find no entry
    // in SlotPicture and draw nothing.
    for (auto& list : m_lists) list.clear();
    m_altHit.clear();
    m_showTimeHit.clear();
    m_drumHit.clear();
}

void CNoteEffectLayer::UseLaneSet0Frames() {
    // Without a stored set the loaded list stays in use, so the call does no harm in rooms that
    // have no second set.
    if (!m_altHit.empty()) {
        m_lists[2] = m_altHit;
    }
}

void CNoteEffectLayer::UseLaneSet1Frames() {
    m_lists[2] = m_showTimeHit;
}

// Bursts already running take their pictures from the new list at once but keep the frame count
// that Fill gave them. EndDrumBoostFrames puts the normal drum set back.
void CNoteEffectLayer::StartDrumBoostFrames() {
    m_lists[2] = m_altHit;
    m_boost    = 1;
}

void CNoteEffectLayer::EndDrumBoostFrames() {
    m_lists[2] = m_drumHit;
    m_boost    = 0;
}

// ---- starts ---------------------------------------------------------------------------------

int32_t CNoteEffectLayer::ListSize(int32_t animation) const {
    return static_cast<int32_t>(GetAnimationList(animation).size());
}

// A lane list stores the frames of one lane after another, so its size is divided by the number of
// lanes. 42 pictures in key mode 6 give 6 frames per lane, and lane 2 starts at entry 12. A
// remainder is dropped, and a list shorter than the lane count gives 0, which makes Advance stop
// the slot.
int32_t CNoteEffectLayer::FramesPerLane(int32_t animation) const {
    const int32_t size = ListSize(animation);
    switch (m_room.keyMode) {
        case 3:
        case 5: return size / 6;
        case 6: return size / 7;
        default: return size / 4;
    }
}

// Overwrites the slot whatever it was playing, with no callback and no state change. The slot
// number is not checked, so callers must keep it in range. The stamp is set to now, which shows
// frame 0 for a full frameMs.
void CNoteEffectLayer::Fill(int32_t slot, float x, float y, int32_t animation, int32_t frames,
                            uint32_t frameMs, uint8_t variant, uint32_t loop) {
    SEffectSlot& s     = m_slots[static_cast<size_t>(slot)];
    s.x                = x;
    s.y                = y;
    s.animation        = animation;
    s.frame            = 0;
    s.frames           = frames;
    s.active           = 1;
    s.frameMs          = frameMs;
    s.start            = Now();
    s.variant          = variant;
    s.framesPerVariant = frames;
    s.loop             = loop;
}

void CNoteEffectLayer::AddHitEffect(float x, float y, uint32_t frameMs, int32_t animation,
                                    int32_t lane) {
    // Invoked before the m_disabled test, so the listener hears of hits even when effects are
    // switched off. It gets the lane as given, while the slot below turns a negative lane into 0.
    m_onHit.Invoke(lane, 0);
    if (m_disabled != 0) {
        return;
    }
    // The first free slot of 0..99 takes the burst. When all are busy the new burst is dropped and
    // the running ones play on.
    for (int32_t i = 0; i < 100; ++i) {
        if (m_slots[static_cast<size_t>(i)].active == 0) {
            Fill(i, x, y, animation, FramesPerLane(animation), frameMs,
                 static_cast<uint8_t>(std::max(lane, 0)), 0);
            return;
        }
    }
}

void CNoteEffectLayer::StartHoldEffect(float x, float y, uint32_t frameMs, int32_t animation,
                                       int32_t lane) {
    if (lane < 0 || lane >= NOTE_LANES) {
        return;
    }
    // Marked active before the m_disabled test because StopHoldEffect reports a release only for
    // an active slot.
    m_slots[static_cast<size_t>(SLOT_HOLD + lane)].active = 1;
    m_onHit.Invoke(lane, 1);
    if (m_disabled != 0) {
        return;
    }
    Fill(SLOT_HOLD + lane, x, y, animation, FramesPerLane(animation), frameMs,
         static_cast<uint8_t>(lane), 1);
}

void CNoteEffectLayer::StopHoldEffect(int32_t lane) {
    if (lane < 0 || lane >= NOTE_LANES || !IsSlotActive(SLOT_HOLD + lane)) {
        return;
    }
    // The release is reported while the hold slot is still active. It is cleared at the end, after
    // its position has been passed on to the release burst.
    m_onRelease.Invoke(lane);
    const SEffectSlot hold = m_slots[static_cast<size_t>(SLOT_HOLD + lane)];
    // All lanes share one release slot, so a second release restarts the burst at the new lane.
    // Key mode 6 plays the first lane's seventh of list 2 at 20 ms a frame, the others the whole
    // of list 13 at 100 ms.
    if (m_room.keyMode == 6) {
        Fill(SLOT_RELEASE, hold.x, hold.y, 2, ListSize(2) / 7, 20, 0, 0);
    } else {
        Fill(SLOT_RELEASE, hold.x, hold.y, 13, ListSize(13), 100, 0, 0);
    }
    StopSlot(SLOT_HOLD + lane);
}

void CNoteEffectLayer::ShowGrade(int32_t animation, uint32_t frameMs) {
    float x = 0, y = 216;
    if (m_room.keyMode == 3) {
        x = 385, y = 372;
    } else if (m_room.keyMode == 4) {
        x = 130, y = 536;
    } else {
        // A centred pad lies 243 to the right of the normal one: 170 becomes 413. The digit
        // positions of the combo and number banners use the same offset.
        x = m_room.subKind == 2 ? 102.0f : PadCentred() ? 413.0f : 170.0f;
    }
    // One slot serves every grade, so a new grade replaces the one on screen. For key mode 6 and
    // subKind 2, DrawSlot derives another height from this y.
    Fill(SLOT_GRADE, x, y, animation, ListSize(animation), frameMs, 0, 0);
}

void CNoteEffectLayer::ShowCombo(uint32_t frameMs, int32_t combo) {
    float x = 0, y = 286;
    if (m_room.keyMode == 3) {
        x = 120, y = 386;
    } else if (m_room.keyMode == 4) {
        x = 130;
    } else {
        x = m_room.subKind == 2 ? 102.0f : PadCentred() ? 413.0f : 170.0f;
    }
    Fill(SLOT_COMBO, x, y, 11, ListSize(11), frameMs, 0, 1);
    m_comboValue                            = combo;
    // Each new combo starts from frame 0 with its loop count cleared, so the zoom and fade of the
    // tables play again.
    m_loopCounts[SLOT_COMBO]                = 0;
    m_comboLoop                             = 0;
}

void CNoteEffectLayer::ClearCombo() {
    StopSlot(SLOT_COMBO);
    m_comboCounters.fill(0);
    m_comboLoop = 0;
}

void CNoteEffectLayer::ShowSpecialHit(float x, float y, uint32_t frameMs, int32_t lane) {
    if (lane >= 0 && lane < NOTE_LANES) {
        Fill(SLOT_SPECIAL + lane, x, y, 3, ListSize(3), frameMs, static_cast<uint8_t>(lane), 0);
    }
}

void CNoteEffectLayer::StartCountdown(int32_t slot, int32_t animation, float x, float y,
                                      uint32_t frameMs) {
    // The end of a countdown moves m_state on, so it must last for a while even without pictures.
    // A single frame of m_stepMs does that.
    if (ListSize(animation) > 0) {
        Fill(slot, x, y, animation, ListSize(animation), frameMs, 0, 0);
    } else {
        Fill(slot, x, y, animation, 1, m_stepMs, 0, 0);  // no pictures: one fixed step
    }
}

// When this slot ends the state becomes Countdown1Done, and no method here goes on from there. The
// caller has to start step 2, whose end sets Running.
void CNoteEffectLayer::StartCountdownStep1(float x, float y, uint32_t frameMs) {
    StartCountdown(SLOT_COUNTDOWN1, 14, x, y, frameMs);
    m_state = NoteLayerState::Countdown1;
}

void CNoteEffectLayer::StartCountdownStep2(float x, float y, uint32_t frameMs) {
    StartCountdown(SLOT_COUNTDOWN2, 15, x, y, frameMs);
    m_state = NoteLayerState::Countdown2;
}

void CNoteEffectLayer::StartRoundBanner(int32_t startFrame, uint32_t frameMs, int32_t value) {
    // The frame count is -1 because a banner does not step through pictures. Advance counts
    // m_bannerStep instead, and the slot's frame field serves DrawBanner as an index into its
    // slide table.
    Fill(SLOT_ROUND, 400, 300, 16, -1, frameMs, 0, 0);
    m_slots[SLOT_ROUND].frame = startFrame;
    m_bannerStep              = 0;
    m_roundByte               = static_cast<uint8_t>(value);
    m_state                   = NoteLayerState::RoundBanner;
}

void CNoteEffectLayer::StartStageBanner(int32_t startFrame, uint32_t frameMs) {
    Fill(SLOT_STAGE, 400, 300, 17, -1, frameMs, 0, 0);
    m_slots[SLOT_STAGE].frame = startFrame;
    // The round and stage banners share this step counter, so they have to run one at a time.
    m_bannerStep              = 0;
    m_state                   = NoteLayerState::StageBanner;
}

void CNoteEffectLayer::ShowItemGain(int32_t kind, uint32_t frameMs) {
    if (kind < 0 || kind > 3) {
        return;
    }
    // Set to loop because the end is decided by ITEM_GAIN_MS since the stamp below. The kinds
    // share that stamp, so a new gain also extends one already showing.
    Fill(SLOT_ITEM_GAIN + kind, 400, 300, 18 + kind, ListSize(18 + kind), frameMs, 0, 1);
    m_itemGainStamp = Now();
}

void CNoteEffectLayer::StartItemAnimationA(float x, float y, uint32_t frameMs, int32_t piece) {
    if (piece < 0 || piece > 4) {
        return;
    }
    Fill(SLOT_SHIELD + piece, x, y, 4, 1, frameMs, 0, 1);
    // The resting place is kept apart from the slot because Advance adds a new random offset at
    // each step. Adding to the slot's own position would make the piece drift away.
    m_basePositions[static_cast<size_t>(2 * piece)]     = x;
    m_basePositions[static_cast<size_t>(2 * piece + 1)] = y;
}

void CNoteEffectLayer::StartItemAnimationB(float x, float y, uint32_t frameMs, int32_t drop) {
    if (drop < 0 || drop > 14) {
        return;
    }
    Fill(SLOT_RAIN + drop, x, y, 5, 1, frameMs, 0, 1);
    // The drops' x and y pairs follow those of the five shield pieces: drop 0 uses entries 10 and
    // 11, drop 14 uses 38 and 39.
    m_basePositions[static_cast<size_t>(2 * (5 + drop))]     = x;
    m_basePositions[static_cast<size_t>(2 * (5 + drop) + 1)] = y;
    m_rainScales[static_cast<size_t>(drop)]                  = 1.5f;
}

void CNoteEffectLayer::StartNumberBanner(int32_t banner, uint32_t frameMs, int32_t value) {
    if (banner < 0 || banner > 2) {
        return;
    }
    // One number banner shows at a time, because all of them share m_bannerValue.
    for (int32_t b = 0; b < 3; ++b) {
        StopSlot(SLOT_NUMBER + 2 * b);
    }
    // Each banner has a label list and, one number higher, its digit list: banner 1 uses 26 for
    // the label and 27 for the digits.
    const int32_t animation = 24 + 2 * banner;
    Fill(SLOT_NUMBER + 2 * banner, PadCentred() ? 413.0f : 170.0f, 286, animation,
         ListSize(animation), frameMs, 0, 0);
    m_bannerValue = value;
}

void CNoteEffectLayer::StopSlot(int32_t slot) {
    if (slot < 0 || slot >= SLOT_COUNT) {
        return;
    }
    m_slots[static_cast<size_t>(slot)] = SEffectSlot{};
    // The state changes even if the slot was not active, so stopping a countdown or banner slot as
    // a precaution also moves m_state.
    if (slot == SLOT_COUNTDOWN1) {
        m_state = NoteLayerState::Countdown1Done;
    } else if (slot == SLOT_COUNTDOWN2) {
        m_state = NoteLayerState::Running;
    } else if (slot == SLOT_ROUND || slot == SLOT_STAGE) {
        m_state = NoteLayerState::Idle;
    }
}

void CNoteEffectLayer::StopSlots(int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) {
        StopSlot(i);
    }
}

void CNoteEffectLayer::TuneKey(int32_t code) {
    switch (code) {
        case 13: m_tuneA -= 2; break;
        case 14: m_tuneA += 2; break;
        case 15: m_tuneB -= 2; break;
        case 16: m_tuneB += 2; break;
        default: break;
    }
}

bool CNoteEffectLayer::IsSlotActive(int32_t slot) const {
    return slot >= 0 && slot < SLOT_COUNT && m_slots[static_cast<size_t>(slot)].active != 0;
}

int32_t CNoteEffectLayer::GetGradeAnimation() const {
    return IsSlotActive(SLOT_GRADE) ? m_slots[SLOT_GRADE].animation : -1;
}

int32_t CNoteEffectLayer::GetBanner() const {
    for (int32_t b = 0; b < 3; ++b) {
        if (IsSlotActive(SLOT_NUMBER + 2 * b)) return b;
    }
    return -1;
}

// ---- the per-frame step ---------------------------------------------------------------------

void CNoteEffectLayer::Advance() {
    const uint32_t now = Now();
    for (int32_t i = 0; i < SLOT_COUNT; ++i) {
        SEffectSlot& s = m_slots[static_cast<size_t>(i)];
        if (s.active == 0) {
            continue;
        }
        // With the field hidden the hold slots freeze instead of ending, so a hold still pressed
        // goes on when the field returns.
        if (i >= SLOT_HOLD && i < SLOT_HOLD + NOTE_LANES && m_hiddenField != 0) {
            continue;
        }
        if (ClockElapsed(s.start, now) < s.frameMs) {
            continue;
        }
        // Restarted from now, not from the moment the step was due. After a long pause a slot
        // moves one frame and the missed ones are not caught up.
        s.start = now;
        if (i == SLOT_COMBO) {
            for (int32_t& counter : m_comboCounters) {
                counter = (counter + 1) % 18;
            }
            // Set from the second pass on. The first wrap therefore returns to frame 0, and later
            // wraps return to 19, past the zoom and fade of the tables.
            if (m_loopCounts[SLOT_COMBO] >= 1) {
                m_comboLoop = 1;
            }
        }
        // Must stand before the test for empty lists: banners carry a frame count of -1 and would
        // be stopped at their first step.
        if (i == SLOT_ROUND || i == SLOT_STAGE) {
            if (++m_bannerStep >= BANNER_STEPS) {
                StopSlot(i);
            }
            continue;
        }
        if (s.frames <= 0) {  // a list without pictures: nothing to step through
            StopSlot(i);
            continue;
        }
        // The result runs from 1 to frames, and reaching frames means the last picture has had its
        // time. With 4 frames the pictures 0..3 are shown, and the step to 4 wraps or stops the
        // slot below.
        s.frame = static_cast<int32_t>(static_cast<uint32_t>(s.frame) %
                                       static_cast<uint32_t>(s.frames)) + 1;
        // Shakes the shield piece around its stored base: up to 9 across, up to 18 down, at a
        // scale of 0.95 to 1.04. Without a random source it stays still.
        if (i >= SLOT_SHIELD && i < SLOT_SHIELD + 5 && m_random != nullptr) {
            const auto piece = static_cast<size_t>(i - SLOT_SHIELD);
            s.x = m_basePositions[2 * piece] + static_cast<float>(m_random->Next() % 10);
            s.y = m_basePositions[2 * piece + 1] + static_cast<float>(m_random->Next() % 19);
            m_shieldScales[piece] = static_cast<float>(95 + m_random->Next() % 10) * 0.01f;
        }
        // Tested only when a slot steps, so the gain can outlast ITEM_GAIN_MS by up to one frame
        // time. All kinds are stopped together, so the callback fires once, for the first slot
        // that notices.
        if (i >= SLOT_ITEM_GAIN && i < SLOT_ITEM_GAIN + 4 &&
            ClockElapsed(m_itemGainStamp, now) >= ITEM_GAIN_MS) {
            StopSlots(SLOT_ITEM_GAIN, SLOT_ITEM_GAIN + 3);
            m_onItemGain.Invoke(i - SLOT_ITEM_GAIN);
            // The slot behind s has just been cleared, so the frame handling below must not run on
            // it.
            continue;
        }
        if (s.frame == s.frames) {
            if (s.loop != 0) {
                ++m_loopCounts[static_cast<size_t>(i)];
                s.frame = i == SLOT_COMBO && m_comboLoop != 0 ? 19 : 0;
            } else {
                StopSlot(i);
            }
        }
    }
}

// ---- drawing --------------------------------------------------------------------------------

uint32_t CNoteEffectLayer::SlotPicture(const SEffectSlot& slot, int32_t entry) const {
    const std::vector<uint32_t>& list = GetAnimationList(slot.animation);
    // Covers lists that are missing, or that became shorter than a running animation after a swap.
    // The 0 returned stands for no picture, which DrawPicture skips.
    return entry >= 0 && static_cast<size_t>(entry) < list.size()
               ? list[static_cast<size_t>(entry)]
               : 0;
}

void CNoteEffectLayer::DrawPicture(uint32_t picture, float left, float top, float centreX,
                                   float centreY, float scale, uint32_t colour,
                                   const float* shift) const {
    if (m_sprite == nullptr || picture == 0) {
        return;
    }
    const DevRect rect{0, 0, static_cast<int32_t>(PictureWidth(picture)),
                       static_cast<int32_t>(PictureHeight(picture))};
    const uint32_t colours[4] = {colour, colour, colour, colour};
    // Scales about a centre in screen coordinates, which need not lie on the picture, so it can
    // move as well as grow. With left 100, centre 200 and scale 2 the left edge lands at 0.
    Matrix         m          = MatrixTranslation(-centreX, -centreY, 0) *
                   MatrixScaling(scale, scale, 1) * MatrixTranslation(centreX, centreY, 0);
    if (shift != nullptr) {
        // Applied after the scaling, so the shift is in screen units whatever the scale.
        m = m * MatrixTranslation(shift[0], shift[1], 0);
    }
    m_sprite->DrawTextureRectTransformed(left, top, picture, &rect, colours, &m);
}

void CNoteEffectLayer::DrawShieldAndRain() {
    for (int32_t k = 0; k < 5; ++k) {
        const SEffectSlot& s = m_slots[static_cast<size_t>(SLOT_SHIELD + k)];
        if (s.active == 0) continue;
        // The entry is the number of the piece, not the frame: each piece has one fixed picture,
        // and its animation is the shaking done in Advance.
        const uint32_t picture = SlotPicture(s, k);
        const float    w       = static_cast<float>(PictureWidth(picture));
        const float    h       = static_cast<float>(PictureHeight(picture));
        DrawPicture(picture, s.x, s.y, s.x + w / 2, s.y + h / 2,
                    m_shieldScales[static_cast<size_t>(k)], LAYER_OPAQUE);
    }
    // A single drop is drawn per call, the one under the cursor. The others stay active and wait
    // for their turn.
    const SEffectSlot& drop = m_slots[static_cast<size_t>(SLOT_RAIN + m_rainCursor)];
    if (drop.active != 0) {
        const uint32_t picture = SlotPicture(drop, m_rainCursor);
        const float    w       = static_cast<float>(PictureWidth(picture));
        const float    h       = static_cast<float>(PictureHeight(picture));
        DrawPicture(picture, drop.x, drop.y, drop.x + w / 2, drop.y + h / 2,
                    m_rainScales[static_cast<size_t>(m_rainCursor)], LAYER_OPAQUE);
    }
    // The cursor moves every 150 ms whether or not its drop is active, so a full round of the 15
    // drops takes at least 2.25 seconds.
    if (ClockElapsed(m_rainStamp, Now()) >= 150) {
        m_rainStamp  = Now();
        m_rainCursor = (m_rainCursor + 1) % 15;
    }
}

void CNoteEffectLayer::DrawSlot(int32_t i, int32_t itemKind, uint32_t itemStart) {
    const SEffectSlot& s = m_slots[static_cast<size_t>(i)];
    if (g_pRenderSys != nullptr) {
        // Bursts are added to the field so they glow: key mode 6 weights them by alpha, while the
        // One/One case ignores alpha. From SLOT_RELEASE on, the other key modes use plain alpha
        // blending.
        if (m_room.keyMode == 6) {
            g_pRenderSys->SetBlend(BlendFactor::SrcAlpha, BlendFactor::One);
        } else if (i < SLOT_RELEASE) {
            g_pRenderSys->SetBlend(BlendFactor::One, BlendFactor::One);
        } else {
            g_pRenderSys->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
        }
    }
    if (IsTilted()) {
        // Slots up to the release burst lie on the tilted field and need its camera. Grades,
        // countdowns and the rest are drawn flat on the full screen.
        if (i <= SLOT_RELEASE) {
            SetFieldViewport();
            BeginTiltedView();
        } else {
            SetScreenViewport();
            EndTiltedView();
        }
    }
    const bool grade  = i >= SLOT_GRADE && i <= 114;
    float      y      = s.y;
    const bool nuvo   = m_room.subKind == 2;
    // Key mode 6 and subKind 2 place grades relative to the stored height: a stored 216 becomes
    // 171 with the 0x1000000 option and 351 without it.
    const float wordY = m_room.noteOption2 == 0x1000000u ? s.y - 45 : s.y + 135;
    if (grade && (m_room.keyMode == 6 || nuvo)) {
        y = wordY;
    }
    const float    scale  = grade ? LAYER_ZOOM[TableIndex(s.frame)] * 0.8f : 1.0f;
    const uint32_t colour = grade ? LAYER_FADE[TableIndex(s.frame)] : LAYER_SLOT_COLOUR;

    // Skips the pictures of the lanes before this one: variant 2 with 6 frames per lane at frame 3
    // gives entry 15. Key modes 3 and 4 show the same pictures in every lane, so there the frame
    // alone counts.
    int32_t entry = s.variant * s.framesPerVariant + s.frame;
    if (m_room.keyMode == 3 || m_room.keyMode == 4) {
        entry = s.frame;
    }
    uint32_t picture = SlotPicture(s, entry);
    float    drawY   = y;
    if (nuvo && !grade) {
        if (s.animation == 2) drawY = y - 30;
        if (s.animation == 13) drawY = y + 8;
    }
    const float w = static_cast<float>(PictureWidth(picture));
    const float h = static_cast<float>(PictureHeight(picture));

    float        shift[2] = {0, 0};
    const float* moved    = nullptr;
    const float  t        = static_cast<float>(ClockElapsed(itemStart, Now()));
    float        pulse    = 1.0f;
    if (itemStart != 0 && (itemKind == 3 || itemKind == 101)) {
        // Sways between 10 to the left and 30 to the right with a period of 250 ms. The phase
        // makes the sine -0.5 at the start, so the shift begins at 0 without a jump.
        shift[0] = 20.0f * std::sin(t * 0.025132742f - 0.5235988f) + 10.0f;
        moved    = shift;
    } else if (itemStart != 0 && (itemKind == 12 || itemKind == 105)) {
        // Grows and shrinks by a tenth once per second.
        pulse = 1.0f + 0.1f * std::sin(t * 0.006283185f);
    }
    if (m_room.keyMode == 4 && (s.animation == 2 || s.animation == 13) && m_sprite != nullptr &&
        picture != 0) {
        // The drum field lies on its side: its bursts turn with it, at twice their size.
        const DevRect  rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
        const uint32_t colours[4] = {colour, colour, colour, colour};
        // The burst is doubled about its own centre first, then turned about the origin and moved
        // into place, so a centre at (x, y) ends at (y - 20, 500 - x): (100, 300) goes to (280,
        // 400). The order of the factors matters.
        const Matrix   m = MatrixTranslation(-s.x, -drawY, 0) * MatrixScaling(2, 2, 1) *
                         MatrixTranslation(s.x, drawY, 0) * MatrixRotationZ(-1.5707964f) *
                         MatrixTranslation(-20, 500, 0);
        m_sprite->DrawTextureRectTransformed(s.x - w / 2, drawY - h / 2, picture, &rect, colours,
                                             &m);
    } else {
        // While pulsing, the vertical centre is 300 for each slot drawn here, so the effects move
        // up and down together instead of each swelling in its own place.
        DrawPicture(picture, s.x - w / 2, drawY - h / 2, s.x, pulse != 1.0f ? 300.0f : drawY,
                    scale * pulse, colour, moved);
    }
    if (IsTilted()) {
        // Restores the flat view, because the next slot or banner may be drawn without setting a
        // view itself.
        SetScreenViewport();
        EndTiltedView();
    }
    if (g_pRenderSys != nullptr) {
        g_pRenderSys->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
    }
}

void CNoteEffectLayer::DrawBanner() {
    const int32_t slot = IsSlotActive(SLOT_ROUND) ? SLOT_ROUND
                         : IsSlotActive(SLOT_STAGE) ? SLOT_STAGE
                                                    : -1;
    if (slot < 0) {
        return;
    }
    const SEffectSlot& s       = m_slots[static_cast<size_t>(slot)];
    const uint32_t     picture = SlotPicture(s, 0);
    const int32_t      w       = static_cast<int32_t>(PictureWidth(picture));
    const int32_t      h       = static_cast<int32_t>(PictureHeight(picture));
    // The banner enters from the left, waits near the middle and leaves to the right. For a width
    // of 200 a step is 33 and n is 15, so it moves from -200 to 295, which puts its centre at 395.
    const int32_t      step    = std::max((w + 800) / 30, 1);
    const int32_t      n       = static_cast<int32_t>((static_cast<float>(w) / 2 + 400) /
                                                      static_cast<float>(step));
    std::array<int32_t, BANNER_STEPS> slide{};
    int32_t                           value = 0;
    for (int32_t k = 0; k < BANNER_STEPS; ++k) {
        slide[static_cast<size_t>(k)] = value;
        // Between n and n + 19 the value stands still, which is the pause in the middle of the
        // screen.
        if (k < n || k >= n + 19) {
            value += step;
        }
    }
    const float centreX =
        static_cast<float>(slide[static_cast<size_t>(std::clamp(s.frame, 0, BANNER_STEPS - 1))]);
    const float x = static_cast<float>(
        slide[static_cast<size_t>(std::clamp(m_bannerStep, 0, BANNER_STEPS - 1))] - w);
    DrawPicture(picture, x, 300.0f - static_cast<float>(h) / 2, centreX, s.y, 1.0f, LAYER_OPAQUE);
}

float CNoteEffectLayer::NumberBannerDigitX(int32_t banner, int32_t digits, bool centred) {
    static constexpr int32_t GAP[3] = {10, 15, 18};
    const int32_t            b      = std::clamp(banner, 0, 2);
    const int32_t            n      = std::clamp(digits, 1, 5);
    // Gives the x of the last digit, and the caller draws leftwards from there. Three digits in
    // banner 1 start at 200 and go on at 170 and 140, so they are centred on 170.
    return static_cast<float>(170 + GAP[b] * (n - 1) + (centred ? 243 : 0));
}

void CNoteEffectLayer::DrawNumberBanner() {
    const int32_t banner = GetBanner();
    if (banner < 0) {
        return;
    }
    const SEffectSlot& s       = m_slots[static_cast<size_t>(SLOT_NUMBER + 2 * banner)];
    // Slides in to the right by 40 a frame, up to 240 at frame 6, then holds. Label and digits use
    // the same offset, so they travel together.
    const float        d       = s.frame <= 6 ? 40.0f * static_cast<float>(s.frame) : 240.0f;
    const float        cx      = PadCentred() ? 413.0f : 170.0f;
    const uint32_t     label   = SlotPicture(s, s.frame);
    const float        w       = static_cast<float>(PictureWidth(label));
    const float        h       = static_cast<float>(PictureHeight(label));
    DrawPicture(label, s.x - w / 2 + d, s.y - h / 2, cx, 286, 1.0f, LAYER_BANNER_COLOUR);

    static constexpr float SPACING[3] = {24, 30, 36};
    std::array<uint8_t, 10> digits{};
    // At most five digits are drawn, the limit NumberBannerDigitX works with. They are the lowest
    // ones, as the digits are stored from the units up.
    const int32_t count = std::min(DecimalDigits(static_cast<uint32_t>(m_bannerValue), digits), 5);
    const std::vector<uint32_t>& set = GetAnimationList(25 + 2 * banner);
    float x = NumberBannerDigitX(banner, count, PadCentred()) + d;
    for (int32_t k = 0; k < count; ++k, x -= SPACING[banner]) {
        const size_t   digit   = digits[static_cast<size_t>(k)];
        const uint32_t picture = digit < set.size() ? set[digit] : 0;
        DrawPicture(picture, x - static_cast<float>(PictureWidth(picture)) / 2,
                    346 - static_cast<float>(PictureHeight(picture)) / 2, cx, 326, 1.0f,
                    LAYER_OPAQUE);
    }
}

float CNoteEffectLayer::ComboDigitX(int32_t digits, bool centred, uint8_t keyMode, bool nuvo) {
    static constexpr int32_t FIRST[4] = {170, 190, 215, 240};
    const int32_t            n        = std::max(digits, 1);
    // Gives the x of the units digit; DrawCombo places the others 50 apart to its left. Each digit
    // past the fourth moves the start right by 25, half a digit, to keep the number centred: five
    // digits start at 265.
    int32_t                  x = n <= 4 ? FIRST[n - 1] : FIRST[3] + 25 * (n - 4);  // past 9999
    // With subKind 2 the pad position is ignored, so the centred offset must not be added as well.
    if (nuvo) {
        x -= 68;
    } else if (centred && keyMode != 3 && keyMode != 4) {
        x += 243;
    }
    if (keyMode == 3) x += 10;
    if (keyMode == 4) x -= 35;
    return static_cast<float>(x);
}

void CNoteEffectLayer::DrawCombo() {
    const SEffectSlot& s    = m_slots[SLOT_COMBO];
    const bool         nuvo = m_room.subKind == 2;
    // Label and digits use the same table entry, so they zoom and fade as one.
    const size_t       f    = TableIndex(s.frame);
    const float        sc   = LAYER_ZOOM[f] * 0.8f * (nuvo ? 0.55f : 1.0f);
    const uint32_t     fade = LAYER_FADE[f];
    float              cx   = PadCentred() ? 413.0f : 170.0f;
    if (m_room.keyMode == 3) cx = 170;
    if (m_room.keyMode == 4) cx = 130;
    if (nuvo) cx = 102;
    if (m_room.keyMode != 6) {
        const uint32_t label = SlotPicture(s, s.frame);
        const float    w     = static_cast<float>(PictureWidth(label));
        const float    h     = static_cast<float>(PictureHeight(label));
        DrawPicture(label, s.x - w / 2, s.y - h / 2, cx, 286, sc, fade);
    }
    // The digits scale about one shared point instead of their own centres, so their spacing
    // changes with the zoom: 50 becomes 80 at frame 0, where the scale is 1.6, and 40 at rest,
    // where it is 0.8.
    float digitCx = m_room.keyMode == 4 ? 135.0f : cx;
    float digitCy = 326;
    if (nuvo) digitCx = 102, digitCy = 246;
    float y = 346;
    if (m_room.keyMode == 3) {
        y = 376;
    } else if (m_room.keyMode == 6 && !PadCentred()) {
        y = m_room.noteOption2 == 0x1000000u ? 26.0f : 266.0f;
    }
    std::array<uint8_t, 10>      digits{};
    const int32_t                count = DecimalDigits(static_cast<uint32_t>(m_comboValue), digits);
    const std::vector<uint32_t>& set   = GetAnimationList(12);
    float x = ComboDigitX(count, PadCentred(), m_room.keyMode, nuvo);
    for (int32_t k = 0; k < count; ++k, x -= 50) {
        const size_t   digit   = digits[static_cast<size_t>(k)];
        const uint32_t picture = digit < set.size() ? set[digit] : 0;
        DrawPicture(picture, x - static_cast<float>(PictureWidth(picture)) / 2,
                    y - static_cast<float>(PictureHeight(picture)) / 2, digitCx, digitCy, sc,
                    fade);
    }
}

void CNoteEffectLayer::Draw(int32_t itemKind, uint32_t itemStart) {
    if (m_sprite == nullptr) {
        return;
    }
    // The order of the calls is the stacking order: shield and rain lie at the bottom, then the
    // slots, the banners and the combo, with the item gain on top.
    DrawShieldAndRain();
    for (int32_t i = 0; i <= LAYER_LAST_DRAWN; ++i) {
        const SEffectSlot& s = m_slots[static_cast<size_t>(i)];
        // These slots have drawing code of their own and would appear twice if DrawSlot took them
        // too.
        if (s.active == 0 || i == SLOT_COMBO || i == SLOT_ROUND || i == SLOT_STAGE ||
            i >= SLOT_SHIELD) {
            continue;
        }
        // A slot left out here stays active: a hidden hold reappears with the field, and a
        // countdown that is not shown still runs and moves m_state on.
        if ((i >= SLOT_HOLD && i < SLOT_HOLD + NOTE_LANES && m_hiddenField != 0) ||
            (i == SLOT_COUNTDOWN1 && m_roundByte == 0)) {
            continue;
        }
        DrawSlot(i, itemKind, itemStart);
    }
    DrawBanner();
    DrawNumberBanner();
    if (IsSlotActive(SLOT_COMBO)) {
        DrawCombo();
    }
    for (int32_t i = SLOT_ITEM_GAIN; i < SLOT_ITEM_GAIN + 4; ++i) {
        if (!IsSlotActive(i)) continue;
        const SEffectSlot& s       = m_slots[static_cast<size_t>(i)];
        const uint32_t     picture = SlotPicture(s, s.frame);
        DrawPicture(picture, PadCentred() ? 368.0f : 128.0f, 268, 0, 0, 1.0f, LAYER_OPAQUE);
    }
}

// ---- the tilted view ------------------------------------------------------------------------

void CNoteEffectLayer::BeginTiltedView() const {
    if (g_pRenderSys == nullptr) {
        return;
    }
    const bool  lean = m_room.boardStyle == 4 && IsTilted();
    const float eyeX = 155.0f + (lean ? m_cameraX : 0.0f);
    const float atX  = 155.0f + (lean ? m_targetX : 0.0f);
    g_pRenderSys->SetViewTransform(MatrixLookAtLH({eyeX, 564.5f, -450}, {atX, -217, 0}, {0, 1, 0}));
    Matrix projection = MatrixPerspectiveFovLH(2.0943952f, lean ? 0.74f : 0.5f, 1, 20240);
    // Flips the vertical axis so that y grows downwards, as it does in the flat projection of
    // EndTiltedView. Slot positions then mean the same in both views.
    projection.m[1][1] = -projection.m[1][1];
    g_pRenderSys->SetProjectionTransform(&projection);
    g_pRenderSys->SetSamplerFilter(0, SamplerStateKind::MinFilter, TextureFilter::Anisotropic);
    g_pRenderSys->SetSamplerFilter(0, SamplerStateKind::MagFilter, TextureFilter::Anisotropic);
    // The deferral mode is saved on the first entry only. A second call before EndTiltedView would
    // otherwise save the false set here, and the UI would lose its own mode.
    if (CUISpriteBatch* const batch = GetSpriteBatch(); batch != nullptr && !m_inTiltedView) {
        batch->Flush();
        m_batchWasDeferred = batch->IsDeferred();
        batch->SetDeferred(false);
    }
    m_inTiltedView = true;
}

void CNoteEffectLayer::SetFieldViewport() const {
    if (g_pRenderSys == nullptr) {
        return;
    }
    Viewport v;
    // The leaning camera of boardStyle 4 uses the whole screen. Other rooms limit the tilted field
    // to a strip 550 wide that starts at x 135.
    if (m_room.boardStyle == 4 && IsTilted()) {
        v.x = 0, v.y = 0, v.width = 800, v.height = 600;
    } else {
        v.x = 135, v.y = 0, v.width = 550, v.height = 600;
    }
    g_pRenderSys->SetViewport(v);
}

void CNoteEffectLayer::SetScreenViewport() const {
    if (g_pRenderSys != nullptr) {
        Viewport v;
        v.width  = 800;
        v.height = 600;
        g_pRenderSys->SetViewport(v);
    }
}

void CNoteEffectLayer::EndTiltedView() const {
    if (g_pRenderSys == nullptr) {
        return;
    }
    g_pRenderSys->SetViewTransform(MatrixIdentity());
    // Bottom and top are passed as the screen height and 0, which puts the origin in the upper
    // left corner.
    const Matrix ortho = MatrixOrthoOffCenterLH(0, m_screenWidth, m_screenHeight, 0, -1024, 1024);
    g_pRenderSys->SetProjectionTransform(&ortho);
    if (CUISpriteBatch* const batch = GetSpriteBatch()) {
        batch->Flush();
        // DrawSlot also calls this for flat slots, with no tilted view open. The saved mode is
        // then out of date and must not be written to the batch.
        if (m_inTiltedView) {
            batch->SetDeferred(m_batchWasDeferred);  // the UI's own mode back
        }
    }
    m_inTiltedView = false;
    // Back to point filtering for the flat pictures; the anisotropic filter set by BeginTiltedView
    // is meant for the slanted field.
    g_pRenderSys->SetSamplerFilter(0, SamplerStateKind::MinFilter, TextureFilter::Point);
    g_pRenderSys->SetSamplerFilter(0, SamplerStateKind::MagFilter, TextureFilter::Point);
}
