#include "system/RenderSysD3D.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/RenderDeviceGL.h"
#include "platform/ShaderCache.h"
#include "platform/UserDirs.h"
#include "platform/Window.h"
#include "system/HwBufferMgrD3D.h"
#include "system/RenderStateBatchMgrD3D.h"
#include "system/TextureMgr.h"
#include "system/VertexFormat.h"
#include "system/WindowWnd.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

CRenderSysD3D* g_pRenderSys                      = nullptr;
bool           CRenderSysD3D::s_stretchCopyWorks = false;

namespace {

constexpr uint32_t RECORD_WIDTH         = 800;
constexpr uint32_t RECORD_HEIGHT        = 600;
constexpr int32_t  TEXTURE_KIND_DYNAMIC = 2;

}  // namespace

uint32_t MapBlendFactor(BlendFactor factor) {
    const auto value = static_cast<int32_t>(factor);
    return value >= 0 && value <= 9 ? static_cast<uint32_t>(value) + 1 : DEV_FORCE_DWORD;
}

uint32_t MapCompareFunc(CompareFunc func) {
    switch (func) {
        case CompareFunc::Never:
            return DevCmp::Never;
        case CompareFunc::Always:
            return DevCmp::Always;
        case CompareFunc::Less:
            return DevCmp::Less;
        case CompareFunc::LessEqual:
            return DevCmp::LessEqual;
        case CompareFunc::Equal:
            return DevCmp::Equal;
        case CompareFunc::NotEqual:
            return DevCmp::NotEqual;
        case CompareFunc::GreaterEqual:
            return DevCmp::GreaterEqual;
        case CompareFunc::Greater:
            return DevCmp::Greater;
    }
    return 0;
}

uint32_t MapCullMode(CullMode mode) {
    return static_cast<uint32_t>(mode) + 1;
}

uint32_t MapSamplerStateKind(SamplerStateKind kind) {
    switch (kind) {
        case SamplerStateKind::MinFilter:
            return static_cast<uint32_t>(SamplerState::MinFilter);
        case SamplerStateKind::MagFilter:
            return static_cast<uint32_t>(SamplerState::MagFilter);
        case SamplerStateKind::MipFilter:
            return static_cast<uint32_t>(SamplerState::MipFilter);
    }
    return DEV_FORCE_DWORD;
}

uint32_t MapTextureFilter(TextureFilter filter) {
    const auto value = static_cast<int32_t>(filter);
    return value >= 0 && value <= 3 ? static_cast<uint32_t>(value) : DEV_FORCE_DWORD;
}

uint32_t MapTextureAddress(TextureAddress address) {
    switch (address) {
        case TextureAddress::Wrap:
            return DevAddress::Wrap;
        case TextureAddress::Mirror:
            return DevAddress::Mirror;
        case TextureAddress::Clamp:
            return DevAddress::Clamp;
    }
    return DEV_FORCE_DWORD;
}

uint32_t MapBlendOp(BlendOp op) {
    switch (op) {
        case BlendOp::Add:
            return DevBlendOp::Add;
        case BlendOp::Subtract:
            return DevBlendOp::Subtract;
        case BlendOp::RevSubtract:
            return DevBlendOp::RevSubtract;
        case BlendOp::Min:
            return DevBlendOp::Min;
        case BlendOp::Max:
            return DevBlendOp::Max;
    }
    return static_cast<int32_t>(op) == 5 ? DEV_FORCE_DWORD : DevBlendOp::Add;
}

std::string ScreenshotFileName(const std::tm& localTime) {
    char name[64];
    std::snprintf(name, sizeof(name), "%04d%02d%02d_%02d%02d%02d.bmp", localTime.tm_year + 1900,
                  localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                  localTime.tm_sec);
    return name;
}

CRenderSysD3D::CRenderSysD3D() {
    g_pRenderSys = this;
    // Indices of the quads of one ring-sized piece, relative to its first vertex.
    const uint32_t quads = HW_SHARED_RING_ELEMENTS / 6;
    m_quadIndices.reserve(quads * 6);
    for (uint32_t q = 0; q < quads; ++q) {
        const auto base = static_cast<uint16_t>(q * 4);
        for (const uint16_t corner : {0, 1, 2, 2, 1, 3}) {
            m_quadIndices.push_back(static_cast<uint16_t>(base + corner));
        }
    }
}

CRenderSysD3D::~CRenderSysD3D() {
    if (m_device) {
        DropStandInBackbuffer();
        m_standInHolds = 0;
        DropStandInBackbuffer();
        ReleaseRecordTargets();
    }
    // The managers go before the device they hold.
    m_stateBlocks.reset();
    m_bufferMgr.reset();
    m_device.reset();
    m_context.reset();
    if (g_pRenderSys == this) {
        g_pRenderSys = nullptr;
    }
}

void CRenderSysD3D::Initialize() {
    CPlatformWindow* const window = g_pWindowWnd ? g_pWindowWnd->GetPlatformWindow() : nullptr;
    if (!window) {
        MRV_THROW("Error CreateDevice()\n%s", DevResultName(DevResult::InvalidCall));
    }
    std::string error;
    m_context = window->CreateGLContext(&error);
    if (std::string cacheProblem; m_context && !BackShaderCacheIndex(&cacheProblem)) {
        MRV_LOG_WARNING("the driver's shader cache may fail if the disk fills: %s",
                        cacheProblem.c_str());
    }
    std::unique_ptr<CRenderDevice> device;
    if (m_context) {
        device = CRenderDeviceGL::Create(
            *m_context, static_cast<uint32_t>(g_pWindowWnd->GetClientWidth()),
            static_cast<uint32_t>(g_pWindowWnd->GetClientHeight()), &error);
    }
    if (!device) {
        MRV_THROW("Error CreateDevice()\n%s", error.c_str());
    }
    InitializeWithDevice(std::move(device));
}

void CRenderSysD3D::InitializeWithDevice(std::unique_ptr<CRenderDevice> device) {
    m_device = std::move(device);
    DetectCapabilities();
    m_bufferMgr = std::make_unique<CHwBufferMgrD3D>(m_device.get());
    m_bufferMgr->Initialize();
    m_stateBlocks = std::make_unique<CRenderStateBatchMgrD3D>();
    m_stateBlocks->Initialize();
    RecordDefaultStates();
}

void CRenderSysD3D::DetectCapabilities() {
    const DeviceCaps& caps         = m_device->GetCaps();
    m_caps.maxTextureWidth         = caps.maxTextureWidth;
    m_caps.maxTextureHeight        = caps.maxTextureHeight;
    m_caps.maxSimultaneousTextures = caps.maxSimultaneousTextures;
    m_caps.maxActiveLights         = caps.maxActiveLights;
    m_caps.nonPow2Conditional      = caps.nonPow2Conditional;
    m_caps.stretchRectFromTextures = caps.stretchRectFromTextures;
    m_caps.hardwareTransformLight  = caps.hardwareTransformLight;
    m_caps.pureDevice              = caps.pureDevice;
    // The caps record in hex, for reports from players' machines.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&caps);
    std::string hex;
    for (size_t i = 0; i < sizeof(caps); ++i) {
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        hex += pair;
    }
    LogWrite(LogLevel::Information, __FILE__, __LINE__, "DumpCaps", "%s", hex.c_str());
}

void CRenderSysD3D::RecordDefaultStates() {
    CRenderStateBlockD3D* const block = m_stateBlocks->GetDefaultBlock();
    CRenderDevice&              d     = *m_device;
    if (block) {
        block->BeginBlock();
        d.SetRenderState(RenderState::AlphaBlendEnable, 0);
        d.SetRenderState(RenderState::DestBlend, DevBlend::Zero);
        d.SetRenderState(RenderState::SrcBlend, DevBlend::One);
        d.SetRenderState(RenderState::ZEnable, 1);
        d.SetRenderState(RenderState::ZWriteEnable, 1);
        d.SetRenderState(RenderState::DepthBias, 0);
        d.SetRenderState(RenderState::Lighting, 1);
        d.SetRenderState(RenderState::SpecularEnable, 0);
        d.SetRenderState(RenderState::NormalizeNormals, 0);
        d.SetRenderState(RenderState::AlphaTestEnable, 0);
        d.SetRenderState(RenderState::AlphaFunc, DevCmp::Always);
        d.SetRenderState(RenderState::AlphaRef, 0);
        d.SetRenderState(RenderState::CullMode, DevCull::CounterClockwise);
        d.SetTextureStageState(0, TextureStageState::ColorOp, DevTexOp::Modulate);
        d.SetTextureStageState(0, TextureStageState::ColorArg1, DevTexArg::Texture);
        d.SetTextureStageState(0, TextureStageState::ColorArg2, DevTexArg::Diffuse);
        d.SetTextureStageState(0, TextureStageState::AlphaOp, DevTexOp::Modulate);
        d.SetTextureStageState(0, TextureStageState::AlphaArg1, DevTexArg::Texture);
        d.SetTextureStageState(0, TextureStageState::AlphaArg2, DevTexArg::Diffuse);
        d.SetTextureStageState(1, TextureStageState::ColorOp, DevTexOp::Disable);
        d.SetTextureStageState(1, TextureStageState::AlphaOp, DevTexOp::Disable);
        d.SetSamplerState(0, SamplerState::AddressU, DevAddress::Wrap);
        d.SetSamplerState(0, SamplerState::AddressV, DevAddress::Wrap);
        d.SetSamplerState(0, SamplerState::AddressW, DevAddress::Wrap);
        block->EndBlock();
        block->Apply();
    }
    d.SetRenderState(RenderState::Ambient, 0xFFAAAAAFu);
    d.SetRenderState(RenderState::DiffuseMaterialSource, DevMaterialSource::Material);
    d.SetSamplerState(0, SamplerState::MinFilter, DevFilter::Linear);
    d.SetSamplerState(0, SamplerState::MagFilter, DevFilter::Linear);
    d.SetSamplerState(0, SamplerState::MipFilter, DevFilter::Point);
}

void CRenderSysD3D::Shutdown() {
    if (m_bufferMgr) {
        m_bufferMgr->Shutdown();
        m_bufferMgr.reset();
    }
    if (m_stateBlocks) {
        m_stateBlocks->Shutdown();
        m_stateBlocks.reset();
    }
    if (m_device) {
        m_standInHolds = 0;
        DropStandInBackbuffer();
        ReleaseRecordTargets();
    }
    m_device.reset();
    m_context.reset();
}

// --- frame ----------------------------------------------------------------------------------

DevResult CRenderSysD3D::SwapBuffers() {
    const DevResult result = m_device->Present();
    if (result == DevResult::DeviceLost) {
        m_lost = true;
    } else if (result != DevResult::Ok) {
        MRV_THROW("Error Present()\n%s", DevResultName(result));
    }
    return result;
}

bool CRenderSysD3D::BeginScene() {
    if (m_lost) {
        const DevResult level = m_device->TestCooperativeLevel();
        if (level == DevResult::DeviceLost) {
            return false;
        }
        if (level == DevResult::DeviceNotReset) {
            RestoreLostDevice();
            return false;
        }
        if (level != DevResult::Ok) {
            MRV_THROW("Error TestCooperativeLevel()\n%s", DevResultName(level));
        }
        m_lost = false;
    }
    m_device->Clear(DevClear::Target | DevClear::ZBuffer, 0x00000000, 1.0f, 0);
    const DevResult result = m_device->BeginScene();
    if (result != DevResult::Ok) {
        MRV_THROW("Error BeginScene()\n%s", DevResultName(result));
    }
    return true;
}

void CRenderSysD3D::EndScene() {
    const DevResult result = m_device->EndScene();
    if (result != DevResult::Ok) {
        MRV_THROW("Error EndScene()\n%s", DevResultName(result));
    }
}

void CRenderSysD3D::RestoreLostDevice() {
    m_bufferMgr->ReleaseBuffers();
    m_stateBlocks->ReleaseBlocks();
    if (m_textures) {
        m_textures->OnLostDevice();
    }
    if (m_standIn != 0) {
        m_device->ReleaseTexture(m_standIn);  // the hold count stays
        m_standIn = 0;
    }
    const DevResult result = m_device->Reset();
    if (result == DevResult::DeviceLost) {
        return;
    }
    if (result != DevResult::Ok) {
        if (!m_resetPending) {
            m_resetPending = true;
            return;
        }
        MRV_THROW("Reset()\n%s", DevResultName(result));
    }
    m_bufferMgr->RecreateBuffers();
    m_stateBlocks->RecordBlocks();
    if (m_textures) {
        m_textures->OnResetDevice();
    }
    if (m_standInHolds > 0) {
        m_standIn = CreateStandInBackbuffer(m_device->GetBackBufferWidth(),
                                            m_device->GetBackBufferHeight());
    }
}

// --- states ---------------------------------------------------------------------------------

void CRenderSysD3D::Begin2D() {
    m_device->SetTransform(TransformType::World, MatrixIdentity());
    m_device->SetTransform(TransformType::View, MatrixIdentity());
    m_device->SetTransform(TransformType::Projection,
                           MatrixOrthoOffCenterLH(0.0f, 800.0f, 600.0f, 0.0f, -150.0f, 150.0f));
    m_device->SetRenderState(RenderState::Lighting, 0);
}

void CRenderSysD3D::End2D() {
    m_device->SetRenderState(RenderState::Lighting, 1);
}

TextureId CRenderSysD3D::ResolveTexture(uint32_t handle) const {
    if (handle == 0) {
        return 0;
    }
    if (m_textures) {
        return m_textures->ResolveTexture(handle);
    }
    TextureDesc desc;
    return m_device->GetTextureDesc(handle, &desc) ? handle : 0;
}

void CRenderSysD3D::SetTexture(uint32_t stage, uint32_t textureHandle) {
    m_device->SetTexture(stage, ResolveTexture(textureHandle));
}

void CRenderSysD3D::SetWorldTransform(const Matrix& matrix) {
    m_device->SetTransform(TransformType::World, matrix);
}

void CRenderSysD3D::SetViewTransform(const Matrix& matrix) {
    m_device->SetTransform(TransformType::View, matrix);
}

void CRenderSysD3D::SetProjectionTransform(const Matrix* matrix) {
    if (matrix) {
        m_device->SetTransform(TransformType::Projection, *matrix);
    }
}

void CRenderSysD3D::SetViewport(const Viewport& viewport) {
    m_device->SetViewport(viewport);
}

void CRenderSysD3D::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    m_device->Clear(flags & (DevClear::Target | DevClear::ZBuffer | DevClear::Stencil), color, z,
                    stencil);
}

void CRenderSysD3D::SetStreamSource(uint32_t /*stream*/, const CHwVtxBufferD3D* buffer) {
    if (buffer) {
        m_device->SetStreamSource(buffer->GetDeviceBuffer(), 0, buffer->GetStride());
    } else {
        m_device->SetStreamSource(0, 0, 0);
    }
}

void CRenderSysD3D::SetIndices(const CHwIdxBufferD3D* buffer) {
    m_device->SetIndices(buffer ? buffer->GetDeviceBuffer() : 0);
}

void CRenderSysD3D::SetLighting(bool enable) {
    m_device->SetRenderState(RenderState::Lighting, enable ? 1 : 0);
}

void CRenderSysD3D::SetSamplerFilter(uint32_t sampler, SamplerStateKind kind,
                                     TextureFilter filter) {
    const uint32_t state = MapSamplerStateKind(kind);
    if (state == DEV_FORCE_DWORD) {
        return;
    }
    m_device->SetSamplerState(sampler, static_cast<SamplerState>(state), MapTextureFilter(filter));
}

void CRenderSysD3D::SetLight(uint32_t index, const RenderLightDesc* node) {
    if (m_caps.maxActiveLights != 0 && index >= m_caps.maxActiveLights) {
        return;
    }
    if (!node) {
        m_device->LightEnable(index, false);
        return;
    }
    Light light;
    light.diffuse  = node->diffuse;
    light.specular = node->specular;
    light.ambient  = {};
    if (node->kind == 1) {
        light.type      = LightType::Directional;
        light.direction = node->direction;
    } else {
        light.type         = node->kind == 2 ? LightType::Spot : LightType::Point;
        light.position     = node->position;
        light.range        = node->range;
        light.attenuation0 = node->attenuation0;
        light.attenuation1 = node->attenuation1;
        light.attenuation2 = node->attenuation2;
        if (node->kind == 2) {
            light.direction = node->direction;
            light.falloff   = node->falloff;
            light.theta     = node->theta;
            light.phi       = node->phi;
        }
    }
    m_device->SetLight(index, light);
    m_device->LightEnable(index, true);
}

void CRenderSysD3D::SetAmbient(uint8_t red, uint8_t green, uint8_t blue) {
    m_device->SetRenderState(RenderState::Ambient, 0xFF000000u | static_cast<uint32_t>(red) << 16 |
                                                       static_cast<uint32_t>(green) << 8 | blue);
}

void CRenderSysD3D::SetBlend(BlendFactor source, BlendFactor dest) {
    if (source == BlendFactor::One && dest == BlendFactor::Zero) {
        m_device->SetRenderState(RenderState::AlphaBlendEnable, 0);
        return;
    }
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    m_device->SetRenderState(RenderState::SrcBlend, MapBlendFactor(source));
    m_device->SetRenderState(RenderState::DestBlend, MapBlendFactor(dest));
}

void CRenderSysD3D::SetDepth(bool zTest, bool zWrite) {
    m_device->SetRenderState(RenderState::ZEnable, zTest ? 1 : 0);
    m_device->SetRenderState(RenderState::ZWriteEnable, zWrite ? 1 : 0);
}

void CRenderSysD3D::SetDepthBias(uint32_t value) {
    m_device->SetRenderState(RenderState::DepthBias, value);
}

void CRenderSysD3D::SetAlphaTest(CompareFunc func, int32_t reference) {
    if (func == CompareFunc::Always) {
        m_device->SetRenderState(RenderState::AlphaTestEnable, 0);
        return;
    }
    m_device->SetRenderState(RenderState::AlphaTestEnable, 1);
    m_device->SetRenderState(RenderState::AlphaRef, static_cast<uint32_t>(reference));
    m_device->SetRenderState(RenderState::AlphaFunc, MapCompareFunc(func));
}

void CRenderSysD3D::SetCullMode(CullMode mode) {
    m_device->SetRenderState(RenderState::CullMode, MapCullMode(mode));
}

void CRenderSysD3D::SetNormalizeNormals(bool enable) {
    m_device->SetRenderState(RenderState::NormalizeNormals, enable ? 1 : 0);
}

void CRenderSysD3D::SetTextureAddress(uint32_t sampler, TextureAddress address) {
    const uint32_t mode = MapTextureAddress(address);
    m_device->SetSamplerState(sampler, SamplerState::AddressU, mode);
    m_device->SetSamplerState(sampler, SamplerState::AddressV, mode);
    m_device->SetSamplerState(sampler, SamplerState::AddressW, mode);
}

void CRenderSysD3D::SetClipPlane(uint32_t index, const Plane& plane) {
    m_device->SetClipPlane(index, plane);
}

void CRenderSysD3D::SetClipPlaneEnable(uint32_t mask) {
    m_device->SetRenderState(RenderState::ClipPlaneEnable, mask);
}

SurfaceId CRenderSysD3D::GetRenderTarget(uint32_t index) const {
    return m_device->GetRenderTarget(index);
}

DevResult CRenderSysD3D::SetRenderTarget(uint32_t index, SurfaceId surface) {
    return m_device->SetRenderTarget(index, surface);
}

void CRenderSysD3D::SetBlendOp(BlendOp op) {
    m_device->SetRenderState(RenderState::BlendOp, MapBlendOp(op));
}

// --- screenshots ----------------------------------------------------------------------------

bool CRenderSysD3D::WriteScreenToFile(const std::string& fileName) {
    std::vector<uint8_t> bgra;
    uint32_t             width = 0, height = 0;
    const DevResult      result = m_device->ReadPixels(SURFACE_BACKBUFFER, &bgra, &width, &height);
    if (result != DevResult::Ok) {
        MRV_LOG_ERROR("Can't get front buffer\n%s!", DevResultName(result));
        return false;
    }
    const size_t slash = fileName.find_last_of("/\\");
    const size_t dot   = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        MRV_LOG_ERROR("Unable to determine image type for %s", fileName.c_str());
        return false;
    }
    std::string extension = fileName.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != "bmp" && extension != "jpg" && extension != "png") {
        MRV_LOG_ERROR("Unable to save image of this type");
        return false;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        rgb[i * 3 + 0] = bgra[i * 4 + 2];
        rgb[i * 3 + 1] = bgra[i * 4 + 1];
        rgb[i * 3 + 2] = bgra[i * 4 + 0];
    }
    std::string encoded;
    const auto  sink = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                    static_cast<size_t>(size));
    };
    const int w  = static_cast<int>(width);
    const int h  = static_cast<int>(height);
    int       ok = 0;
    if (extension == "bmp") {
        ok = stbi_write_bmp_to_func(sink, &encoded, w, h, 3, rgb.data());
    } else if (extension == "png") {
        ok = stbi_write_png_to_func(sink, &encoded, w, h, 3, rgb.data(), w * 3);
    } else {
        ok = stbi_write_jpg_to_func(sink, &encoded, w, h, 3, rgb.data(), 90);
    }
    std::string error = "encoding failed";
    if (!ok || !WriteFileAtomic(fileName, encoded, &error)) {
        MRV_LOG_ERROR("Can't write screen to file!\n%s", error.c_str());
        return false;
    }
    return true;
}

bool CRenderSysD3D::SaveScreenshot(const std::tm& localTime) {
    const std::filesystem::path folder = UserDirPath(UserDir::Data) / "screensave";
    std::error_code             ec;
    if (std::filesystem::exists(folder, ec)) {
        if (!std::filesystem::is_directory(folder, ec)) {
            MRV_LOG_ERROR("screensave is not a folder: %s", folder.string().c_str());
            return false;
        }
    } else if (!std::filesystem::create_directories(folder, ec)) {
        MRV_LOG_ERROR("cannot create %s: %s", folder.string().c_str(), ec.message().c_str());
        return false;
    }
    return WriteScreenToFile((folder / ScreenshotFileName(localTime)).string());
}

// --- substitute back buffer and frame copies ------------------------------------------------

TextureId CRenderSysD3D::CreateStandInBackbuffer(uint32_t width, uint32_t height) {
    if (width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight) {
        MRV_LOG_ERROR("%s", Gbk("驱动不支持创建大小超过显示分辨率的贴图").c_str());
        return 0;
    }
    if (!m_caps.nonPow2Conditional) {
        width  = PowerOfTwoBelow(width);
        height = PowerOfTwoBelow(height);
    }
    const TextureId texture =
        m_device->CreateTexture({width, height, 1, TexFormat::A8R8G8B8, DevUsage::RenderTarget});
    if (texture == 0) {
        MRV_LOG_ERROR("%s", Gbk("不能创建用于保存屏幕的贴图").c_str());
    }
    return texture;
}

void CRenderSysD3D::HoldStandInBackbuffer() {
    if (m_standIn != 0) {
        ++m_standInHolds;
        return;
    }
    if (s_stretchCopyWorks) {
        return;
    }
    m_standIn =
        CreateStandInBackbuffer(m_device->GetBackBufferWidth(), m_device->GetBackBufferHeight());
    if (m_standIn != 0 && m_caps.stretchRectFromTextures &&
        m_device->StretchRect(SURFACE_BACKBUFFER, nullptr, m_standIn, nullptr, true) ==
            DevResult::Ok) {
        s_stretchCopyWorks = true;
    }
    if (s_stretchCopyWorks && m_standIn != 0) {
        m_device->ReleaseTexture(m_standIn);
        m_standIn = 0;
    }
}

void CRenderSysD3D::DropStandInBackbuffer() {
    if (m_standInHolds > 0) {
        --m_standInHolds;
        return;
    }
    if (m_standIn != 0) {
        m_device->ReleaseTexture(m_standIn);
        m_standIn = 0;
    }
}

void CRenderSysD3D::BeginStandInTarget() {
    if (m_standIn == 0) {
        return;
    }
    m_device->SetRenderTarget(0, m_standIn);  // the viewport follows the target's size
    m_device->Clear(DevClear::Target, 0, 1.0f, 0);
}

void CRenderSysD3D::DrawScreenQuad(TextureId texture, uint32_t width, uint32_t height) {
    const float             w       = static_cast<float>(width) - 0.5f;
    const float             h       = static_cast<float>(height) - 0.5f;
    const VtxScreenColorTex quad[4] = {
        {-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 0, 0},
        {w, -0.5f, 0, 1, 0xFFFFFFFFu, 1, 0},
        {-0.5f, h, 0, 1, 0xFFFFFFFFu, 0, 1},
        {w, h, 0, 1, 0xFFFFFFFFu, 1, 1},
    };
    m_device->SetTexture(0, texture);
    m_device->SetFvf(VertexFormatTable.rows[VtxFmtScreenColorTex].fvf);
    m_device->DrawPrimitiveUp(PrimitiveType::TriangleStrip, 2, quad, sizeof(VtxScreenColorTex));
}

void CRenderSysD3D::PresentStandIn() {
    if (m_standIn == 0) {
        return;
    }
    m_device->SetRenderTarget(0, SURFACE_BACKBUFFER);
    m_device->SetRenderState(RenderState::ZWriteEnable, 0);
    DrawScreenQuad(m_standIn, m_device->GetBackBufferWidth(), m_device->GetBackBufferHeight());
    m_device->SetRenderState(RenderState::ZWriteEnable, 1);
}

void CRenderSysD3D::CopyFrmBufToTexture(uint32_t textureHandle) {
    const TextureId texture = ResolveTexture(textureHandle);
    if (texture == 0) {
        return;
    }
    if (m_standIn == 0) {
        if (m_device->StretchRect(SURFACE_BACKBUFFER, nullptr, texture, nullptr, true) !=
            DevResult::Ok) {
            MRV_LOG_ERROR("cannot copy the frame into texture %08x", texture);
        }
        return;
    }
    TextureDesc desc;
    m_device->GetTextureDesc(texture, &desc);
    const SurfaceId target = m_device->GetRenderTarget(0);
    const SurfaceId depth  = m_device->GetDepthStencilSurface();
    if (m_device->SetRenderTarget(0, texture) != DevResult::Ok) {
        MRV_LOG_ERROR("cannot draw into texture %08x", texture);
        return;
    }
    m_device->SetDepthStencilSurface(SURFACE_NONE);
    m_device->Clear(DevClear::Target, 0, 1.0f, 0);
    DrawScreenQuad(m_standIn, desc.width, desc.height);
    if (m_device->SetRenderTarget(0, target) != DevResult::Ok) {
        MRV_LOG_ERROR("%s", Gbk("不能将渲染目标恢复为屏幕缓冲").c_str());
    }
    m_device->SetDepthStencilSurface(depth);
    if (m_device->GetDepthStencilSurface() != depth) {
        MRV_LOG_ERROR("%s", Gbk("不能恢复Z缓冲").c_str());
    }
}

// --- video recording ------------------------------------------------------------------------

void CRenderSysD3D::SetRecordRenderTarget() {
    if (m_recordTarget == 0) {
        m_recordTarget = m_device->CreateTexture(
            {RECORD_WIDTH, RECORD_HEIGHT, 1, TexFormat::A8R8G8B8, DevUsage::RenderTarget});
        if (m_recordTarget == 0) {
            MRV_LOG_ERROR("%s", Gbk("不能创建用于保存屏幕的贴图").c_str());
            return;
        }
    }
    if (m_dynamicTexture == 0) {
        if (m_textures) {
            m_dynamicHandle = m_textures->CreateBlankTexture(
                "Dynamic", RECORD_WIDTH, RECORD_HEIGHT, TEXTURE_KIND_DYNAMIC, TexFormat::A8R8G8B8);
            m_dynamicTexture = m_textures->ResolveTexture(m_dynamicHandle);
        } else {
            m_dynamicTexture = m_device->CreateTexture(
                {RECORD_WIDTH, RECORD_HEIGHT, 1, TexFormat::A8R8G8B8, DevUsage::Dynamic});
        }
    }
    m_device->SetRenderTarget(0, m_recordTarget);
}

void CRenderSysD3D::EndRecordFrame() {
    EndScene();
    // Without the targets (their creation failed and was logged) there is no frame to copy.
    if (m_recordTarget != 0 && m_dynamicTexture != 0 &&
        m_device->GetRenderTargetData(m_recordTarget, m_dynamicTexture) == DevResult::Ok) {
        m_recordFrameReady = true;
    }
    m_device->SetRenderTarget(0, SURFACE_BACKBUFFER);
    const DevResult result = m_device->BeginScene();
    if (result != DevResult::Ok) {
        MRV_THROW("Error BeginScene()\n%s", DevResultName(result));
    }
}

std::vector<uint8_t> CRenderSysD3D::ReadRecordFrame() {
    std::vector<uint8_t> frame;
    if (!m_recordFrameReady || m_dynamicTexture == 0) {
        return frame;
    }
    const LockedRect locked = m_device->LockTexture(m_dynamicTexture, 0, DevLock::ReadOnly);
    if (!locked.bits) {
        return frame;
    }
    constexpr uint32_t rowBytes = RECORD_WIDTH * 4;
    frame.resize(static_cast<size_t>(rowBytes) * RECORD_HEIGHT);
    const auto* source = static_cast<const uint8_t*>(locked.bits);
    for (uint32_t row = 0; row < RECORD_HEIGHT; ++row) {
        std::memcpy(&frame[static_cast<size_t>(RECORD_HEIGHT - 1 - row) * rowBytes],
                    source + static_cast<size_t>(row) * locked.pitch, rowBytes);
    }
    m_device->UnlockTexture(m_dynamicTexture, 0);
    return frame;
}

void CRenderSysD3D::ReleaseRecordTargets() {
    if (m_recordTarget != 0) {
        m_device->ReleaseTexture(m_recordTarget);
        m_recordTarget = 0;
    }
    if (m_dynamicTexture != 0 && !m_textures) {
        m_device->ReleaseTexture(m_dynamicTexture);
    }
    m_dynamicTexture   = 0;
    m_dynamicHandle    = 0;
    m_recordFrameReady = false;
}

// --- immediate drawing ----------------------------------------------------------------------

uint32_t CRenderSysD3D::DrawQuads(uint32_t formatRow, const void* vertices, uint32_t quadCount) {
    CHwVtxBufferD3D* const vertexRing = m_bufferMgr->GetSharedVertexBuffer(formatRow);
    CHwIdxBufferD3D* const indexRing  = m_bufferMgr->GetSharedIndexBuffer();
    if (!vertexRing || !indexRing || !vertices) {
        return 0;
    }
    const uint32_t stride  = VertexFormatTable.rows[formatRow].stride;
    const uint32_t perDraw = std::min(vertexRing->GetCount() / 4, indexRing->GetCount() / 6);
    const auto*    source  = static_cast<const uint8_t*>(vertices);
    m_device->SetFvf(VertexFormatTable.rows[formatRow].fvf);
    uint32_t drawn = 0;
    while (drawn < quadCount) {
        const uint32_t count       = std::min(quadCount - drawn, perDraw);
        uint32_t       firstVertex = 0;
        void* const    vertexData  = vertexRing->LockElements(&firstVertex, count * 4);
        if (!vertexData) {
            break;
        }
        std::memcpy(vertexData, source + static_cast<size_t>(drawn) * 4 * stride,
                    static_cast<size_t>(count) * 4 * stride);
        vertexRing->Unlock();
        uint32_t    firstIndex = 0;
        void* const indexData  = indexRing->LockElements(&firstIndex, count * 6);
        if (!indexData) {
            break;
        }
        std::memcpy(indexData, m_quadIndices.data(), static_cast<size_t>(count) * 6 * 2);
        indexRing->Unlock();
        SetStreamSource(0, vertexRing);
        SetIndices(indexRing);
        m_device->DrawIndexedPrimitive(PrimitiveType::TriangleList,
                                       static_cast<int32_t>(firstVertex), 0, count * 4, firstIndex,
                                       count * 2);
        drawn += count;
    }
    return drawn;
}

uint32_t CRenderSysD3D::DrawTriangleList(uint32_t formatRow, const void* vertices,
                                         uint32_t triangleCount) {
    CHwVtxBufferD3D* const vertexRing = m_bufferMgr->GetSharedVertexBuffer(formatRow);
    if (!vertexRing || !vertices) {
        return 0;
    }
    const uint32_t stride  = VertexFormatTable.rows[formatRow].stride;
    const uint32_t perDraw = vertexRing->GetCount() / 3;
    const auto*    source  = static_cast<const uint8_t*>(vertices);
    m_device->SetFvf(VertexFormatTable.rows[formatRow].fvf);
    uint32_t drawn = 0;
    while (drawn < triangleCount) {
        const uint32_t count       = std::min(triangleCount - drawn, perDraw);
        uint32_t       firstVertex = 0;
        void* const    data        = vertexRing->LockElements(&firstVertex, count * 3);
        if (!data) {
            break;
        }
        std::memcpy(data, source + static_cast<size_t>(drawn) * 3 * stride,
                    static_cast<size_t>(count) * 3 * stride);
        vertexRing->Unlock();
        SetStreamSource(0, vertexRing);
        m_device->DrawPrimitive(PrimitiveType::TriangleList, firstVertex, count);
        drawn += count;
    }
    return drawn;
}
