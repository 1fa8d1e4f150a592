#pragma once

// The photo booth of the shared house: both residents stand in it at once, each on their own
// client. Each dresses, poses, moves and turns their own figure; the inviter picks the
// background and pays for the photo (100 M, through the security password), which the server
// hangs on the house's sign. Every change goes to the server and comes back to the other
// resident's booth as a notice.
//
// The one rule: a value from the server picks nothing out of a table unchecked. Backgrounds
// outside 0..19, part slots outside 0..20, poses outside the pose count and skin tones outside
// 1..4 change nothing; a short message is logged and changes nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dialog/DialogBase.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/item/ItemInfoMgr.h"

class CExpressionPanel;
class CMsg;
class CPlayerInfo;
namespace Ctl2D {
class CCtlAvtShow;
}

constexpr int32_t PHOTO_BACKGROUNDS   = 20;
constexpr int32_t PHOTO_PART_SLOTS    = 21;
constexpr int32_t PHOTO_WIRE_SLOTS    = 10;
constexpr int32_t PHOTO_ITEM_SLOTS    = 9;
constexpr int32_t PHOTO_POSE_CATEGORY = 79;
constexpr int32_t PHOTO_START_POSE    = 5;
constexpr int32_t PHOTO_NO_ITEM       = 0x7FFFFFFF;
constexpr int32_t PHOTO_SOUND_TAKE    = 294;

// Poses a resident steps through: 25 for a man, 27 for a woman.
int32_t PhotoPoseCount(uint8_t gender);
// index + delta, wrapped into 0..count-1.
int32_t PhotoStep(int32_t index, int32_t delta, int32_t count);
// Gender bytes above 1 count as 1.
inline uint8_t PhotoGender(uint8_t gender) {
    return gender != 0 ? 1 : 0;
}

// An item category button's value: the catalogue base code and the part slot it dresses.
struct PhotoCategory {
    int32_t baseCode = 0;
    int32_t slot     = 0;
};
std::optional<PhotoCategory> PhotoCategoryOf(int32_t value);
// The shop skeleton set (1..3) a category's previews stand on.
int32_t PhotoSkeletonSet(int32_t baseCode);

// One resident's body bytes as the photo carries them.
struct PhotoBody {
    uint8_t gender = 0;
    uint8_t figure = 0;
    uint8_t skin   = 0;
};

// The photo request (13116), in the host and partner order of the booth's two figures for
// places and turns, in own and other order for the rest.
struct PhotoShot {
    std::array<float, 3>                  hostPos{};
    std::array<float, 3>                  partnerPos{};
    std::array<float, 3>                  hostTurn{};
    std::array<float, 3>                  partnerTurn{};
    uint8_t                               ownFlag    = 0;
    uint8_t                               otherFlag  = 0;
    int32_t                               ownPose    = 0;
    int32_t                               otherPose  = 0;
    int32_t                               background = 0;
    std::array<int32_t, PHOTO_WIRE_SLOTS> ownCodes{};
    std::array<int32_t, PHOTO_WIRE_SLOTS> otherCodes{};
    PhotoBody                             own;
    PhotoBody                             other;
};
CMsg WritePhotoShot(const PhotoShot& shot);

// Readers of the booth's notices: nullopt (logged) for a short message or a value outside its
// table; floats that are not finite count as short.
std::optional<int32_t>              ReadPhotoInt(CMsg& msg);
std::optional<std::array<float, 3>> ReadPhotoVec3(CMsg& msg);
struct PhotoTryOn {
    int32_t slot = 0;
    int32_t code = 0;
};
std::optional<PhotoTryOn> ReadPhotoTryOn(CMsg& msg);  // slot 0..20

// What a try-on does to one resident's figure and codes; the figure may be null (no model),
// the codes still follow.
struct PhotoLook {
    std::array<int32_t, PHOTO_PART_SLOTS> codes{};
    std::array<uint8_t, 2>                onePiece{};  // by gender
};
bool PhotoIsOnePiece(int32_t code);
void ApplyPhotoTryOn(Ctl2D::CCtlAvtShow* figure, PhotoLook& look, const PhotoBody& body,
                     int32_t slot, int32_t code);

class CPhotoStickerDlg : public CDialogBase, public IItemListListener {
public:
    static constexpr const char* LAYOUT   = "PhotoSticker\\PhotoSticker.xml";
    static constexpr const char* PICTURES = "PhotoSticker\\";
    static constexpr const char* HOST     = "Avt_Host";
    static constexpr const char* PARTNER  = "Avt_Partner";
    static constexpr const char* EXPRESSIONS = "PhotoSticker\\PhotoStickerPop.xml";

    // mode 1: the inviter; 0: the invited resident. Both records stay the caller's.
    CPhotoStickerDlg(uint8_t mode, const CPlayerInfo& own, const CPlayerInfo& other);
    ~CPhotoStickerDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;
    void OnItemListsBuilt() override;
    // The owner's 3D pass: the preview asked for is drawn here.
    void Render3D();

    // Controls, named after what they do.
    void OnPoseStep(int32_t delta);
    void OnBackgroundStep(int32_t delta);
    void OnMove(const std::string& button);
    void OnReverse();
    void OnOwnTurned();
    void OnCategory(int32_t value);
    void OnScroll(int32_t position);
    void OnTryOn(int32_t button);
    void OnTakePhoto();
    void OnTakeAnswer(int32_t answer);
    void OnExit();
    void OnPreview();
    void OnPreviewClose();
    // The chat row's expression picker: a pick joins the chat line being typed.
    void OnExpressionButton();

    uint8_t             GetMode() const { return m_mode; }
    int32_t             GetOwnPose() const { return m_ownPose; }
    int32_t             GetOtherPose() const { return m_otherPose; }
    int32_t             GetPoseCount() const { return m_poseCount; }
    int32_t             GetBackground() const { return m_background; }
    int32_t             GetShownBackground() const { return m_shownBackground; }
    uint8_t             GetOwnFlag() const { return m_ownFlag; }
    uint8_t             GetOtherFlag() const { return m_otherFlag; }
    bool                IsWaitingForCatalogue() const { return m_waiting != 0; }
    const PhotoLook&    GetOwnLook() const { return m_ownLook; }
    const PhotoLook&    GetOtherLook() const { return m_otherLook; }
    const ItemList*     GetItemList() const { return m_items; }
    int32_t             GetCategorySlot() const { return m_category.slot; }
    PhotoShot           MakeShot() const;
    Ctl2D::CCtlAvtShow* OwnFigure() const;
    Ctl2D::CCtlAvtShow* OtherFigure() const;
    const CExpressionPanel* GetExpressionPanel() const { return m_expressions.get(); }

private:
    void BindControls();
    void SetUpFigures();
    void PlayPose(Ctl2D::CCtlAvtShow* figure, int32_t pose, uint8_t gender);
    void ShowPoseLabel(bool started);
    void ShowBackground(int32_t index);
    void ChooseCategory(const PhotoCategory& category);
    void ResetItemSlots();
    void ShowItemPage(int32_t position);
    void FinishWithBox(const char* utf8);
    void RenderPreview();
    void OnTakeReply(int32_t code);
    void OnPartnerLeft();

    uint8_t                     m_mode = 0;
    const CPlayerInfo&          m_own;
    const CPlayerInfo&          m_other;
    PhotoBody                   m_ownBody;
    PhotoBody                   m_otherBody;
    int32_t                     m_ownPose         = PHOTO_START_POSE;
    int32_t                     m_otherPose       = PHOTO_START_POSE;
    uint8_t                     m_ownFlag         = 0;
    uint8_t                     m_otherFlag       = 0;
    int32_t                     m_poseCount       = 27;
    int32_t                     m_background      = 0;
    int32_t                     m_shownBackground = 0;
    PhotoLook                   m_ownLook;
    PhotoLook                   m_otherLook;
    PhotoCategory               m_category{2000, 2};
    const ItemList*             m_items          = nullptr;
    int32_t                     m_askedCode      = PHOTO_NO_ITEM;
    int32_t                     m_scroll         = 0;
    uint8_t                     m_waiting        = 0;
    uint8_t                     m_listening      = 0;
    uint8_t                     m_rebuildPreview = 0;
    uint32_t                    m_previewTexture = 0;
    CItemInfoMgr*               m_catalogue      = nullptr;
    std::unique_ptr<IChatList>  m_chatList;
    std::unique_ptr<IChatEdit>  m_chatEdit;
    uint8_t                     m_chatAttached = 0;
    std::weak_ptr<CDialogBase*> m_ownBox;
    std::unique_ptr<CExpressionPanel> m_expressions;  // made with the picker's first opening
};
