// The photo booth's tables and wire: pose and background steps, the item categories, the photo
// request, the readers of the other resident's notices, and what a try-on does to a figure.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "2DControl/CtlAvtShow.h"
#include "avatar/AvatarModel.h"
#include "dialog/cohabit/PhotoStickerDlg.h"
#include "gamedata/item/DressTables.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

namespace {

// Both counts serve as the modulus in PhotoStep, so valid pose indices run from 0 to 24 and from 0
// to 26.
constexpr int32_t PHOTO_POSES_MALE   = 25;
constexpr int32_t PHOTO_POSES_FEMALE = 27;
// Compared with a dress record's partKind, not with an item code.
constexpr int32_t ONE_PIECE_KINDS[]  = {50, 150};
constexpr int32_t SLOT_HEAD          = 0;
constexpr int32_t SLOT_COAT          = 2;
constexpr int32_t SLOT_TROUSERS      = 3;
constexpr int32_t SLOT_HAT           = 6;
constexpr int32_t STICKER_SKIN_TONES = 4;

// A row is picked by its position, not by a number stored in it: value 2 gives {5000, 5} and value
// 3 gives {4000, 4}. The rows are not sorted, and moving one changes what a value means to
// PhotoCategoryOf.
const PhotoCategory PHOTO_CATEGORIES[] = {
    {2000, 2}, {3000, 3}, {5000, 5},  {4000, 4},  {7000, 7},   {1000, 1},
    {6000, 6}, {9000, 0}, {18000, 8}, {17000, 9}, {19000, 11},
};

// Writes the bare 12 bytes with no count in front, so the reader has to know that three floats
// follow.
void WriteFloats(CMsg& msg, const std::array<float, 3>& values) {
    for (const float v : values) {
        msg.WriteData(&v, 4);
    }
}

// A part put back from the code the model keeps for it (the worn item before the try-on).
// The model's own part of the slot back on the figure; its code, none without a model.
std::optional<int32_t> PutBack(Ctl2D::CCtlAvtShow* figure, int32_t slot) {
    // Slots from 6 up, the hat among them, are turned away before basePartCode is indexed. There
    // is no lower bound: callers must pass a slot that is not negative.
    if (figure == nullptr || figure->mainModel == nullptr || slot >= 6) {
        return std::nullopt;
    }
    const int32_t code = figure->mainModel->basePartCode[slot];
    figure->SetPart(slot, FindDressInfo(code).meshName.c_str(),
                    code >= 40000 && code <= 49999 ? 1 : 0, code);
    return code;
}

}  // namespace

// Zero selects the longer female list; any other value counts as male.
int32_t PhotoPoseCount(uint8_t gender) {
    return gender != 0 ? PHOTO_POSES_MALE : PHOTO_POSES_FEMALE;
}

int32_t PhotoStep(int32_t index, int32_t delta, int32_t count) {
    if (count <= 0) {
        return 0;
    }
    // In C++ the remainder keeps the sign of the dividend, so stepping back from the first entry
    // needs the correction below: index 0, delta -1, count 25 gives -1, then 24. Forward, 24 + 1
    // wraps to 0.
    const int32_t next = (index + delta) % count;
    return next < 0 ? next + count : next;
}

std::optional<PhotoCategory> PhotoCategoryOf(int32_t value) {
    if (value < 0 || value >= static_cast<int32_t>(std::size(PHOTO_CATEGORIES))) {
        return std::nullopt;
    }
    return PHOTO_CATEGORIES[value];
}

// Base codes other than 4000 and 5000 fall back to set 1.
int32_t PhotoSkeletonSet(int32_t baseCode) {
    return baseCode == 4000 ? 2 : baseCode == 5000 ? 3 : 1;
}

// The order of the writes is the message's layout: no field carries a tag, so swapping two of them
// shifts meaning without any error. Own and other, and host and partner, are separate pairings and
// are not converted here.
CMsg WritePhotoShot(const PhotoShot& shot) {
    CMsg msg(MSG_PHOTO_TAKE);
    WriteFloats(msg, shot.hostPos);
    WriteFloats(msg, shot.partnerPos);
    WriteFloats(msg, shot.hostTurn);
    WriteFloats(msg, shot.partnerTurn);
    MsgWriteByte(msg, shot.ownFlag);
    MsgWriteByte(msg, shot.otherFlag);
    msg.WriteData(&shot.ownPose, 4);
    msg.WriteData(&shot.otherPose, 4);
    msg.WriteData(&shot.background, 4);
    // No length goes ahead of the codes; the reader must already know how many there are.
    for (const int32_t code : shot.ownCodes) {
        msg.WriteData(&code, 4);
    }
    for (const int32_t code : shot.otherCodes) {
        msg.WriteData(&code, 4);
    }
    // Three bytes a body, the own one first: gender, figure, skin.
    for (const PhotoBody& body : {shot.own, shot.other}) {
        MsgWriteByte(msg, body.gender);
        MsgWriteByte(msg, body.figure);
        MsgWriteByte(msg, body.skin);
    }
    return msg;
}

std::optional<int32_t> ReadPhotoInt(CMsg& msg) {
    int32_t value = 0;
    msg.ReadData(&value, 4);
    // Checked before the value is used, so a short message yields nothing instead of the 0 it was
    // preset to.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the photo booth's %u came short", static_cast<unsigned>(msg.GetID()));
        return std::nullopt;
    }
    return value;
}

std::optional<std::array<float, 3>> ReadPhotoVec3(CMsg& msg) {
    std::array<float, 3> values{};
    for (float& v : values) {
        msg.ReadData(&v, 4);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the photo booth's %u came short", static_cast<unsigned>(msg.GetID()));
        return std::nullopt;
    }
    // Four bytes off the wire can hold a NaN or an infinity. Either would spread through later
    // arithmetic on the vector, so one bad component rejects all three.
    for (const float v : values) {
        if (!std::isfinite(v)) {
            MRV_LOG_WARNING("the photo booth's %u carries a value that is no number",
                            static_cast<unsigned>(msg.GetID()));
            return std::nullopt;
        }
    }
    return values;
}

std::optional<PhotoTryOn> ReadPhotoTryOn(CMsg& msg) {
    PhotoTryOn tryOn;
    msg.ReadData(&tryOn.slot, 4).ReadData(&tryOn.code, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the photo booth's try-on notice came short");
        return std::nullopt;
    }
    // The slot comes from the other resident and later indexes the look's codes, so it is bounded
    // here. The item code is passed on unchecked.
    if (tryOn.slot < 0 || tryOn.slot >= PHOTO_PART_SLOTS) {
        MRV_LOG_WARNING("the photo booth's try-on names part slot %d", tryOn.slot);
        return std::nullopt;
    }
    return tryOn;
}

bool PhotoIsOnePiece(int32_t code) {
    const int32_t kind = FindDressInfo(code).partKind;
    return std::find(std::begin(ONE_PIECE_KINDS), std::end(ONE_PIECE_KINDS), kind) !=
           std::end(ONE_PIECE_KINDS);
}

// Updates the figure and the look together, so that the codes kept for the photo follow what is
// shown. A null figure is allowed: the look still takes the new code, and the drawing steps are
// skipped.
void ApplyPhotoTryOn(Ctl2D::CCtlAvtShow* figure, PhotoLook& look, const PhotoBody& body,
                     int32_t slot, int32_t code) {
    if (slot < 0 || slot >= PHOTO_PART_SLOTS) {
        return;
    }
    const uint8_t     gender = PhotoGender(body.gender);
    const CDressInfo& dress  = FindDressInfo(code);
    // Made current before the first SetPart; both returns below this point reset it, and a new one
    // must do the same.
    SetCurrentPack("Datas\\Avatar.bin");
    // A coat or trousers over a one-piece brings the other half back.
    if (look.onePiece[gender] != 0 && (slot == SLOT_COAT || slot == SLOT_TROUSERS)) {
        // The photo carries what the figure shows: the half put back is worn again.
        const int32_t half = slot == SLOT_COAT ? SLOT_TROUSERS : SLOT_COAT;
        if (const std::optional<int32_t> back = PutBack(figure, half)) {
            look.codes[static_cast<size_t>(half)] = *back;
        }
        look.onePiece[gender] = 0;
    }
    // The trousers are emptied before the new item goes into its slot. In the reverse order, a
    // one-piece sent for the trousers slot would be wiped again at once.
    if (PhotoIsOnePiece(code)) {
        if (figure != nullptr) {
            figure->SetPart(SLOT_TROUSERS, "", 0, PHOTO_NO_ITEM);
        }
        look.codes[SLOT_TROUSERS] = PHOTO_NO_ITEM;
        look.onePiece[gender]     = 1;
    }
    if (figure != nullptr) {
        figure->SetPart(slot, dress.meshName.c_str(), code >= 40000 && code <= 49999 ? 1 : 0, code);
    }
    look.codes[static_cast<size_t>(slot)] = code;
    // A hat with five textures takes the place of the head part, while any other hat brings the
    // model's own head back. The look's head code is left alone in both cases.
    if (slot == SLOT_HAT && figure != nullptr) {
        if (dress.fiveTextures) {
            figure->SetPart(SLOT_HEAD, "", 0, 0);
        } else {
            PutBack(figure, SLOT_HEAD);
        }
    }
    // The skin value also indexes a dress record's textures below, so values outside 1 to 4 end
    // here, with the parts already changed but no tone applied.
    if (figure == nullptr || figure->mainModel == nullptr || body.skin < 1 ||
        body.skin > STICKER_SKIN_TONES) {
        ResetCurrentPack();
        return;
    }
    figure->mainModel->SetSkinTone(body.skin, gender != 0);
    // Goes through the whole outfit, not just the new item, since each part with five textures
    // needs the one that matches the tone.
    for (int32_t k = 0; k < PHOTO_PART_SLOTS; ++k) {
        const int32_t worn = look.codes[static_cast<size_t>(k)];
        if (worn == PHOTO_NO_ITEM) {
            continue;
        }
        const CDressInfo& entry = FindDressInfo(worn);
        if (entry.fiveTextures) {
            figure->mainModel->SetPartTexture(k, entry.textures[body.skin].c_str());
        }
    }
    ResetCurrentPack();
}
