/*
 * Draws a tree of scene nodes in a fixed order each frame. Render empties the light list and the
 * buckets, then walks the tree so that nodes can refill them through AddLight and AddToBucket, and
 * finally sets lights and draws. The lists hold borrowed pointers from the last collection, so
 * they must not be read after nodes are destroyed until Render has run again. Update has to come
 * before Render for moved nodes to be drawn in their new place.
 */
#include "system/SceneMgr.h"

#include <algorithm>

#include "system/LightNode.h"
#include "system/RenderObject.h"
#include "system/RenderSysD3D.h"
#include "system/SceneNode.h"

CSceneMgr* g_pSceneMgr = nullptr;

CSceneMgr::CSceneMgr() : m_root(std::make_unique<CSceneNode>()) {
    g_pSceneMgr                = this;
    m_view.inverseViewRotation = MatrixIdentity();
}

CSceneMgr::~CSceneMgr() {
    // Nodes go while m_root and g_pSceneMgr are still set, so their destructors can still reach
    // both.
    m_root->DeleteChildren();
    m_root.reset();
    if (g_pSceneMgr == this) {
        g_pSceneMgr = nullptr;
    }
}

void CSceneMgr::ReserveBuckets() {
    for (uint32_t i = 0; i < 3; ++i) {
        if (m_buckets[i].capacity() < SCENE_BUCKET_RESERVE) {
            m_buckets[i].reserve(SCENE_BUCKET_RESERVE);
        }
    }
}

void CSceneMgr::Update() {
    m_root->UpdateWorldTransform(false);
}

void CSceneMgr::AddLight(CLightNode* light) {
    m_lights.push_back(light);
}

// Bucket numbers such as -1 or 7 fall back to bucket 0, so the object is still drawn.
void CSceneMgr::AddToBucket(CRenderObject* object) {
    const int32_t bucket = object->m_bucket;
    const bool    known  = bucket >= 0 && bucket < static_cast<int32_t>(SCENE_BUCKET_COUNT);
    m_buckets[known ? static_cast<size_t>(bucket) : 0].push_back(object);
}

void CSceneMgr::ClearScene() {
    m_root->DeleteChildren();
}

void CSceneMgr::DrawBucket(uint32_t index) {
    for (CRenderObject* const object : m_buckets[index]) {
        object->Render();
    }
}

void CSceneMgr::Render() {
    if (m_enabled == 0) {
        return;
    }
    CRenderSysD3D* const render = g_pRenderSys;
    if (render != nullptr) {
        render->SetTextureAddress(0, TextureAddress::Wrap);
    }
    m_lights.clear();
    for (std::vector<CRenderObject*>& bucket : m_buckets) {
        bucket.clear();
    }
    m_root->CollectTree();

    if (render != nullptr) {
        for (size_t i = 0; i < m_lights.size(); ++i) {
            const RenderLightDesc desc = m_lights[i]->GetLightDesc();
            render->SetLight(static_cast<uint32_t>(i), &desc);
        }
        // With three lights, slots 3..7 are switched off; otherwise lights from an earlier frame
        // would stay on.
        for (size_t i = m_lights.size(); i < SCENE_LIGHT_SLOTS; ++i) {
            render->SetLight(static_cast<uint32_t>(i), nullptr);
        }
    }

    DrawBucket(0);
    // std::sort is not stable, so objects with equal keys may change places between frames.
    std::sort(
        m_buckets[1].begin(), m_buckets[1].end(),
        [](const CRenderObject* a, const CRenderObject* b) { return a->m_sortKey < b->m_sortKey; });
    DrawBucket(1);
    std::sort(
        m_buckets[2].begin(), m_buckets[2].end(),
        [](const CRenderObject* a, const CRenderObject* b) { return a->m_sortKey > b->m_sortKey; });
    if (render != nullptr) {
        render->SetBlend(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
        render->SetAlphaTest(CompareFunc::Always, 0);
    }
    if (m_effectPass) {
        m_effectPass(1);
    }
    // Set again so that bucket 2 starts from wrapping, whatever effect pass 1 left behind.
    if (render != nullptr) {
        render->SetTextureAddress(0, TextureAddress::Wrap);
    }
    DrawBucket(2);
    if (m_effectPass) {
        m_effectPass(4);
    }
    DrawBucket(3);
}
