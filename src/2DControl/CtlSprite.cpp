#include "2DControl/CtlSprite.h"

#include <cmath>

#include "system/TextureMgr.h"

namespace Ctl2D {

CCtlSprite::CCtlSprite() {
    if (CUISpriteBatch* const batch = GetSpriteBatch()) {
        m_world  = batch->GetMatrixPool().Get();
        *m_world = MatrixIdentity();
    }
}

CCtlSprite::~CCtlSprite() {
    if (CUISpriteBatch* const batch = GetSpriteBatch()) {
        batch->GetMatrixPool().Release(m_world);
    }
}

bool CCtlSprite::QuadGeometry(float x, float y, uint32_t texture, const DevRect* rect,
                              bool stretchUv, UIRectF* dest, UIRectF* uv) const {
    if (texture == 0 || !g_pTextureMgr) {
        return false;
    }
    const auto wt = static_cast<float>(g_pTextureMgr->GetSurfaceWidth(texture));
    const auto ht = static_cast<float>(g_pTextureMgr->GetSurfaceHeight(texture));
    const auto wi = static_cast<float>(g_pTextureMgr->GetImageWidth(texture));
    const auto hi = static_cast<float>(g_pTextureMgr->GetImageHeight(texture));
    if (wt == 0 || ht == 0) {
        return false;  // a stale handle
    }
    float width = wi, height = hi;
    *uv = {0, 0, wi / wt, hi / ht};
    if (rect) {
        if (!(stretchUv && m_stretch)) {
            *uv = {static_cast<float>(rect->left) / wt, static_cast<float>(rect->top) / ht,
                   static_cast<float>(rect->right) / wt, static_cast<float>(rect->bottom) / ht};
        }
        width  = static_cast<float>(rect->right - rect->left);
        height = static_cast<float>(rect->bottom - rect->top);
        if (m_stretch && !stretchUv) {
            width  = static_cast<float>(m_sizeRect.right - m_sizeRect.left);
            height = static_cast<float>(m_sizeRect.bottom - m_sizeRect.top);
        }
    }
    *dest = {x - 0.5f, y - 0.5f, x - 0.5f + width, y - 0.5f + height};
    return true;
}

void CCtlSprite::DrawQuad(float x, float y, uint32_t texture, const DevRect* rect,
                          uint32_t colour) {
    UIRectF dest, uv;
    if (CUISpriteBatch* const batch = GetSpriteBatch();
        batch && QuadGeometry(x, y, texture, rect, false, &dest, &uv)) {
        batch->AddQuad(dest, static_cast<uint32_t>(m_depth), uv, texture, colour, m_world);
    }
}

void CCtlSprite::DrawTextureRect(float x, float y, uint32_t texture, const DevRect* rect,
                                 const uint32_t colours[4]) {
    UIRectF dest, uv;
    if (CUISpriteBatch* const batch = GetSpriteBatch();
        batch && QuadGeometry(x, y, texture, rect, true, &dest, &uv)) {
        batch->AddQuad4(dest, static_cast<uint32_t>(m_depth), uv, texture, colours, m_world);
    }
}

void CCtlSprite::DrawTextureRectTransformed(float x, float y, uint32_t texture, const DevRect* rect,
                                            const uint32_t colours[4], const Matrix* matrix) {
    UIRectF         dest, uv;
    CUISpriteBatch* batch = GetSpriteBatch();
    if (!batch || !QuadGeometry(x, y, texture, rect, true, &dest, &uv)) {
        return;
    }
    Vec2 corners[4] = {{dest.left, dest.top},
                       {dest.right, dest.top},
                       {dest.left, dest.bottom},
                       {dest.right, dest.bottom}};
    if (matrix) {
        for (Vec2& corner : corners) {
            corner = Vec2TransformCoord(corner, *matrix);
        }
    }
    batch->DrawQuadCorners(corners, uv, texture, colours, m_world);
}

void CCtlSprite::DrawWaveQuad(float x, float y, uint32_t texture, const DevRect* rect,
                              uint32_t colour, float amplitude, float phase, float period) {
    UIRectF         dest, uv;
    CUISpriteBatch* batch = GetSpriteBatch();
    if (!batch || !QuadGeometry(x, y, texture, rect, false, &dest, &uv)) {
        return;
    }
    Vec2 corners[4] = {{dest.left, dest.top},
                       {dest.right, dest.top},
                       {dest.left, dest.bottom},
                       {dest.right, dest.bottom}};
    for (Vec2& corner : corners) {
        corner.x += period != 0 ? amplitude * std::sin(MRV_PI * (phase + corner.y) / period) : 0;
    }
    const uint32_t colours[4] = {colour, colour, colour, colour};
    batch->DrawQuadCorners(corners, uv, texture, colours, m_world);
}

}  // namespace Ctl2D
