// The device's states and state blocks: transforms, viewport, render, stage and sampler states,
// textures, lights, material, clip planes, streams and the blend palette. While a state block
// records, a setter only writes into the block and notes the state's key; applying the block
// later calls the setters again for exactly those keys.

#include <algorithm>
#include <cstring>

#include "platform/RenderDevice.h"
#include "platform/RenderDevice_local.h"

namespace {

// State keys of a state block: kind in the high byte, index below.
enum StateKind : uint32_t {
    // Kinds start at 1, so a key whose high byte is 0 matches no case in ApplyStateBlock. The
    // numbers also fix the replay order: keys are sorted, so a block's transforms go first and its
    // viewport last.
    KeyTransform = 1,
    KeyRender,
    KeyStage,
    KeySampler,
    KeyTexture,
    KeyLight,
    KeyLightEnable,
    KeyMaterial,
    KeyClipPlane,
    KeyFvf,
    KeyStream,
    KeyIndices,
    KeyViewport,
};
// The index must fit in 24 bits or it would spill into the kind. Stage and sampler keys pack two
// numbers into it: sampler 1, state 5 gives 4 << 24 | 0x105 = 0x04000105.
constexpr uint32_t MakeKey(uint32_t kind, uint32_t index = 0) {
    return kind << 24 | index;
}

}  // namespace

// --- state ----------------------------------------------------------------------------------

void CRenderDevice::ChangeState() {
    // Callers run this before they write m_state, so the flush still sees the old values. Writing
    // first would draw the queued quads with a state set after them.
    FlushQuads();
    ++m_stateVersion;
    ++PassCounts().stateChanges;
}

// Needs a recording under way, as m_recording is not checked here. The binary search keeps the
// keys sorted and unique: setting one state twice while recording overwrites its value in the
// block and leaves a single key.
void CRenderDevice::NoteState(uint32_t key) {
    std::vector<uint32_t>& keys = m_recording->keys;
    const auto             it   = std::lower_bound(keys.begin(), keys.end(), key);
    if (it == keys.end() || *it != key) {
        keys.insert(it, key);
    }
}

// The pattern the other setters follow: reject a bad index, divert to the block while recording,
// pass the call to Record, drop a repeated value, then ChangeState and store. The range check
// comes first because the index addresses the block's arrays as well as the device's.
void CRenderDevice::SetTransform(TransformType type, const Matrix& matrix) {
    const auto index = static_cast<uint32_t>(type);
    if (index >= static_cast<uint32_t>(TransformType::Count)) {
        return;
    }
    // m_state stays untouched on this path, so GetTransform keeps returning the device's current
    // matrix, not the one just recorded.
    if (m_recording) {
        m_recording->values.transforms[index] = matrix;
        NoteState(MakeKey(KeyTransform, index));
        return;
    }
    // Comes before the comparison, so a call that changes nothing is still passed to Record.
    Record(DevCall::SetTransform, index);
    // The same matrix again (a sprite's identity world) changes nothing a draw reads.
    if (std::memcmp(&m_state.transforms[index], &matrix, sizeof(Matrix)) == 0) {
        return;
    }
    ChangeState();
    m_state.transforms[index] = matrix;
}

const Matrix& CRenderDevice::GetTransform(TransformType type) const {
    // A reference has to be returned even for a bad type, so an index past the end is clamped to
    // the last transform.
    const auto index =
        std::min(static_cast<uint32_t>(type), static_cast<uint32_t>(TransformType::Count) - 1);
    return m_state.transforms[index];
}

void CRenderDevice::SetViewport(const Viewport& viewport) {
    if (m_recording) {
        m_recording->values.viewport = viewport;
        NoteState(MakeKey(KeyViewport));
        return;
    }
    Record(DevCall::SetViewport, viewport.width, viewport.height);
    // Compared field by field, and the floats by value: a NaN depth equals nothing, so such a
    // viewport counts as a change on each call.
    const Viewport& was = m_state.viewport;
    if (was.x == viewport.x && was.y == viewport.y && was.width == viewport.width &&
        was.height == viewport.height && was.minZ == viewport.minZ && was.maxZ == viewport.maxZ) {
        return;
    }
    ChangeState();
    m_state.viewport = viewport;
}

void CRenderDevice::SetRenderState(RenderState state, uint32_t value) {
    const auto index = static_cast<uint32_t>(state);
    if (index >= static_cast<uint32_t>(RenderState::Count)) {
        return;
    }
    if (m_recording) {
        m_recording->values.renderStates[index] = value;
        NoteState(MakeKey(KeyRender, index));
        return;
    }
    Record(DevCall::SetRenderState, index, value);
    if (m_state.renderStates[index] == value) {
        return;
    }
    ChangeState();
    m_state.renderStates[index] = value;
}

// An unknown state reads as 0, which a caller cannot tell from a stored 0.
uint32_t CRenderDevice::GetRenderState(RenderState state) const {
    const auto index = static_cast<uint32_t>(state);
    return index < static_cast<uint32_t>(RenderState::Count) ? m_state.renderStates[index] : 0;
}

void CRenderDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
    const auto index = static_cast<uint32_t>(state);
    if (stage >= DEV_MAX_STAGES || index >= static_cast<uint32_t>(TextureStageState::Count)) {
        return;
    }
    if (m_recording) {
        m_recording->values.stageStates[stage][index] = value;
        // Stage in bits 8 and up, state in the low byte: stage 1, state 4 becomes 0x104.
        // ApplyStateBlock splits it again with >> 8 and & 0xFF, so a state index must stay below
        // 256.
        NoteState(MakeKey(KeyStage, stage << 8 | index));
        return;
    }
    Record(DevCall::SetTextureStageState, stage, index, value);
    if (m_state.stageStates[stage][index] == value) {
        return;
    }
    ChangeState();
    m_state.stageStates[stage][index] = value;
}

uint32_t CRenderDevice::GetTextureStageState(uint32_t stage, TextureStageState state) const {
    const auto index = static_cast<uint32_t>(state);
    if (stage >= DEV_MAX_STAGES || index >= static_cast<uint32_t>(TextureStageState::Count)) {
        return 0;
    }
    return m_state.stageStates[stage][index];
}

void CRenderDevice::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) {
    const auto index = static_cast<uint32_t>(state);
    // Samplers share the limit of the texture stages, which is also the size the index is checked
    // against when reading back.
    if (sampler >= DEV_MAX_STAGES || index >= static_cast<uint32_t>(SamplerState::Count)) {
        return;
    }
    if (m_recording) {
        m_recording->values.samplerStates[sampler][index] = value;
        NoteState(MakeKey(KeySampler, sampler << 8 | index));
        return;
    }
    Record(DevCall::SetSamplerState, sampler, index, value);
    if (m_state.samplerStates[sampler][index] == value) {
        return;
    }
    ChangeState();
    m_state.samplerStates[sampler][index] = value;
}

uint32_t CRenderDevice::GetSamplerState(uint32_t sampler, SamplerState state) const {
    const auto index = static_cast<uint32_t>(state);
    if (sampler >= DEV_MAX_STAGES || index >= static_cast<uint32_t>(SamplerState::Count)) {
        return 0;
    }
    return m_state.samplerStates[sampler][index];
}

// Unlike the other setters, this neither flushes nor raises m_stateVersion. Only the count of
// texture changes depends on whether the id differs from the one already set.
void CRenderDevice::SetTexture(uint32_t stage, TextureId texture) {
    if (stage >= DEV_MAX_STAGES) {
        return;
    }
    if (m_recording) {
        m_recording->values.textures[stage] = texture;
        NoteState(MakeKey(KeyTexture, stage));
        return;
    }
    Record(DevCall::SetTexture, stage, texture);
    if (m_state.textures[stage] != texture) {
        ++PassCounts().textureChanges;
    }
    // Each draw binds its textures itself: a texture alone leaves the uploaded state as it is.
    m_state.textures[stage] = texture;
}

TextureId CRenderDevice::GetTexture(uint32_t stage) const {
    return stage < DEV_MAX_STAGES ? m_state.textures[stage] : 0;
}

// There is no comparison with the stored light, so outside a recording each call with a valid
// index flushes and raises the state version, even for identical values.
void CRenderDevice::SetLight(uint32_t index, const Light& light) {
    if (index >= DEV_MAX_LIGHTS) {
        return;
    }
    if (m_recording) {
        m_recording->values.lights[index] = light;
        NoteState(MakeKey(KeyLight, index));
        return;
    }
    Record(DevCall::SetLight, index, static_cast<uint32_t>(light.type));
    ChangeState();
    m_state.lights[index] = light;
}

// Has a key of its own, apart from the light's values, so a block can switch a light on or off
// without also replaying its colours and position.
void CRenderDevice::LightEnable(uint32_t index, bool enable) {
    if (index >= DEV_MAX_LIGHTS) {
        return;
    }
    if (m_recording) {
        m_recording->values.lightEnabled[index] = enable;
        NoteState(MakeKey(KeyLightEnable, index));
        return;
    }
    Record(DevCall::LightEnable, index, enable ? 1 : 0);
    if (m_state.lightEnabled[index] == enable) {
        return;
    }
    ChangeState();
    m_state.lightEnabled[index] = enable;
}

// Like SetLight, stores without comparing: setting the same material again still costs a flush and
// a new state version.
void CRenderDevice::SetMaterial(const Material& material) {
    if (m_recording) {
        m_recording->values.material = material;
        NoteState(MakeKey(KeyMaterial));
        return;
    }
    Record(DevCall::SetMaterial);
    ChangeState();
    m_state.material = material;
}

void CRenderDevice::SetClipPlane(uint32_t index, const Plane& plane) {
    if (index >= DEV_MAX_CLIP_PLANES) {
        return;
    }
    if (m_recording) {
        m_recording->values.clipPlanes[index] = plane;
        NoteState(MakeKey(KeyClipPlane, index));
        return;
    }
    Record(DevCall::SetClipPlane, index);
    ChangeState();
    m_state.clipPlanes[index] = plane;
}

void CRenderDevice::SetFvf(uint32_t fvf) {
    if (m_recording) {
        m_recording->values.fvf = fvf;
        NoteState(MakeKey(KeyFvf));
        return;
    }
    Record(DevCall::SetFvf, fvf);
    if (m_state.fvf == fvf) {
        return;
    }
    ChangeState();
    m_state.fvf = fvf;
}

// Buffer, offset and stride share one key and are replayed together, so a block cannot hold a new
// offset while leaving the buffer to the device.
void CRenderDevice::SetStreamSource(BufferId buffer, uint32_t offset, uint32_t stride) {
    if (m_recording) {
        m_recording->values.streamSource = buffer;
        m_recording->values.streamOffset = offset;
        m_recording->values.streamStride = stride;
        NoteState(MakeKey(KeyStream));
        return;
    }
    Record(DevCall::SetStreamSource, buffer, offset, stride);
    if (m_state.streamSource == buffer && m_state.streamOffset == offset &&
        m_state.streamStride == stride) {
        return;
    }
    // A draw resolves its buffer, but reads the offset and stride when it is made.
    FlushQuads();
    m_state.streamSource = buffer;
    m_state.streamOffset = offset;
    m_state.streamStride = stride;
    // Counted by hand because ChangeState is not used here: the stream changes without raising
    // m_stateVersion.
    ++PassCounts().stateChanges;
}

void CRenderDevice::SetIndices(BufferId buffer) {
    if (m_recording) {
        m_recording->values.indices = buffer;
        NoteState(MakeKey(KeyIndices));
        return;
    }
    Record(DevCall::SetIndices, buffer);
    if (m_state.indices == buffer) {
        return;
    }
    // Stored without a flush and without a new state version; only the statistics note the change.
    m_state.indices = buffer;
    ++PassCounts().stateChanges;
}

// Matrix 0 is the ordinary world transform and lives in m_state. The others are kept in
// m_worldMatrices, limited both by what the device reports and by the size of that array.
void CRenderDevice::SetWorldMatrix(uint32_t index, const Matrix& matrix) {
    if (index == 0) {
        SetTransform(TransformType::World, matrix);
        return;
    }
    if (index >= m_caps.maxVertexBlendMatrices || index >= m_worldMatrices.size()) {
        return;
    }
    // World matrices are numbered from 256, as in Direct3D, so matrix 3 is recorded as 259 and
    // cannot be confused with a small TransformType index.
    Record(DevCall::SetTransform, 256 + index);
    // A slot at or beyond the count is stored without being compared, so its first matrix always
    // takes effect, even if the slot happens to hold the same bytes.
    if (index < m_worldMatrixCount &&
        std::memcmp(&m_worldMatrices[index], &matrix, sizeof(Matrix)) == 0) {
        return;
    }
    ChangeState();
    m_worldMatrices[index] = matrix;
    // The count is one past the highest index set: setting matrix 3 makes it at least 4, and
    // setting matrix 1 afterwards does not lower it.
    m_worldMatrixCount     = std::max(m_worldMatrixCount, index + 1);
}

// Index 0 and indices past the array both fall back to the World transform, so the returned
// reference is always valid.
const Matrix& CRenderDevice::GetWorldMatrix(uint32_t index) const {
    if (index == 0 || index >= m_worldMatrices.size()) {
        return m_state.transforms[static_cast<size_t>(TransformType::World)];
    }
    return m_worldMatrices[index];
}

// --- state blocks ---------------------------------------------------------------------------

DevResult CRenderDevice::BeginStateBlock() {
    Record(DevCall::BeginStateBlock);
    // Recordings do not nest: a second begin fails and the one under way goes on.
    if (m_recording) {
        return DevResult::InvalidCall;
    }
    m_stateBlocks.push_back(std::make_unique<StateBlock>());
    // A plain pointer is enough, since the vector owns the block through a unique_ptr and the
    // block does not move when the vector grows.
    m_recording         = m_stateBlocks.back().get();
    // Starts from the whole current state, so the block's values are all defined. Only those with
    // a key are ever replayed.
    m_recording->values = m_state;
    return DevResult::Ok;
}

StateBlockId CRenderDevice::EndStateBlock() {
    Record(DevCall::EndStateBlock);
    if (!m_recording) {
        return 0;
    }
    m_recording = nullptr;
    // The recorded block is the last in the vector, so the size is its position plus one: the
    // third block gets id 3. That leaves 0 free to mean failure.
    return static_cast<StateBlockId>(m_stateBlocks.size());
}

DevResult CRenderDevice::ApplyStateBlock(StateBlockId block) {
    Record(DevCall::ApplyStateBlock, block);
    // Refused while recording, because the setters called below would write into the open block
    // instead of the device.
    if (block == 0 || block > m_stateBlocks.size() || !m_stateBlocks[block - 1] || m_recording) {
        return DevResult::InvalidCall;
    }
    const StateBlock&  b = *m_stateBlocks[block - 1];
    const DeviceState& v = b.values;
    // Replay follows key order, not the order in which the states were recorded. Setters that
    // compare skip values already in place, so applying a block twice mostly costs only its
    // lights, material and clip planes.
    for (const uint32_t key : b.keys) {
        // Undoes MakeKey. For 0x03000104 the kind is 3 (KeyStage) and the index 0x104, which
        // splits into stage 1 and state 4.
        const uint32_t index = key & 0xFFFFFF;
        switch (key >> 24) {
            case KeyTransform:
                SetTransform(static_cast<TransformType>(index), v.transforms[index]);
                break;
            case KeyRender:
                SetRenderState(static_cast<RenderState>(index), v.renderStates[index]);
                break;
            case KeyStage:
                SetTextureStageState(index >> 8, static_cast<TextureStageState>(index & 0xFF),
                                     v.stageStates[index >> 8][index & 0xFF]);
                break;
            case KeySampler:
                SetSamplerState(index >> 8, static_cast<SamplerState>(index & 0xFF),
                                v.samplerStates[index >> 8][index & 0xFF]);
                break;
            case KeyTexture:
                SetTexture(index, v.textures[index]);
                break;
            case KeyLight:
                SetLight(index, v.lights[index]);
                break;
            case KeyLightEnable:
                LightEnable(index, v.lightEnabled[index]);
                break;
            case KeyMaterial:
                SetMaterial(v.material);
                break;
            case KeyClipPlane:
                SetClipPlane(index, v.clipPlanes[index]);
                break;
            case KeyFvf:
                SetFvf(v.fvf);
                break;
            case KeyStream:
                SetStreamSource(v.streamSource, v.streamOffset, v.streamStride);
                break;
            case KeyIndices:
                SetIndices(v.indices);
                break;
            case KeyViewport:
                SetViewport(v.viewport);
                break;
            default:
                break;
        }
    }
    return DevResult::Ok;
}

// Refreshes the values from the device while the list of keys stays as recorded, so the block goes
// on covering the same states.
DevResult CRenderDevice::CaptureStateBlock(StateBlockId block) {
    Record(DevCall::CaptureStateBlock, block);
    if (block == 0 || block > m_stateBlocks.size() || !m_stateBlocks[block - 1] || m_recording) {
        return DevResult::InvalidCall;
    }
    // Apply reads only the recorded states, so taking the whole record is the same as taking
    // those alone.
    m_stateBlocks[block - 1]->values = m_state;
    return DevResult::Ok;
}

// An id is a position, so a released block leaves an empty slot and the ids after it stay valid.
// Releasing an id twice does no harm, as the slot is already empty.
void CRenderDevice::ReleaseStateBlock(StateBlockId block) {
    if (block == 0 || block > m_stateBlocks.size()) {
        return;
    }
    m_stateBlocks[block - 1].reset();
    // Only empty slots at the end are dropped, and their ids get reused. With blocks 1 to 3,
    // releasing 2 leaves a gap; releasing 3 then removes both, and the next block gets id 2.
    // During a recording the size must hold still, as EndStateBlock takes the id from it.
    while (!m_stateBlocks.empty() && !m_stateBlocks.back() && m_recording == nullptr) {
        m_stateBlocks.pop_back();
    }
}
