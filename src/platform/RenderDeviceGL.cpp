/*
 * Renders a Direct3D-style fixed-function device state through OpenGL 3.3 core, with shader
 * programs generated for each state combination in use. Create sets up the GL objects; from then
 * on DoDraw is the centre: it picks a program, brings GL state and uniforms up to date, lays out
 * the vertices from the FVF and issues the draw. Repeated work is skipped by comparing
 * m_stateVersion with the version last applied, so code that changes GL masks outside
 * ApplyFixedState has to reset m_fixedVersion. Images are kept with their top row first, and
 * DoPresent flips them into the window.
 */
#include "platform/RenderDeviceGL.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/LogMgr.h"
#include "platform/RenderShadersGL.h"

namespace {

// What one texture format needs for upload and sampling: format and type describe the source
// bytes, internalFormat how GL stores them, and swizzle which stored channel a shader reads as
// red, green, blue and alpha.
struct GlFormat {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    GLint  swizzle[4];
};

// Picks layouts that let GL read the texel bytes as they lie in memory. A 32-bit A8R8G8B8 value is
// stored little-endian as B, G, R, A, which GL_BGRA with GL_UNSIGNED_BYTE describes. A value
// without a case reaches the last return and is handled like A8R8G8B8.
GlFormat GlFormatOf(TexFormat format) {
    switch (format) {
        case TexFormat::A8R8G8B8:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
        case TexFormat::X8R8G8B8:
            // The X byte holds no meaningful alpha, so the swizzle puts one in its place and the
            // texture reads as opaque.
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
        case TexFormat::R5G6B5:
            return {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
        case TexFormat::A1R5G5B5:
            // The _REV type places the first GL_BGRA component, blue, in the lowest bits and alpha
            // in the top bit. The texel 0xFC00 is thus alpha 1, red 31, green 0 and blue 0.
            return {GL_RGB5_A1,
                    GL_BGRA,
                    GL_UNSIGNED_SHORT_1_5_5_5_REV,
                    {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
        case TexFormat::A4R4G4B4:
            // Same ordering with four bits a channel: 0x8F00 is alpha 8, red 15, green 0 and blue
            // 0.
            return {GL_RGBA4,
                    GL_BGRA,
                    GL_UNSIGNED_SHORT_4_4_4_4_REV,
                    {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
        case TexFormat::A8:
            // Core profiles have no alpha-only format, so the value is stored as red, routed to
            // alpha, and the colour reads as zero.
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
        case TexFormat::L8:
            // Luminance is likewise kept in one red channel, repeated over the three colours with
            // alpha fixed at one.
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}};
        case TexFormat::Dxt1:
            // format and type stay 0 for the compressed formats because glCompressedTexImage2D
            // takes only the internal format.
            return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
        case TexFormat::Dxt3:
            return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
        case TexFormat::Dxt5:
            return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
    }
    return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
}

// Serves both the source and the destination factor. A value without a case becomes GL_ONE, so
// glBlendFunc is never handed an enum it would reject.
GLenum GlBlend(uint32_t value) {
    switch (value) {
        case DevBlend::Zero:
            return GL_ZERO;
        case DevBlend::One:
            return GL_ONE;
        case DevBlend::SrcColor:
            return GL_SRC_COLOR;
        case DevBlend::InvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case DevBlend::SrcAlpha:
            return GL_SRC_ALPHA;
        case DevBlend::InvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case DevBlend::DestAlpha:
            return GL_DST_ALPHA;
        case DevBlend::InvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case DevBlend::DestColor:
            return GL_DST_COLOR;
        case DevBlend::InvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        case DevBlend::SrcAlphaSat:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return GL_ONE;
    }
}

// Addition has no case of its own: it and unlisted values share the default.
GLenum GlBlendOp(uint32_t value) {
    switch (value) {
        case DevBlendOp::Subtract:
            return GL_FUNC_SUBTRACT;
        case DevBlendOp::RevSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case DevBlendOp::Min:
            return GL_MIN;
        case DevBlendOp::Max:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

// Used for the depth test only; the alpha test is compiled into the fragment shader through the
// program key. Unlisted values let every fragment pass.
GLenum GlCompare(uint32_t value) {
    switch (value) {
        case DevCmp::Never:
            return GL_NEVER;
        case DevCmp::Less:
            return GL_LESS;
        case DevCmp::Equal:
            return GL_EQUAL;
        case DevCmp::LessEqual:
            return GL_LEQUAL;
        case DevCmp::Greater:
            return GL_GREATER;
        case DevCmp::NotEqual:
            return GL_NOTEQUAL;
        case DevCmp::GreaterEqual:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

// Returns GLint rather than GLenum because glSamplerParameteri takes a signed value. Plain
// wrapping and unlisted modes both give GL_REPEAT.
GLint GlAddress(uint32_t value) {
    switch (value) {
        case DevAddress::Mirror:
            return GL_MIRRORED_REPEAT;
        case DevAddress::Clamp:
            return GL_CLAMP_TO_EDGE;
        case DevAddress::Border:
            return GL_CLAMP_TO_BORDER;
        default:
            return GL_REPEAT;
    }
}

// Types without a case are drawn as separate triangles. Merged quads do not depend on this result,
// as DoDraw issues them as GL_TRIANGLES.
GLenum GlPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::PointList:
            return GL_POINTS;
        case PrimitiveType::LineList:
            return GL_LINES;
        case PrimitiveType::LineStrip:
            return GL_LINE_STRIP;
        case PrimitiveType::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan:
            return GL_TRIANGLE_FAN;
        default:
            return GL_TRIANGLES;
    }
}

// Returns a shader name the caller must delete, or 0 after putting the compiler's log in *error.
// On success *error is left untouched, so it is meaningful only when the result is 0.
GLuint CompileShader(GLenum kind, const std::string& source, std::string* error) {
    const GLuint shader = glCreateShader(kind);
    const char*  text   = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zero-filled, and one byte is held back from the size passed to GL, so the text is
        // terminated even if the driver writes nothing or the log is cut.
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        *error = log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// A linked program with its uniform locations. Uniform values belong to the program object in GL,
// so each program remembers its own uploaded version, while the blend, depth and sampler state
// shared by all programs is tracked by m_fixedVersion.
struct CRenderDeviceGL::Program {
    GLuint   id      = 0;
    uint64_t version = 0;  // device state last uploaded
    GLint    world, viewProj, viewport, depthRange, texMat, texTransform, texCoordIndex;
    GLint    clipPlane, clipMask, lightCount, lightDiffuse, lightSpecular, lightAmbient;
    GLint    lightPos, lightDir, lightAtt, lightCone, matDiffuse, matAmbient, matSpecular;
    GLint    matEmissive, matPower, globalAmbient, eyePos, normalize, specularEnable;
    GLint    diffuseSource, ambientSource, hasDiffuse;
    GLint    tfactor, alphaRef;
    // A location of -1 means the linked program has no such uniform. ApplyState tests palette to
    // find out whether the palette has to be built at all.
    GLint    palette = -1, blendCount = -1, blendIndexed = -1;
};

// Hashes the raw bytes of the key, which works only if the struct has no padding: padding bytes
// may differ between equal keys. The assertion checks this by comparing the size with the sum of
// the byte fields, 1 + 12 + 4 for two stages. A new field has to be added to the sum.
size_t CRenderDeviceGL::ProgramKeyHash::operator()(const ProgramKey& key) const {
    static_assert(sizeof(ProgramKey) == 1 + 6 * DEV_MAX_STAGES + DEV_MAX_STAGES + 2);
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(&key), sizeof(key)));
}

// Runs Initialize separately from the constructor so that a failure can be reported. On failure
// the result is null, *error holds the reason, and the destructor of the abandoned device releases
// what had been made. The context is kept by reference and must outlive the device.
std::unique_ptr<CRenderDeviceGL> CRenderDeviceGL::Create(IGLContext&  context,
                                                         uint32_t     backBufferWidth,
                                                         uint32_t     backBufferHeight,
                                                         std::string* error) {
    std::unique_ptr<CRenderDeviceGL> device(
        new CRenderDeviceGL(context, backBufferWidth, backBufferHeight));
    if (!device->Initialize(error)) {
        return nullptr;
    }
    return device;
}

CRenderDeviceGL::CRenderDeviceGL(IGLContext& context, uint32_t backBufferWidth,
                                 uint32_t backBufferHeight)
    : CRenderDevice(backBufferWidth, backBufferHeight), m_context(context) {
    // Tells the base class that merged quads are welcome: Initialize builds the shared index
    // buffer for them and DoDraw has a branch for draw.quads.
    m_mergeQuads = true;
}

CRenderDeviceGL::~CRenderDeviceGL() {
    // GL names can be deleted only with their context current. If that fails, every delete below
    // is skipped.
    if (!m_context.MakeCurrent()) {
        return;
    }
    UploadPending();  // deletes names of objects released meanwhile
    // Ends a samples query that may still be open before the query objects are deleted.
    DoStatsOff();
    for (StatsFrame& frame : m_statsFrames) {
        if (frame.start != 0) {
            glDeleteQueries(1, &frame.start);
        }
        for (StatsSegment& segment : frame.segments) {
            glDeleteQueries(1, &segment.samples);
            glDeleteQueries(1, &segment.stamp);
        }
    }
    for (const auto& [key, program] : m_programs) {
        // Programs that failed to build stay in the map as null entries.
        if (program) {
            glDeleteProgram(program->id);
        }
    }
    glDeleteSamplers(DEV_MAX_STAGES, m_samplers);
    glDeleteBuffers(1, &m_userVbo);
    glDeleteBuffers(1, &m_quadIndices);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteFramebuffers(2, m_scratchFbo);
    glDeleteFramebuffers(1, &m_targetFbo);
    glDeleteFramebuffers(1, &m_backFbo);
    glDeleteRenderbuffers(1, &m_backColor);
    glDeleteRenderbuffers(1, &m_depth);
}

// Creates everything that lasts as long as the device and sets the GL state that no later code
// here changes. It needs the context to be current. False means *error is set and the device must
// not be used.
bool CRenderDeviceGL::Initialize(std::string* error) {
    // epoxy reports the version as major times ten plus minor, so 33 is OpenGL 3.3. OpenGL ES is
    // turned down even if its number is high enough.
    if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) {
        *error = "OpenGL 3.3 is not available";
        return false;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    m_caps.maxTextureWidth = m_caps.maxTextureHeight = static_cast<uint32_t>(maxSize);
    // Checked again by DoUploadTexture: without the extension the compressed formats cannot be
    // uploaded.
    m_s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    // An implementation may offer the timestamp query and still report zero counter bits, which
    // means it has no usable clock. Pixel counts are then collected without times.
    GLint timerBits = 0;
    glGetQueryiv(GL_TIMESTAMP, GL_QUERY_COUNTER_BITS, &timerBits);
    m_timerQueries = timerBits > 0;
    // The blend palette takes three vec4 rows a matrix from what the other uniforms leave.
    GLint uniformComponents = 0;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &uniformComponents);
    // A vec4 row is four components, and 192 rows are set aside for the other uniforms. With 1024
    // components there are 256 - 192 = 64 free rows, enough for 21 matrices; with 4096 the result,
    // 277, is capped at 256. If nothing is left the size is 0, and MakeProgramKey turns blending
    // off.
    const int32_t freeRows        = uniformComponents / 4 - 192;
    m_paletteSize                 = static_cast<uint32_t>(std::clamp(freeRows / 3, 0, 256));
    m_caps.maxVertexBlendMatrices = m_paletteSize;

    const auto width  = static_cast<GLsizei>(m_backBufferWidth);
    const auto height = static_cast<GLsizei>(m_backBufferHeight);
    glGenRenderbuffers(1, &m_backColor);
    glBindRenderbuffer(GL_RENDERBUFFER, m_backColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    // One depth and stencil buffer, sized like the back buffer, serves it and the render textures:
    // DoSetRenderTarget attaches it where it is asked for.
    glGenRenderbuffers(1, &m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &m_backFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_backFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_backColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              m_depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        *error = "the back buffer cannot be made";
        return false;
    }
    glGenFramebuffers(1, &m_targetFbo);
    glGenFramebuffers(2, m_scratchFbo);
    // A core profile draws only with a vertex array object bound. This one stays bound for the
    // life of the device, and it must be bound before the index buffer below, since the element
    // buffer binding is stored in it.
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_userVbo);
    {
        // The two triangles of a strip's and of a fan's quad.
        const uint16_t patterns[2][6] = {{0, 1, 2, 2, 1, 3}, {0, 1, 2, 0, 2, 3}};
        // Twelve indices a quad: six in the first half of the buffer for strips and six in the
        // second half for fans. DoDraw finds the fan half at MAX_MERGED_QUADS * 6 indices.
        std::vector<uint16_t> indices(static_cast<size_t>(MAX_MERGED_QUADS) * 12);
        for (size_t kind = 0; kind < 2; ++kind) {
            for (uint32_t quad = 0; quad < MAX_MERGED_QUADS; ++quad) {
                const size_t at = (kind * MAX_MERGED_QUADS + quad) * 6;
                for (size_t i = 0; i < 6; ++i) {
                    // Quad 1 of the strip half becomes 4, 5, 6, 6, 5, 7. The highest index is
                    // MAX_MERGED_QUADS * 4 - 1 and has to fit 16 bits, so the limit must not go
                    // above 16384.
                    indices[at + i] = static_cast<uint16_t>(quad * 4 + patterns[kind][i]);
                }
            }
        }
        glGenBuffers(1, &m_quadIndices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                     GL_STATIC_DRAW);
    }
    // A bound sampler object overrides the texture's own filter and wrap settings. The bindings
    // made here are permanent, so ApplyFixedState and ApplyFilters only alter the parameters of
    // the samplers.
    glGenSamplers(DEV_MAX_STAGES, m_samplers);
    for (uint32_t stage = 0; stage < DEV_MAX_STAGES; ++stage) {
        glBindSampler(stage, m_samplers[stage]);
    }
    // All six clip distances stay enabled, and planes are switched by the uClipMask uniform
    // instead. A vertex shader must therefore write each distance, because one that is enabled but
    // not written is undefined.
    for (int i = 0; i < 6; ++i) {
        glEnable(GL_CLIP_DISTANCE0 + i);
    }
    // Rows are tightly packed in uploads and in DoReadPixels. With GL's default alignment of 4, an
    // 8-bit texture three texels wide would be read as four bytes a row and come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // ApplyFixedState chooses the face to cull on the basis of this setting.
    glFrontFace(GL_CCW);
    // Building the plain, pretransformed and lit variants now turns a shader problem into a failed
    // start instead of missing draws later. Further variants are built by the first draw that
    // needs them.
    if (!GetProgram(MakeProgramKey(false, false, false, nullptr)) ||
        !GetProgram(MakeProgramKey(true, false, false, nullptr)) ||
        !GetProgram(MakeProgramKey(false, true, false, nullptr))) {
        *error = "the fixed-function shaders do not compile";
        return false;
    }
    BindTarget();
    return true;
}

// Blocks until the GL has carried out everything submitted so far.
void CRenderDeviceGL::Finish() {
    glFinish();
}

// --- frame statistics -----------------------------------------------------------------------

void CRenderDeviceGL::OpenSegment(FramePass pass) {
    // Starts counting pixels for one stretch of a pass. Query objects stay in the slot and are
    // reused by later frames, with frame.used telling how many belong to the current one. GL
    // allows one active GL_SAMPLES_PASSED query, so the previous segment has to be closed first.
    StatsFrame& frame = m_statsFrames[m_statsSlot];
    if (frame.used == frame.segments.size()) {
        StatsSegment segment;
        glGenQueries(1, &segment.samples);
        glGenQueries(1, &segment.stamp);
        frame.segments.push_back(segment);
    }
    StatsSegment& segment = frame.segments[frame.used++];
    segment.pass          = pass;
    glBeginQuery(GL_SAMPLES_PASSED, segment.samples);
    m_segmentOpen = true;
}

void CRenderDeviceGL::CloseSegment() {
    // Makes a second call harmless, which DoStatsOff relies on when no segment is open.
    if (!m_segmentOpen) {
        return;
    }
    StatsFrame& frame = m_statsFrames[m_statsSlot];
    glEndQuery(GL_SAMPLES_PASSED);
    if (m_timerQueries) {
        // Only the end of a segment is stamped. Its start is the end of the one before or, for the
        // first, the frame's start stamp.
        glQueryCounter(frame.segments[frame.used - 1].stamp, GL_TIMESTAMP);
    }
    m_segmentOpen = false;
}

// Turns a slot's query results into m_gpuResults. Returns false only if the results are not ready
// and wait is false, in which case the slot stays pending for another try. A slot with nothing to
// read counts as resolved and leaves m_gpuResults as it was.
bool CRenderDeviceGL::ResolveStats(size_t slot, bool wait) {
    StatsFrame& frame = m_statsFrames[slot];
    if (!frame.pending || frame.used == 0) {
        frame.pending = false;
        return true;
    }
    // Queries of one type become available in the order they were issued, so looking at the last
    // one is enough. With wait set the check does not matter, as reading GL_QUERY_RESULT blocks
    // until the value is there.
    const StatsSegment& last      = frame.segments[frame.used - 1];
    GLuint              available = 0;
    glGetQueryObjectuiv(m_timerQueries ? last.stamp : last.samples, GL_QUERY_RESULT_AVAILABLE,
                        &available);
    if (available == 0 && !wait) {
        return false;
    }
    FrameStats results;
    results.frame    = frame.frame;
    results.gpuFrame = frame.frame;
    results.gpuTimed = m_timerQueries;
    GLuint64 before  = 0;
    if (m_timerQueries) {
        glGetQueryObjectui64v(frame.start, GL_QUERY_RESULT, &before);
    }
    for (size_t i = 0; i < frame.used; ++i) {
        const StatsSegment& segment = frame.segments[i];
        FramePassStats&     pass    = results.passes[static_cast<size_t>(segment.pass)];
        GLuint64            samples = 0;
        glGetQueryObjectui64v(segment.samples, GL_QUERY_RESULT, &samples);
        // Added up rather than assigned, because a pass can be entered several times in a frame.
        pass.pixels += samples;
        if (m_timerQueries) {
            GLuint64 stamp = 0;
            glGetQueryObjectui64v(segment.stamp, GL_QUERY_RESULT, &stamp);
            // Stamps are nanoseconds. With a start of 1,000,000 and stamps of 3,000,000 and
            // 3,500,000, the segments take 2 ms and 0.5 ms. The comparison keeps the unsigned
            // subtraction from wrapping if a stamp is not later than the previous one.
            pass.gpuMs += stamp > before ? static_cast<double>(stamp - before) / 1e6 : 0.0;
            before = std::max(before, stamp);
        }
    }
    m_gpuResults  = results;
    frame.pending = false;
    return true;
}

// Takes the slot for this frame from a ring of STATS_FRAMES. The slot may still hold unread
// results of the frame that used it last, so these are resolved, waiting if need be, before its
// queries are issued again.
void CRenderDeviceGL::DoStatsBegin(uint64_t frame, FramePass pass) {
    m_statsSlot       = static_cast<size_t>(frame % STATS_FRAMES);
    StatsFrame& slot  = m_statsFrames[m_statsSlot];
    ResolveStats(m_statsSlot, true);  // a frame three back: long done
    slot.frame = frame;
    slot.used  = 0;
    if (m_timerQueries) {
        if (slot.start == 0) {
            glGenQueries(1, &slot.start);
        }
        glQueryCounter(slot.start, GL_TIMESTAMP);
    }
    // Must follow the start stamp, from which the first segment's time is measured.
    OpenSegment(pass);
}

void CRenderDeviceGL::DoStatsPass(FramePass pass) {
    CloseSegment();
    OpenSegment(pass);
}

// Ends the frame's last segment and reports the newest results the GL has ready, which belong to
// an earlier frame. stats->gpuFrame says which one, so the GPU figures must not be taken for those
// of the frame just ended.
void CRenderDeviceGL::DoStatsEnd(FrameStats* stats) {
    CloseSegment();
    m_statsFrames[m_statsSlot].pending = true;
    // The oldest frame first, then the next, as far as the GL has got.
    for (size_t back = STATS_FRAMES - 1; back >= 1; --back) {
        // With three slots and the current one being 0, back = 2 gives slot 1, the oldest, and
        // back = 1 gives slot 2. Each success overwrites m_gpuResults, so going from old to new
        // leaves the latest finished frame there.
        const size_t slot = (m_statsSlot + STATS_FRAMES - back) % STATS_FRAMES;
        if (!ResolveStats(slot, false)) {
            // Frames finish in order, so if this one is not ready the newer ones are not worth
            // asking.
            break;
        }
    }
    // Frame number 0 stands for no results so far, and *stats is then left alone.
    if (m_gpuResults.gpuFrame == 0) {
        return;
    }
    stats->gpuFrame = m_gpuResults.gpuFrame;
    stats->gpuTimed = m_gpuResults.gpuTimed;
    for (size_t i = 0; i < FRAME_PASS_COUNT; ++i) {
        // Copied field by field so that the other values the caller has in each pass are kept.
        stats->passes[i].gpuMs  = m_gpuResults.passes[i].gpuMs;
        stats->passes[i].pixels = m_gpuResults.passes[i].pixels;
    }
}

// Drops results not read yet, so that switching statistics on again does not report old frames.
// The query objects are kept for reuse and deleted by the destructor.
void CRenderDeviceGL::DoStatsOff() {
    CloseSegment();
    for (StatsFrame& frame : m_statsFrames) {
        frame.pending = false;
    }
    m_gpuResults = FrameStats{};
}

// Reduces the state to what changes the shader text, so that draws which differ only in uniform
// values share a program. A null draw means no textures are bound.
CRenderDeviceGL::ProgramKey CRenderDeviceGL::MakeProgramKey(bool rhw, bool lighting, bool blend,
                                                            const DrawCall* draw) const {
    const DeviceState& s = m_state;
    auto rs = [&s](RenderState state) { return s.renderStates[static_cast<size_t>(state)]; };
    // Pretransformed vertices skip the world transform, so neither blending nor lighting applies
    // to them. A palette size of 0 also rules blending out, since the shader would declare an
    // empty array.
    blend   = blend && !rhw && m_paletteSize > 0;
    ProgramKey key;
    // Bit 0 is pretransformed, bit 1 lighting and bit 2 blending, as GetProgram decodes them. A
    // lit, blended draw gives 6, and a pretransformed one gives 1 even if lighting was requested.
    key.vertex = static_cast<uint8_t>((rhw ? 1 : 0) | (lighting && !rhw ? 2 : 0) | (blend ? 4 : 0));
    for (uint32_t stage = 0; stage < DEV_MAX_STAGES; ++stage) {
        const uint32_t* ts = s.stageStates[stage];
        const auto      at = [ts](TextureStageState state) {
            // Clamped instead of cut to a byte: 256 becomes 255, where a plain cast would make it
            // 0 and turn it into another valid-looking value.
            return static_cast<uint8_t>(std::min<uint32_t>(ts[static_cast<size_t>(state)], 0xFF));
        };
        key.colorStage[stage][0] = at(TextureStageState::ColorOp);
        // Leaving here keeps the remaining stage fields at their initial values, so states that
        // differ only in ignored stages find the same program.
        if (key.colorStage[stage][0] == DevTexOp::Disable) {
            break;  // the stages after a disabled one do not count
        }
        key.colorStage[stage][1] = at(TextureStageState::ColorArg1);
        key.colorStage[stage][2] = at(TextureStageState::ColorArg2);
        key.alphaStage[stage][0] = at(TextureStageState::AlphaOp);
        key.alphaStage[stage][1] = at(TextureStageState::AlphaArg1);
        key.alphaStage[stage][2] = at(TextureStageState::AlphaArg2);
        // Part of the key because the fragment shader gets it as a constant, not as a uniform.
        key.hasTex[stage]        = draw != nullptr && draw->textureNames[stage] != 0 ? 1 : 0;
    }
    // A core profile has no fixed alpha test, so the comparison goes into the shader. With the
    // test off the function is Always, whatever AlphaFunc holds, which avoids needless variants.
    // The reference value is a uniform.
    key.alphaFunc = rs(RenderState::AlphaTestEnable)
                        ? static_cast<uint8_t>(std::min<uint32_t>(rs(RenderState::AlphaFunc), 0xFF))
                        : static_cast<uint8_t>(DevCmp::Always);
    key.specularAdd = rs(RenderState::SpecularEnable) ? 1 : 0;
    return key;
}

// Returns the cached program or builds it on first use, so the first draw with a new state
// combination pays for a compile and link. Null means the variant cannot be built. The map owns
// the program, and callers must not free it.
CRenderDeviceGL::Program* CRenderDeviceGL::GetProgram(const ProgramKey& key) {
    if (const auto found = m_programs.find(key); found != m_programs.end()) {
        return found->second.get();
    }
    const bool  rhw      = (key.vertex & 1) != 0;
    const bool  lighting = (key.vertex & 2) != 0;
    const bool  blend    = (key.vertex & 4) != 0;
    std::string header   = "#version 330 core\n";
    if (rhw) {
        header += "#define RHW\n";
    }
    if (lighting) {
        header += "#define LIGHTING\n";
    }
    if (blend) {
        // The array size is fixed when the shader is compiled, so m_paletteSize has to be final
        // before the first blended variant is built.
        header += "#define BLEND\n#define PALETTE " + std::to_string(m_paletteSize) + "\n";
    }
    // Writes a stage table as a GLSL constructor, for example ivec3[2](ivec3(4, 2, 0), ivec3(1, 0,
    // 0)). The literal 2 here and in the header below ties the code to DEV_MAX_STAGES being 2.
    const auto stages = [](const uint8_t (&values)[DEV_MAX_STAGES][3]) {
        std::string text = "ivec3[2](";
        for (uint32_t stage = 0; stage < DEV_MAX_STAGES; ++stage) {
            text += (stage > 0 ? ", ivec3(" : "ivec3(") + std::to_string(values[stage][0]) + ", " +
                    std::to_string(values[stage][1]) + ", " + std::to_string(values[stage][2]) +
                    ")";
        }
        return text + ")";
    };
    // Stage operations, texture presence, alpha function and specular addition become constants,
    // which lets the GLSL compiler drop the branches a variant does not use. The #version line has
    // to come first, so the shared source is appended to this header.
    const std::string fragmentHeader =
        "#version 330 core\nconst int uHasTex[2] = int[2](" + std::to_string(key.hasTex[0]) +
        ", " + std::to_string(key.hasTex[1]) + ");\nconst ivec3 uColorStage[2] = " +
        stages(key.colorStage) + ";\nconst ivec3 uAlphaStage[2] = " + stages(key.alphaStage) +
        ";\nconst int uAlphaFunc = " + std::to_string(key.alphaFunc) +
        ";\nconst int uSpecularAdd = " + std::to_string(key.specularAdd) + ";\n";
    std::string  error;
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, header + g_glVertexShaderSource, &error);
    const GLuint fs =
        vs ? CompileShader(GL_FRAGMENT_SHADER, fragmentHeader + g_glFragmentShaderSource, &error)
           : 0;
    if (!vs || !fs) {
        MRV_LOG_ERROR("shader compile failed: %s", error.c_str());
        // Reached with vs either valid or 0; glDeleteShader ignores 0. A failed fs was already
        // deleted by CompileShader.
        glDeleteShader(vs);
        m_programs.emplace(key, nullptr);  // asked again, it fails again: once in the log
        return nullptr;
    }
    auto program = std::make_unique<Program>();
    program->id  = glCreateProgram();
    glAttachShader(program->id, vs);
    glAttachShader(program->id, fs);
    glLinkProgram(program->id);
    // An attached shader is only marked for deletion here and goes away together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program->id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program->id, sizeof(log) - 1, nullptr, log);
        MRV_LOG_ERROR("shader link failed: %s", log);
        glDeleteProgram(program->id);
        m_programs.emplace(key, nullptr);
        return nullptr;
    }
    Program&     p   = *program;
    const GLuint id  = p.id;
    // Uniforms a variant lacks give -1, and glUniform calls ignore that location, so ApplyState
    // can set them without checking.
    auto         at  = [id](const char* name) { return glGetUniformLocation(id, name); };
    p.world          = at("uWorld");
    p.viewProj       = at("uViewProj");
    p.viewport       = at("uViewport");
    p.depthRange     = at("uDepthRange");
    p.texMat         = at("uTexMat");
    p.texTransform   = at("uTexTransform");
    p.texCoordIndex  = at("uTexCoordIndex");
    p.clipPlane      = at("uClipPlane");
    p.clipMask       = at("uClipMask");
    p.lightCount     = at("uLightCount");
    p.lightDiffuse   = at("uLightDiffuse");
    p.lightSpecular  = at("uLightSpecular");
    p.lightAmbient   = at("uLightAmbient");
    p.lightPos       = at("uLightPos");
    p.lightDir       = at("uLightDir");
    p.lightAtt       = at("uLightAtt");
    p.lightCone      = at("uLightCone");
    p.matDiffuse     = at("uMatDiffuse");
    p.matAmbient     = at("uMatAmbient");
    p.matSpecular    = at("uMatSpecular");
    p.matEmissive    = at("uMatEmissive");
    p.matPower       = at("uMatPower");
    p.globalAmbient  = at("uGlobalAmbient");
    p.eyePos         = at("uEyePos");
    p.normalize      = at("uNormalize");
    p.specularEnable = at("uSpecularEnable");
    p.diffuseSource  = at("uDiffuseSource");
    p.ambientSource  = at("uAmbientSource");
    p.hasDiffuse     = at("uHasDiffuse");
    p.tfactor        = at("uTFactor");
    p.alphaRef       = at("uAlphaRef");
    p.palette        = at("uPalette");
    p.blendCount     = at("uBlendCount");
    p.blendIndexed   = at("uBlendIndexed");
    // glUniform1i acts on the program in use, so the new one has to be made current before its
    // samplers are tied to units 0 and 1. m_currentProgram must follow, or DoDraw would skip a
    // glUseProgram it needs.
    glUseProgram(id);
    glUniform1i(at("uTex0"), 0);
    glUniform1i(at("uTex1"), 1);
    m_currentProgram = &p;
    // Moving the pointer into the map leaves the Program at the same address, so m_currentProgram
    // stays valid.
    return m_programs.emplace(key, std::move(program)).first->second.get();
}

// Restores the framebuffer that m_renderTarget calls for. Methods that bind others for a blit or a
// read have to end with it, because DoDraw and DoClear draw into whatever is bound.
void CRenderDeviceGL::BindTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER,
                      m_renderTarget == SURFACE_BACKBUFFER ? m_backFbo : m_targetFbo);
}

// Applies the state held by the GL context and the samplers rather than by a program. DoDraw calls
// it when m_fixedVersion differs from m_stateVersion, so anything read here has to advance
// m_stateVersion when it changes.
void CRenderDeviceGL::ApplyFixedState() {
    const DeviceState& s = m_state;
    auto rs = [&s](RenderState state) { return s.renderStates[static_cast<size_t>(state)]; };
    if (rs(RenderState::AlphaBlendEnable)) {
        glEnable(GL_BLEND);
        glBlendFunc(GlBlend(rs(RenderState::SrcBlend)), GlBlend(rs(RenderState::DestBlend)));
        glBlendEquation(GlBlendOp(rs(RenderState::BlendOp)));
    } else {
        glDisable(GL_BLEND);
    }
    if (rs(RenderState::ZEnable)) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GlCompare(rs(RenderState::ZFunc)));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    float          bias     = 0.0f;
    const uint32_t biasBits = rs(RenderState::DepthBias);
    // The render state is a 32-bit integer that carries the bits of a float, so it is copied bit
    // by bit; a numeric conversion would give a different value.
    std::memcpy(&bias, &biasBits, sizeof(bias));
    // A bit pattern that is infinite or not a number counts as no bias.
    if (bias != 0.0f && std::isfinite(bias)) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // GL multiplies the units by the smallest step of the depth buffer. With 24 bits that is
        // about 1 / 16777216, so scaling by 16777216 gives back the bias in depth range units:
        // 0.0001 becomes about 1678 steps.
        glPolygonOffset(0.0f, bias * 16777216.0f);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // Rows are stored top first, so Direct3D's clockwise is GL's counter-clockwise.
    switch (rs(RenderState::CullMode)) {
        case DevCull::Clockwise:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        case DevCull::CounterClockwise:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
        default:
            glDisable(GL_CULL_FACE);
            break;
    }
    const uint32_t mask = rs(RenderState::ColorWriteEnable);
    // Bit 0 is blue, bit 1 green, bit 2 red and bit 3 alpha, while glColorMask wants red first. A
    // mask of 7 writes the colours and keeps alpha.
    glColorMask((mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0, (mask & 8) != 0);
    const Viewport& vp = s.viewport;
    glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
               static_cast<GLsizei>(vp.height));
    glDepthRange(vp.minZ, vp.maxZ);
    for (uint32_t stage = 0; stage < DEV_MAX_STAGES; ++stage) {
        const uint32_t* ss      = s.samplerStates[stage];
        const GLuint    sampler = m_samplers[stage];
        // Also sets m_stage0Nearest to false, so DoDraw has to look at texelExact after this
        // method has run.
        ApplyFilters(stage, false);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S,
                            GlAddress(ss[static_cast<size_t>(SamplerState::AddressU)]));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T,
                            GlAddress(ss[static_cast<size_t>(SamplerState::AddressV)]));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R,
                            GlAddress(ss[static_cast<size_t>(SamplerState::AddressW)]));
    }
    m_fixedVersion = m_stateVersion;
}

// Sets a stage's filters from the sampler state or, with nearest, forces plain nearest sampling.
// The comparisons rely on DevFilter values rising in quality: everything from Linear upwards is
// taken as linear.
void CRenderDeviceGL::ApplyFilters(uint32_t stage, bool nearest) {
    const uint32_t* ss        = m_state.samplerStates[stage];
    const uint32_t  minFilter = ss[static_cast<size_t>(SamplerState::MinFilter)];
    const uint32_t  magFilter = ss[static_cast<size_t>(SamplerState::MagFilter)];
    const uint32_t  mipFilter = ss[static_cast<size_t>(SamplerState::MipFilter)];
    const bool      minLinear = minFilter >= DevFilter::Linear;
    // Kept when the mip filter is neither Point nor Linear or above: only the top level is then
    // sampled. The branches below select the GL modes that also read the mip chain.
    GLint           glMin     = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mipFilter == DevFilter::Point) {
        glMin = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else if (mipFilter >= DevFilter::Linear) {
        glMin = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    const GLuint sampler = m_samplers[stage];
    // Texel for texel the top level is what any filter reads, and nearest reads it without
    // the level and weight arithmetic that dominates a software rasterizer's 2D pixels.
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, nearest ? GL_NEAREST : glMin);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        !nearest && magFilter >= DevFilter::Linear ? GL_LINEAR : GL_NEAREST);
    if (stage == 0) {
        // Lets DoDraw touch the sampler only if the next draw wants the other mode. Only stage 0
        // is ever switched to nearest on behalf of a draw.
        m_stage0Nearest = nearest;
    }
}

// Uploads the uniforms to the program in use, which has to be p. It runs only if p.version is
// behind m_stateVersion, so a change to anything read here, world matrices and their count
// included, shows up only if it advances the version.
void CRenderDeviceGL::ApplyState(Program& p) {
    const DeviceState& s = m_state;
    auto rs = [&s](RenderState state) { return s.renderStates[static_cast<size_t>(state)]; };
    const Matrix& world    = s.transforms[static_cast<size_t>(TransformType::World)];
    const Matrix& view     = s.transforms[static_cast<size_t>(TransformType::View)];
    // Row-vector order: a vertex is taken through view first and then projection.
    const Matrix  viewProj = view * s.transforms[static_cast<size_t>(TransformType::Projection)];
    glUniformMatrix4fv(p.world, 1, GL_FALSE, world.Data());
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, viewProj.Data());
    const Viewport& vp = s.viewport;
    glUniform4f(p.viewport, static_cast<float>(vp.x), static_cast<float>(vp.y),
                static_cast<float>(std::max(1u, vp.width)),
                static_cast<float>(std::max(1u, vp.height)));
    glUniform2f(p.depthRange, vp.minZ, vp.maxZ);

    // Room for two stages here and in the arrays below, matching the count of 2 in the uploads.
    GLfloat texMats[2 * 16];
    GLint   texTransform[2], texCoordIndex[2];
    for (uint32_t stage = 0; stage < DEV_MAX_STAGES; ++stage) {
        const auto type = static_cast<size_t>(TransformType::Texture0) + stage;
        std::memcpy(&texMats[stage * 16], s.transforms[type].Data(), sizeof(float) * 16);
        const uint32_t* ts = s.stageStates[stage];
        texTransform[stage] =
            ts[static_cast<size_t>(TextureStageState::TextureTransformFlags)] != 0 ? 1 : 0;
        // In Direct3D the upper 16 bits ask for generated coordinates. Only the set number in the
        // lower half is passed on.
        texCoordIndex[stage] =
            static_cast<GLint>(ts[static_cast<size_t>(TextureStageState::TexCoordIndex)] & 0xFFFF);
    }
    glUniformMatrix4fv(p.texMat, 2, GL_FALSE, texMats);
    glUniform1iv(p.texTransform, 2, texTransform);
    glUniform1iv(p.texCoordIndex, 2, texCoordIndex);

    GLfloat planes[DEV_MAX_CLIP_PLANES * 4];
    for (uint32_t i = 0; i < DEV_MAX_CLIP_PLANES; ++i) {
        const Plane& plane = s.clipPlanes[i];
        planes[i * 4 + 0]  = plane.a;
        planes[i * 4 + 1]  = plane.b;
        planes[i * 4 + 2]  = plane.c;
        planes[i * 4 + 3]  = plane.d;
    }
    glUniform4fv(p.clipPlane, DEV_MAX_CLIP_PLANES, planes);
    // Six bits for the six clip distances enabled in Initialize; higher bits are dropped.
    glUniform1i(p.clipMask, static_cast<GLint>(rs(RenderState::ClipPlaneEnable) & 0x3F));

    const ColorValue tf = ColorFromArgb(rs(RenderState::TextureFactor));
    glUniform4f(p.tfactor, tf.r, tf.g, tf.b, tf.a);
    glUniform1f(p.alphaRef, static_cast<float>(rs(RenderState::AlphaRef) & 0xFF));
    glUniform1i(p.hasDiffuse, (s.fvf & DevFvf::Diffuse) ? 1 : 0);
    if (p.palette >= 0) {
        // Matrices go up as their first three columns: row-vector affine transforms.
        const uint32_t count = std::min(m_worldMatrixCount, m_paletteSize);
        m_paletteRows.resize(static_cast<size_t>(count) * 12);
        for (uint32_t i = 0; i < count; ++i) {
            const Matrix& m   = GetWorldMatrix(i);
            float*        out = &m_paletteRows[static_cast<size_t>(i) * 12];
            for (int col = 0; col < 3; ++col) {
                for (int row = 0; row < 4; ++row) {
                    // Turns columns into rows: out[0] to out[3] are m[0][0], m[1][0], m[2][0] and
                    // m[3][0], so the translation ends up in the fourth component of each row. The
                    // omitted last column of an affine matrix is 0, 0, 0, 1.
                    out[col * 4 + row] = m.m[row][col];
                }
            }
        }
        glUniform4fv(p.palette, static_cast<GLsizei>(count * 3), m_paletteRows.data());
        const uint32_t blend   = rs(RenderState::VertexBlend);
        const bool     indexed = rs(RenderState::IndexedVertexBlendEnable) != 0;
        // Inside the range from Weights1 to Weights3 a value n blends n + 1 matrices. Other values
        // use a single matrix.
        const GLint    matrices =
            blend >= DevVertexBlend::Weights1 && blend <= DevVertexBlend::Weights3
                   ? static_cast<GLint>(blend + 1)
                   : 1;
        glUniform1i(p.blendCount, matrices);
        glUniform1i(p.blendIndexed, indexed ? 1 : 0);
    }

    // Programs built without lighting have no such uniform, and the light and material work is
    // skipped.
    if (p.lightCount >= 0) {
        // Eight lights of four floats each, so DEV_MAX_LIGHTS must not exceed 8.
        GLfloat diffuse[32], specular[32], ambient[32], pos[32], dir[32], att[32], cone[32];
        GLint   count = 0;
        for (uint32_t i = 0; i < DEV_MAX_LIGHTS; ++i) {
            if (!s.lightEnabled[i]) {
                continue;
            }
            const Light& l   = s.lights[i];
            // Enabled lights are packed to the front. If only lights 0 and 3 are on, they go to
            // offsets 0 and 4, and count ends at 2.
            const auto   n   = static_cast<size_t>(count++) * 4;
            auto         put = [n](GLfloat* out, float a, float b, float c, float d) {
                out[n] = a, out[n + 1] = b, out[n + 2] = c, out[n + 3] = d;
            };
            put(diffuse, l.diffuse.r, l.diffuse.g, l.diffuse.b, l.diffuse.a);
            put(specular, l.specular.r, l.specular.g, l.specular.b, l.specular.a);
            put(ambient, l.ambient.r, l.ambient.g, l.ambient.b, l.ambient.a);
            // Spare fourth components carry scalars: the range goes with the position, the light
            // type with the direction and the falloff with the attenuation factors. The shader has
            // to unpack them the same way.
            put(pos, l.position.x, l.position.y, l.position.z, l.range);
            put(dir, l.direction.x, l.direction.y, l.direction.z, static_cast<float>(l.type));
            put(att, l.attenuation0, l.attenuation1, l.attenuation2, l.falloff);
            // theta and phi are full cone angles, so half of each is the angle from the axis. Its
            // cosine can be compared directly with a dot product: a theta of 60 degrees gives cos
            // 30, about 0.866.
            put(cone, std::cos(l.theta / 2), std::cos(l.phi / 2), 0, 0);
        }
        glUniform1i(p.lightCount, count);
        if (count > 0) {
            glUniform4fv(p.lightDiffuse, count, diffuse);
            glUniform4fv(p.lightSpecular, count, specular);
            glUniform4fv(p.lightAmbient, count, ambient);
            glUniform4fv(p.lightPos, count, pos);
            glUniform4fv(p.lightDir, count, dir);
            glUniform4fv(p.lightAtt, count, att);
            glUniform4fv(p.lightCone, count, cone);
        }
        const Material& m = s.material;
        glUniform4f(p.matDiffuse, m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a);
        glUniform4f(p.matAmbient, m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a);
        glUniform4f(p.matSpecular, m.specular.r, m.specular.g, m.specular.b, m.specular.a);
        glUniform4f(p.matEmissive, m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a);
        glUniform1f(p.matPower, m.power);
        const ColorValue ga = ColorFromArgb(rs(RenderState::Ambient));
        glUniform4f(p.globalAmbient, ga.r, ga.g, ga.b, ga.a);
        // With row vectors the last row of the inverse view matrix is the camera position in world
        // space. A view matrix that cannot be inverted puts the eye at the default Vec3.
        const std::optional<Matrix> inverseView = MatrixInverse(view);
        const Vec3                  eye =
            inverseView ? Vec3{inverseView->m[3][0], inverseView->m[3][1], inverseView->m[3][2]}
                                         : Vec3{};
        glUniform3f(p.eyePos, eye.x, eye.y, eye.z);
        glUniform1i(p.normalize, rs(RenderState::NormalizeNormals) ? 1 : 0);
        glUniform1i(p.specularEnable, rs(RenderState::SpecularEnable) ? 1 : 0);
        glUniform1i(p.diffuseSource, static_cast<GLint>(rs(RenderState::DiffuseMaterialSource)));
        glUniform1i(p.ambientSource, static_cast<GLint>(rs(RenderState::AmbientMaterialSource)));
    }
    p.version = m_stateVersion;
}

DevResult CRenderDeviceGL::DoBeginScene() {
    BindTarget();
    return DevResult::Ok;
}

// Scales the back buffer into the window with its proportions kept and centres it between black
// bars. With a drawable area of zero size the copy is skipped, but the buffers are still swapped.
DevResult CRenderDeviceGL::DoPresent() {
    int width = 0, height = 0;
    m_context.GetDrawableSize(&width, &height);
    if (width > 0 && height > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Scissor and colour mask would limit the clear, and the scissor the blit too. The mask is
        // left fully open, which is why m_fixedVersion is reset below.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The smaller ratio makes both sides fit. For 800 x 600 in a 1920 x 1200 window the ratios
        // are 2.4 and 2, so the picture is 1600 x 1200 with x = 160 and y = 0.
        const float scale = std::min(static_cast<float>(width) / m_backBufferWidth,
                                     static_cast<float>(height) / m_backBufferHeight);
        const int   w     = static_cast<int>(m_backBufferWidth * scale);
        const int   h     = static_cast<int>(m_backBufferHeight * scale);
        const int   x     = (width - w) / 2;
        const int   y     = (height - h) / 2;
        // Our rows are stored top first; the window's are bottom first.
        // At the game's own size a pixel is copied as it is, without filtering.
        const bool same = static_cast<uint32_t>(w) == m_backBufferWidth &&
                          static_cast<uint32_t>(h) == m_backBufferHeight;
        // The destination runs from y + h down to y, which flips the picture: source row 0, the
        // top one, lands on the upper edge of the window.
        glBlitFramebuffer(0, 0, static_cast<GLint>(m_backBufferWidth),
                          static_cast<GLint>(m_backBufferHeight), x, y + h, x + w, y,
                          GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
        // Makes the next draw apply the fixed state again. This works as long as m_stateVersion
        // itself is never 0.
        m_fixedVersion = 0;
    }
    m_context.SwapWindow();
    BindTarget();
    return DevResult::Ok;
}

// Clears the chosen buffers inside the current viewport only. glClear obeys the scissor and the
// write masks but not the viewport, so the masks are opened for what is cleared and the viewport
// is set as scissor rectangle.
void CRenderDeviceGL::DoClear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    GLbitfield bits = 0;
    if (flags & DevClear::Target) {
        const ColorValue c = ColorFromArgb(color);
        glClearColor(c.r, c.g, c.b, c.a);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    const Viewport& vp = m_state.viewport;
    if ((flags & DevClear::ZBuffer) && m_depthSurface != SURFACE_NONE) {
        // A depth buffer nothing has written since it was cleared to the same value over this
        // area is left as it is: the frame clears it between passes that draw without depth.
        const bool within = m_depthClean && z == m_depthCleanZ && vp.x >= m_depthCleanRect[0] &&
                            vp.y >= m_depthCleanRect[1] &&
                            vp.x + vp.width <= m_depthCleanRect[2] &&
                            vp.y + vp.height <= m_depthCleanRect[3];
        // If the stencil is to be cleared as well, the depth is cleared along with it, even when
        // it is known to be clean.
        if (!within || (flags & DevClear::Stencil)) {
            glClearDepth(z);
            glDepthMask(GL_TRUE);
            bits |= GL_DEPTH_BUFFER_BIT;
            m_depthClean     = true;
            m_depthCleanZ    = z;
            // The record describes the latest clear alone. A smaller rectangle replaces a larger
            // one, which can cost a repeated clear later but never skips a needed one.
            m_depthCleanRect[0] = vp.x;
            m_depthCleanRect[1] = vp.y;
            m_depthCleanRect[2] = vp.x + vp.width;
            m_depthCleanRect[3] = vp.y + vp.height;
        }
    }
    if ((flags & DevClear::Stencil) && m_depthSurface != SURFACE_NONE) {
        glClearStencil(static_cast<GLint>(stencil));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // Nothing was requested or the depth was already clean. No mask has been changed on this path,
    // so the fixed state still holds.
    if (bits == 0) {
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
              static_cast<GLsizei>(vp.height));
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
    m_fixedVersion = 0;  // the masks changed
}

// Issues one draw. The order matters: GetProgram may change the program in use, the filter
// override must come after ApplyFixedState, and ApplyState needs its program current. A draw whose
// program cannot be built is dropped.
void CRenderDeviceGL::DoDraw(const DrawCall& draw) {
    const uint32_t fvf   = m_state.fvf;
    const bool     rhw   = (fvf & DevFvf::PositionMask) == DevFvf::XyzRhw;
    const bool lighting  = !rhw && m_state.renderStates[static_cast<size_t>(RenderState::Lighting)];
    const uint32_t betas = FvfBetaCount(fvf);
    // Blending takes both weights or indices in the vertex format and a render state that asks for
    // it; either alone draws with the plain transform.
    const bool     blend =
        betas > 0 &&
        (m_state.renderStates[static_cast<size_t>(RenderState::VertexBlend)] != 0 ||
         m_state.renderStates[static_cast<size_t>(RenderState::IndexedVertexBlendEnable)] != 0);
    Program* program = GetProgram(MakeProgramKey(rhw, lighting, blend, &draw));
    if (!program) {
        return;
    }
    if (m_currentProgram != program) {
        glUseProgram(program->id);
        m_currentProgram = program;
    }
    // Also true after DoClear, DoPresent and DoStretchRect, which reset m_fixedVersion because
    // they change the masks.
    if (m_fixedVersion != m_stateVersion) {
        ApplyFixedState();
    }
    if (draw.texelExact != m_stage0Nearest) {
        ApplyFilters(0, draw.texelExact);
    }
    // GL writes depth only while the depth test is on, so both states have to be set before the
    // clean record is lost.
    if (m_state.renderStates[static_cast<size_t>(RenderState::ZEnable)] != 0 &&
        m_state.renderStates[static_cast<size_t>(RenderState::ZWriteEnable)] != 0) {
        m_depthClean = false;
    }
    if (program->version != m_stateVersion) {
        ApplyState(*program);
    }
    for (uint32_t stage = 0; stage < DEV_MAX_STAGES; ++stage) {
        glActiveTexture(GL_TEXTURE0 + stage);
        // Bound for each draw, as textures are not covered by the state version. The name 0
        // unbinds the unit.
        glBindTexture(GL_TEXTURE_2D, draw.textureNames[stage]);
    }

    // User vertices bring their own stride. For a stream without one, the size worked out from the
    // vertex format is used.
    const uint32_t stride = draw.userVertices           ? draw.userStride
                            : m_state.streamStride != 0 ? m_state.streamStride
                                                        : FvfVertexSize(fvf);
    uintptr_t      base   = 0;
    if (draw.userVertices) {
        // Written one after another, the store orphaned only when it is full.
        const uint32_t bytes = draw.vertexCount * stride;
        glBindBuffer(GL_ARRAY_BUFFER, m_userVbo);
        // With a 256 KiB store and draws of 100 KiB, the first two go to offsets 0 and 102400. The
        // third would end at 307200, past 262144, so the store is replaced and it starts at 0
        // again. Earlier draws keep the old memory until the GL is done with it. A single larger
        // draw makes the store grow.
        if (m_userVboUsed + bytes > m_userVboSize) {
            m_userVboSize = std::max({bytes, m_userVboSize, 256u * 1024u});
            glBufferData(GL_ARRAY_BUFFER, m_userVboSize, nullptr, GL_STREAM_DRAW);
            m_userVboUsed = 0;
        }
        glBufferSubData(GL_ARRAY_BUFFER, m_userVboUsed, bytes, draw.userVertices);
        base = m_userVboUsed;
        m_userVboUsed += bytes;
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, draw.streamName);
        base = m_state.streamOffset;
    }
    // Points an attribute at the running offset base, which the code below moves on past each
    // field. The fields have to be visited in FVF memory order: position, betas, normal, diffuse,
    // specular, texture coordinates.
    const auto attrib = [&](GLuint index, GLint size, GLenum type, GLboolean normalized) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, type, normalized, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(base));
    };
    if (rhw) {
        attrib(0, 4, GL_FLOAT, GL_FALSE);
        base += 16;
    } else {
        attrib(0, 3, GL_FLOAT, GL_FALSE);
        base += 12;
    }
    // Blend betas: weights as floats, then the matrix indices as four bytes.
    const bool     indexBeta = betas > 0 && (fvf & DevFvf::LastBetaUbyte4) != 0;
    const uint32_t weights   = std::min(betas - (indexBeta ? 1u : 0u), 4u);
    if (weights > 0) {
        attrib(6, static_cast<GLint>(weights), GL_FLOAT, GL_FALSE);
    } else {
        glDisableVertexAttribArray(6);
        // A disabled array makes the shader read this constant. Each absent field gets one,
        // because an earlier draw may have left the array enabled or another value set.
        glVertexAttrib4f(6, 0, 0, 0, 0);
    }
    // Advances by all the float betas, even when more than the four that fit the attribute are
    // present, so the later fields stay aligned.
    base += 4 * (betas - (indexBeta ? 1u : 0u));
    if (indexBeta) {
        attrib(7, 4, GL_UNSIGNED_BYTE, GL_FALSE);
        base += 4;
    } else {
        glDisableVertexAttribArray(7);
        // Without indices in the vertex the weights refer to matrices 0, 1, 2 and 3 in order.
        glVertexAttrib4f(7, 0, 1, 2, 3);
    }
    if (fvf & DevFvf::Normal) {
        attrib(1, 3, GL_FLOAT, GL_FALSE);
        base += 12;
    } else {
        glDisableVertexAttribArray(1);
        glVertexAttrib3f(1, 0, 0, 0);
    }
    if (fvf & DevFvf::Diffuse) {
        // A packed ARGB colour lies in memory as B, G, R, A. GL_BGRA as the size reorders it, and
        // GL accepts that only with normalisation on.
        attrib(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
        base += 4;
    } else {
        glDisableVertexAttribArray(2);
        // Vertices without a diffuse colour count as opaque white, while a missing specular colour
        // is zero and adds nothing.
        glVertexAttrib4f(2, 1, 1, 1, 1);
    }
    if (fvf & DevFvf::Specular) {
        attrib(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
        base += 4;
    } else {
        glDisableVertexAttribArray(3);
        glVertexAttrib4f(3, 0, 0, 0, 0);
    }
    // The number of coordinate sets sits in the FVF from bit 8 up. Each set is read as two floats,
    // and sets after the second are not bound.
    const uint32_t texCount = (fvf & DevFvf::TexMask) >> 8;
    for (uint32_t set = 0; set < 2; ++set) {
        if (set < texCount) {
            attrib(4 + set, 2, GL_FLOAT, GL_FALSE);
            base += 8;
        } else {
            glDisableVertexAttribArray(4 + set);
            glVertexAttrib2f(4 + set, 0, 0);
        }
    }

    const GLenum mode  = GlPrimitive(draw.type);
    const auto   count = static_cast<GLsizei>(draw.vertexCount);
    if (draw.quads > 0) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadIndices);
        // Skips the strip half of the index buffer to reach the fan patterns, in bytes. draw.quads
        // must not exceed MAX_MERGED_QUADS, or strips would run on into the fan indices.
        const uintptr_t offset = draw.fans ? uintptr_t{MAX_MERGED_QUADS} * 6 * sizeof(uint16_t) : 0;
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(draw.quads * 6),
                                 GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset),
                                 draw.userVertices ? 0 : draw.baseVertex);
    } else if (draw.indexed) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, draw.indexName);
        const uintptr_t offset = static_cast<uintptr_t>(draw.startIndex) * (draw.index32 ? 4 : 2);
        glDrawElementsBaseVertex(mode, count, draw.index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(offset), draw.baseVertex);
    } else {
        glDrawArrays(mode, draw.baseVertex, count);
    }
}

// Creates the GL texture on first use and then sends all levels again on each call. Parameters
// that depend only on the description are set once, while the texture is new.
void CRenderDeviceGL::DoUploadTexture(TextureObj& texture) {
    const TextureDesc& desc   = texture.desc;
    const GlFormat     format = GlFormatOf(desc.format);
    const bool         fresh  = texture.gpuName == 0;
    if (fresh) {
        glGenTextures(1, &texture.gpuName);
    }
    // Binding on a unit past the drawing stages leaves the textures of units 0 and 1 in place.
    glActiveTexture(GL_TEXTURE0 + DEV_MAX_STAGES);  // a unit no draw uses
    glBindTexture(GL_TEXTURE_2D, texture.gpuName);
    if (fresh) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // Without this limit GL would expect levels down to 1 x 1 and treat a shorter chain as
        // incomplete when a mipmap filter is used.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(desc.levels - 1));
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
    }
    // Render targets get storage once and no data, so rendered contents survive a later call. They
    // are stored as RGBA8 whatever desc.format says, with the swizzle of that format still applied
    // on reading.
    if (desc.usage & DevUsage::RenderTarget) {
        if (fresh) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(desc.width),
                         static_cast<GLsizei>(desc.height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        }
        return;
    }
    if (TexFormatIsCompressed(desc.format) && !m_s3tc) {
        MRV_LOG_ERROR("compressed textures are not supported by this OpenGL");
        return;
    }
    for (uint32_t level = 0; level < desc.levels; ++level) {
        // Each side halves per level but stays at least 1: a 64 x 16 texture has 2 x 1 at level 5,
        // where 16 >> 5 would be 0.
        const auto                  w = static_cast<GLsizei>(std::max(1u, desc.width >> level));
        const auto                  h = static_cast<GLsizei>(std::max(1u, desc.height >> level));
        const auto&                 bytes = texture.levels[level];
        if (TexFormatIsCompressed(desc.format)) {
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), format.internalFormat,
                                   w, h, 0, static_cast<GLsizei>(bytes.size()), bytes.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level),
                         static_cast<GLint>(format.internalFormat), w, h, 0, format.format,
                         format.type, bytes.data());
        }
    }
}

// Brings a byte range of the system memory copy to the GL buffer. Using GL_COPY_WRITE_BUFFER
// leaves the vertex binding and the element binding kept in m_vao untouched.
void CRenderDeviceGL::DoUploadBuffer(BufferObj& buffer, uint32_t offset, uint32_t bytes) {
    const auto   size  = static_cast<GLsizeiptr>(buffer.data.size());
    const GLenum usage = (buffer.usage & DevUsage::Dynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer.gpuName);
    if (buffer.gpuName == 0) {
        glGenBuffers(1, &buffer.gpuName);
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer.gpuName);
        // A new buffer receives the whole contents, so offset and bytes do not matter here.
        glBufferData(GL_COPY_WRITE_BUFFER, size, buffer.data.data(), usage);
        return;
    }
    if (buffer.orphan) {
        // Gives the buffer fresh storage, so draws still in flight keep the old one and the write
        // need not wait. Everything outside the range written next is undefined afterwards and
        // must not be read by later draws.
        glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, usage);
    }
    glBufferSubData(GL_COPY_WRITE_BUFFER, offset, bytes, buffer.data.data() + offset);
}

// Deletes a name by its kind; other kinds are ignored. The name must have come from the matching
// glGen call, as textures and buffers are numbered separately.
void CRenderDeviceGL::DoDeleteObject(uint32_t kind, uint32_t name) {
    if (kind == DEV_OBJECT_TEXTURE) {
        glDeleteTextures(1, &name);
    } else if (kind == DEV_OBJECT_BUFFER) {
        glDeleteBuffers(1, &name);
    }
}

// Binds the framebuffer for a colour surface and attaches the shared depth buffer, or detaches it
// with name 0 if depth is not SURFACE_AUTODEPTH. The clean record is dropped because it describes
// the previous attachment.
DevResult CRenderDeviceGL::DoSetRenderTarget(SurfaceId color, SurfaceId depth) {
    m_depthClean = false;
    const GLuint depthName = depth == SURFACE_AUTODEPTH ? m_depth : 0;
    if (color == SURFACE_BACKBUFFER) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_backFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depthName);
        return DevResult::Ok;
    }
    GLuint name = 0;
    {
        // Held only while the texture is looked up and its name copied, so no GL call is made
        // under the lock. A gpuName of 0 means the texture has no GL object yet and cannot be a
        // target.
        std::lock_guard<std::mutex> guard(m_objectLock);
        const TextureObj*           texture = FindTexture(color);
        if (!texture || texture->gpuName == 0) {
            return DevResult::InvalidCall;
        }
        name = texture->gpuName;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_targetFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depthName);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        BindTarget();
        return DevResult::InvalidCall;
    }
    return DevResult::Ok;
}

// Attaches a texture surface to a scratch framebuffer, which DoStretchRect also uses as a
// destination. The back buffer is refused since it has its own framebuffer, which callers pick
// themselves. The framebuffer may stay bound after a failure too, so callers have to call
// BindTarget.
bool CRenderDeviceGL::AttachForRead(SurfaceId surface, uint32_t framebuffer) {
    if (surface == SURFACE_BACKBUFFER) {
        return false;
    }
    GLuint name = 0;
    {
        std::lock_guard<std::mutex> guard(m_objectLock);
        const TextureObj*           texture = FindTexture(surface);
        if (!texture || texture->gpuName == 0) {
            return false;
        }
        name = texture->gpuName;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

DevResult CRenderDeviceGL::DoStretchRect(SurfaceId source, const DevRect& sourceRect,
                                         SurfaceId dest, const DevRect& destRect, bool linear) {
    // The blit copies colour only, so the record could have stayed; dropping it costs at most one
    // extra clear.
    m_depthClean = false;
    // Two scratch framebuffers are needed because source and destination can both be textures and
    // have to be attached at the same time.
    const GLuint readFbo = source == SURFACE_BACKBUFFER ? m_backFbo : m_scratchFbo[0];
    const GLuint drawFbo = dest == SURFACE_BACKBUFFER ? m_backFbo : m_scratchFbo[1];
    if ((source != SURFACE_BACKBUFFER && !AttachForRead(source, readFbo)) ||
        (dest != SURFACE_BACKBUFFER && !AttachForRead(dest, drawFbo))) {
        BindTarget();
        return DevResult::InvalidCall;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Both surfaces keep their top row first, so rectangles are passed as they are, without the
    // flip DoPresent makes.
    glBlitFramebuffer(sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom,
                      destRect.left, destRect.top, destRect.right, destRect.bottom,
                      GL_COLOR_BUFFER_BIT, linear ? GL_LINEAR : GL_NEAREST);
    m_fixedVersion = 0;
    // The blit left separate read and draw bindings; this sets both to the current target again.
    BindTarget();
    return DevResult::Ok;
}

// Reads from the top left corner as four bytes a pixel without row padding. bgra must have room
// for width * height * 4 bytes, 20000 for 100 x 50. The call waits until the rendering it reads
// has finished.
DevResult CRenderDeviceGL::DoReadPixels(SurfaceId surface, uint32_t width, uint32_t height,
                                        uint8_t* bgra) {
    if (surface == SURFACE_BACKBUFFER) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFbo);
    } else if (AttachForRead(surface, m_scratchFbo[0])) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_scratchFbo[0]);
    } else {
        BindTarget();
        return DevResult::InvalidCall;
    }
    // Rows are stored top first, so GL's bottom-up read hands them over top first.
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA,
                 GL_UNSIGNED_BYTE, bgra);
    BindTarget();
    return glGetError() == GL_NO_ERROR ? DevResult::Ok : DevResult::InvalidCall;
}
