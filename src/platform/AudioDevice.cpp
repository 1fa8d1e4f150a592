/*
 * Plays sound through one shared OpenAL device, to a sound card or to a loopback device whose mix
 * the caller pulls with Render. Buffers of decoded samples, sources and callers of Open each count
 * as a user, and the device closes when the last one goes. A sample is one buffer attached to a
 * source, while a stream gets its own decoder and a small queue of buffers, refilled by the
 * streamer thread or, for rendered output, by Render itself. Open must succeed before sounds are
 * created or played. Where both locks are needed, the device lock is taken before the stream lock.
 */
#include "platform/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <numbers>
#include <thread>

#include "platform/AudioDecoder.h"
#include "platform/LogMgr.h"

namespace {

constexpr int    STREAM_BUFFERS       = 4;
// Four buffers of 8192 frames hold 32768 frames, about 743 ms at 44100 Hz; one buffer lasts about
// 186 ms, so a pass every 10 ms has ample time to replace those played out.
constexpr size_t STREAM_BUFFER_FRAMES = 8192;
constexpr auto   STREAM_PERIOD        = std::chrono::milliseconds(10);
constexpr ALCint MONO_SOURCES         = 2560;  // every key-sound slot keeps its own source
constexpr ALCint STEREO_SOURCES       = 256;
// A rendered output mixes at most this many frames between refills: far less than the three
// buffers a refilled stream holds ahead, so no step of the caller's clock runs one dry.
constexpr uint32_t RENDER_SLICE_FRAMES = 1024;
constexpr uint32_t RENDER_CHANNELS     = 2;

struct SRenderFormat {
    ALCint  rate;
    ALCenum type;
};
// Tried from top to bottom, so 44100 Hz wins over 48000 Hz, and float over 16-bit at the same
// rate.
constexpr SRenderFormat RENDER_FORMATS[] = {{44100, ALC_FLOAT_SOFT},
                                            {44100, ALC_SHORT_SOFT},
                                            {48000, ALC_FLOAT_SOFT},
                                            {48000, ALC_SHORT_SOFT}};

struct SDevice {
    // Where streamLock is needed too, this one is taken first, as RemoveUser and RenderMixed do.
    // Code holding streamLock must not take it, or two threads could wait on each other.
    std::mutex            lock;  // users, open and close
    int                   users         = 0;
    ALCdevice*            device        = nullptr;
    ALCcontext*           context       = nullptr;
    bool                  loggedFailure = false;
    // Null when the extension is missing or the output is rendered; PlayedOffset then falls back
    // to the plain sample offset.
    LPALGETSOURCEI64VSOFT getSourcei64v = nullptr;

    // The rendered output: asked for by UseRenderedOutput, in use while `rendered` is set.
    bool                   wantRendered    = false;
    bool                   rendered        = false;
    LPALCRENDERSAMPLESSOFT renderSamples   = nullptr;
    SRenderFormat          renderFormat    = {0, 0};
    uint64_t               renderRemainder = 0;  // thousandths of a frame owed to the next Render
    // Sized for a full slice of stereo floats, 1024 × 2 × 4 = 8192 bytes; 16-bit output fills only
    // the first half.
    std::vector<uint8_t>   renderBuffer;

    // The streamer refills every playing stream; the stream lock guards the list and each
    // stream's queue against the callers' threads.
    std::mutex              streamLock;
    std::condition_variable wake;
    std::thread             streamer;
    bool                    stopStreamer = false;
};

SDevice& Device() {
    static SDevice s_device;
    return s_device;
}

// Any channel count but 2 is taken as mono and any depth but 8 as 16-bit, so callers must have
// checked the format beforehand.
ALenum AlFormat(uint32_t channels, uint32_t bits) {
    if (bits == 8) {
        return channels == 2 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    }
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

void AddUserLocked(SDevice& d) {
    ++d.users;
}
void RemoveUser();
// Joins a device that is already open and never opens one. The check and the count happen under
// one lock, so the device cannot close between them; each true result must be paired with one
// RemoveUser.
bool AddUserIfOpen() {
    SDevice&              d = Device();
    const std::lock_guard guard(d.lock);
    if (d.context == nullptr) {
        return false;
    }
    AddUserLocked(d);
    return true;
}
void StreamerMain();
void RenderMixed(uint32_t ms, std::vector<float>* mixed);

// The flag is not cleared by a later success, so a client that keeps retrying Open writes a single
// entry, naming the first cause.
void LogFailureOnce(SDevice& d, const char* message) {
    if (!d.loggedFailure) {
        d.loggedFailure = true;
        MRV_LOG_ERROR("%s; the client runs without sound", message);
    }
}

// A loopback device in the first format it takes; null (logged) when OpenAL Soft has none.
ALCdevice* OpenRenderedDevice(SDevice& d) {
    // Loopback is an ALC extension, so its functions are looked up at run time; the null device
    // asks about the library itself, before any device exists.
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_FALSE) {
        LogFailureOnce(d, "no rendered sound output (ALC_SOFT_loopback is missing)");
        return nullptr;
    }
    const auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    const auto isSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    d.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* const device = open != nullptr ? open(nullptr) : nullptr;
    // A device may have opened while one of the other two functions is missing, so it has to be
    // closed again before giving up.
    if (device == nullptr || isSupported == nullptr || d.renderSamples == nullptr) {
        if (device != nullptr) {
            alcCloseDevice(device);
        }
        LogFailureOnce(d, "the rendered sound output could not be opened");
        return nullptr;
    }
    for (const SRenderFormat& format : RENDER_FORMATS) {
        if (isSupported(device, format.rate, ALC_STEREO_SOFT, format.type) == ALC_TRUE) {
            d.renderFormat = format;
            return device;
        }
    }
    alcCloseDevice(device);
    LogFailureOnce(d, "the rendered sound output takes neither 44100 nor 48000 Hz stereo");
    return nullptr;
}

}  // namespace

// ---- device ----------------------------------------------------------------------------------

bool CAudioDevice::Open() {
    SDevice&              d = Device();
    const std::lock_guard guard(d.lock);
    // Later callers share the open device and are only counted, so a change made through
    // UseRenderedOutput has no effect until the device has closed and is opened again.
    if (d.context != nullptr) {
        ++d.users;
        return true;
    }
    const bool       rendered = d.wantRendered;
    ALCdevice* const device   = rendered ? OpenRenderedDevice(d) : alcOpenDevice(nullptr);
    if (device == nullptr) {
        // After a failed rendered open this adds nothing to the log, because OpenRenderedDevice
        // has already reported the exact cause.
        LogFailureOnce(d, "no sound device could be opened");
        return false;
    }
    // A rendered output is plain stereo in the format it was opened for, whatever the user's
    // OpenAL configuration asks of a sound card; the default device keeps its own format.
    std::vector<ALCint> attributes = {ALC_MONO_SOURCES, MONO_SOURCES, ALC_STEREO_SOURCES,
                                      STEREO_SOURCES};
    if (rendered) {
        attributes.insert(
            attributes.end(),
            {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, d.renderFormat.type,
             ALC_FREQUENCY, d.renderFormat.rate, ALC_HRTF_SOFT, ALC_FALSE});
    }
    // OpenAL reads the attribute pairs up to a zero, so this must stay the last entry.
    attributes.push_back(0);
    ALCcontext* const context = alcCreateContext(device, attributes.data());
    // The current context is process-wide: the al* calls on the callers' threads and on the
    // streamer all go to it without naming it. The extension query below also needs it to be
    // current.
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE) {
        if (context != nullptr) {
            alcDestroyContext(context);
        }
        alcCloseDevice(device);
        LogFailureOnce(d, "the sound device gave no context");
        return false;
    }
    d.device        = device;
    d.context       = context;
    // The fields are filled in only after every step has succeeded, so a failed Open leaves
    // context null and can be tried again.
    d.users         = 1;
    d.rendered      = rendered;
    d.getSourcei64v = nullptr;
    // What a rendered output mixed is out: no latency to take off the sources' offsets.
    if (!rendered && alIsExtensionPresent("AL_SOFT_source_latency") == AL_TRUE) {
        d.getSourcei64v =
            reinterpret_cast<LPALGETSOURCEI64VSOFT>(alGetProcAddress("alGetSourcei64vSOFT"));
    }
    if (rendered) {
        d.renderRemainder = 0;
        d.renderBuffer.resize(RENDER_SLICE_FRAMES * RENDER_CHANNELS * sizeof(float));
        return true;  // Render refills the streams; no thread of its own
    }
    // The previous close left this flag true; a new streamer would leave its loop at once if it
    // were not cleared before the thread starts.
    d.stopStreamer = false;
    d.streamer     = std::thread(StreamerMain);
    return true;
}

// Gives back the use taken by one successful Open. The device itself stays open while sounds with
// buffers or sources still count as users.
void CAudioDevice::Close() {
    RemoveUser();
}

bool CAudioDevice::IsOpen() {
    SDevice&              d = Device();
    const std::lock_guard guard(d.lock);
    return d.context != nullptr;
}

bool CAudioDevice::HasSourceLatency() {
    return Device().getSourcei64v != nullptr;
}

void CAudioDevice::UseRenderedOutput(bool rendered) {
    SDevice&              d = Device();
    const std::lock_guard guard(d.lock);
    d.wantRendered = rendered;
}

// Returns 0 when no device is open or when it is a sound card, so the result also tells whether
// Render will produce anything.
uint32_t CAudioDevice::GetRenderedRate() {
    SDevice&              d = Device();
    const std::lock_guard guard(d.lock);
    return d.rendered && d.context != nullptr ? static_cast<uint32_t>(d.renderFormat.rate) : 0;
}

void CAudioDevice::Render(uint32_t ms) {
    RenderMixed(ms, nullptr);
}

void CAudioDevice::RenderInto(uint32_t ms, std::vector<float>& mixed) {
    RenderMixed(ms, &mixed);
}

namespace {

// Drops one use, and the last one shuts the device down: stop the streamer, wait for it, then
// destroy the context. A call with no users left does nothing.
void RemoveUser() {
    SDevice&         d = Device();
    std::unique_lock guard(d.lock);
    if (d.users == 0 || --d.users > 0) {
        return;
    }
    {
        // The streamer tests the flag and starts its wait under this same lock, so the notify
        // below cannot fall between the two and be lost.
        const std::lock_guard streams(d.streamLock);
        d.stopStreamer = true;
    }
    d.wake.notify_all();
    std::thread streamer = std::move(d.streamer);
    guard.unlock();
    // Rendered output starts no thread, so there may be nothing to join.
    if (streamer.joinable()) {
        streamer.join();
    }
    guard.lock();
    if (d.users > 0 || d.context == nullptr) {
        return;
    }
    // OpenAL wants this order: a context must not be current when it is destroyed, and a device
    // can be closed only once its contexts are gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(d.context);
    alcCloseDevice(d.device);
    d.context       = nullptr;
    d.device        = nullptr;
    d.getSourcei64v = nullptr;
    d.rendered      = false;
}

}  // namespace

// ---- sounds ----------------------------------------------------------------------------------

CAudioSound::~CAudioSound() {
    // A nonzero buffer stands for one device use, taken in CreatePcm. The buffer is deleted first,
    // while that use still keeps the context alive. Streams have no buffer here and hold no use.
    if (m_buffer != 0) {
        alDeleteBuffers(1, &m_buffer);
        RemoveUser();
    }
}

uint32_t CAudioSound::GetLengthMs() const {
    // 66150 frames at 44100 Hz give 1500 ms; a part of a millisecond is dropped. An unset rate
    // gives 0 rather than a division by zero.
    return m_rate == 0 ? 0 : static_cast<uint32_t>(m_frames * 1000 / m_rate);
}

std::shared_ptr<CAudioSound> CAudioSound::CreatePcm(const SPcmFormat&        format,
                                                    std::span<const uint8_t> pcm) {
    // Refuses data shorter than one frame, and data whose size would not fit the 32-bit signed
    // ALsizei passed to alBufferData.
    if (!IsPlayablePcm(format) || pcm.size() < format.blockAlign ||
        pcm.size() > static_cast<size_t>(INT32_MAX)) {
        return nullptr;
    }
    if (!AddUserIfOpen()) {
        return nullptr;
    }
    std::shared_ptr<CAudioSound> sound(new CAudioSound);
    // alGetError returns and clears a stored error, so an old one is flushed here; otherwise it
    // would be blamed on alGenBuffers.
    alGetError();
    alGenBuffers(1, &sound->m_buffer);
    if (alGetError() != AL_NO_ERROR) {
        // With the buffer at 0 the destructor leaves the device use alone, so it is returned here
        // by hand and exactly once.
        sound->m_buffer = 0;
        RemoveUser();
        return nullptr;
    }
    // Cuts off a partial frame at the end: 1003 bytes with a blockAlign of 4 become 1000 bytes,
    // which is 250 frames.
    const size_t bytes = pcm.size() - pcm.size() % format.blockAlign;
    alBufferData(sound->m_buffer, AlFormat(format.channels, format.bitsPerSample), pcm.data(),
                 static_cast<ALsizei>(bytes), static_cast<ALsizei>(format.samplesPerSec));
    if (alGetError() != AL_NO_ERROR) {
        return nullptr;  // the destructor frees the buffer and the device use
    }
    sound->m_kind   = Kind::Sample;
    sound->m_rate   = format.samplesPerSec;
    sound->m_frames = bytes / format.blockAlign;
    return sound;
}

std::shared_ptr<CAudioSound> CAudioSound::CreateSample(std::vector<uint8_t> bytes,
                                                       const char*          name) {
    // Spares the decoding work when there is no device; CreatePcm checks again as it takes its
    // use, since the device may close meanwhile.
    if (!CAudioDevice::IsOpen()) {
        return nullptr;
    }
    const std::optional<SDecodedSound> decoded = DecodeWholeSound(std::move(bytes), name);
    if (!decoded) {
        return nullptr;
    }
    SPcmFormat format;
    format.formatTag                 = WAVE_FORMAT_PCM;
    format.channels                  = static_cast<uint16_t>(decoded->channels);
    format.samplesPerSec             = decoded->rate;
    format.bitsPerSample             = 16;
    // Two bytes per sample: 2 for mono and 4 for stereo, which at 44100 Hz makes 176400 bytes per
    // second.
    format.blockAlign                = static_cast<uint16_t>(2 * decoded->channels);
    format.avgBytesPerSec            = format.samplesPerSec * format.blockAlign;
    const auto* const            pcm = reinterpret_cast<const uint8_t*>(decoded->samples.data());
    std::shared_ptr<CAudioSound> sound =
        CreatePcm(format, {pcm, decoded->samples.size() * sizeof(int16_t)});
    if (sound) {
        sound->m_name = name;
    }
    return sound;
}

std::shared_ptr<CAudioSound> CAudioSound::CreateStream(std::vector<uint8_t> bytes,
                                                       const char*          name) {
    if (!CAudioDevice::IsOpen()) {
        return nullptr;
    }
    // Opened once here so that a broken file is refused before anything plays.
    const std::unique_ptr<IAudioDecoder> probe = OpenAudioDecoder(bytes, name);
    if (!probe) {
        return nullptr;
    }
    std::shared_ptr<CAudioSound> sound(new CAudioSound);
    sound->m_kind   = Kind::Stream;
    sound->m_rate   = probe->GetRate();
    sound->m_frames = probe->GetTotalFrames();
    sound->m_bytes  = std::move(bytes);
    sound->m_name   = name;
    return sound;
}

// ---- sources ---------------------------------------------------------------------------------

struct SAudioStream {
    // Mirrors one buffer in OpenAL's own queue. Keeping the start per buffer lets a position be
    // found even when the queue holds the end of a loop followed by its beginning.
    struct SQueued {
        ALuint   buffer;
        uint64_t start;  // frame of the sound where the buffer's data begins
        uint32_t frames;
    };

    // Borrowed from the CAudioSource, which deletes it; the buffers belong to the stream and are
    // always either in `free` or in `queued`.
    ALuint                         source = 0;
    std::unique_ptr<IAudioDecoder> decoder;
    ALenum                         format    = AL_NONE;
    uint32_t                       channels  = 0;
    uint32_t                       rate      = 0;
    bool                           loop      = false;
    bool                           ended     = false;  // the decoder has nothing more
    bool                           wantPlay  = false;  // restart after an underrun
    uint64_t                       nextFrame = 0;      // frame the decoder reads next
    uint64_t                       endFrame  = 0;      // end of the last buffer played out
    std::vector<ALuint>            free;
    std::deque<SQueued>            queued;
    std::vector<int16_t>           scratch;

    // Plain pointers that own nothing: a stream must be taken out under streamLock before it is
    // destroyed, as DetachStream does.
    static std::vector<SAudioStream*>& List() {
        static std::vector<SAudioStream*> s_list;
        return s_list;
    }

    // OpenAL hands buffers back in the order they were queued, so the front entry always describes
    // the one just returned. endFrame remembers where it stopped, for when the queue becomes
    // empty.
    void Unqueue() {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0 && !queued.empty()) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            endFrame = queued.front().start + queued.front().frames;
            queued.pop_front();
            free.push_back(buffer);
        }
    }

    // Decodes into every free buffer; a buffer never spans the loop point.
    void Fill() {
        while (!free.empty() && !ended) {
            size_t got = decoder->Read(scratch.data(), STREAM_BUFFER_FRAMES);
            // At the end of a looping sound the decoder goes back to the start and reads again. If
            // that yields nothing either, the stream ends instead of going round forever.
            if (got == 0 && loop && nextFrame > 0 && decoder->SeekFrame(0)) {
                nextFrame = 0;
                got       = decoder->Read(scratch.data(), STREAM_BUFFER_FRAMES);
            }
            if (got == 0) {
                ended = true;
                break;
            }
            const ALuint buffer = free.back();
            free.pop_back();
            alBufferData(buffer, format, scratch.data(),
                         static_cast<ALsizei>(got * channels * sizeof(int16_t)),
                         static_cast<ALsizei>(rate));
            alSourceQueueBuffers(source, 1, &buffer);
            // Records the frame before nextFrame advances: after a full first buffer, the second
            // is stored with start 8192.
            queued.push_back({buffer, nextFrame, static_cast<uint32_t>(got)});
            nextFrame += got;
        }
    }

    // Unqueue has to come first. It frees the buffers that Fill needs, and alSourcePlay on a
    // stopped source begins at the head of the queue, so played buffers left there would be heard
    // again.
    void Refill() {
        Unqueue();
        Fill();
        if (wantPlay && !queued.empty()) {
            ALint state = AL_STOPPED;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING && state != AL_PAUSED) {
                alSourcePlay(source);  // an underrun stopped it
            }
        }
    }

    // A stopped source alone may just be an underrun. The stream is over only when the decoder has
    // nothing more and every queued buffer has been played.
    bool Finished() const {
        if (!ended) {
            return false;
        }
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state != AL_STOPPED) {
            return false;
        }
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        return static_cast<size_t>(processed) >= queued.size();
    }
};

namespace {

void StreamerMain() {
    SDevice&         d = Device();
    std::unique_lock guard(d.streamLock);
    while (!d.stopStreamer) {
        for (SAudioStream* const stream : SAudioStream::List()) {
            stream->Refill();
        }
        // The wait releases streamLock, which is when callers get to change the list or a queue.
        // An early wake-up does no harm, as it only brings the next refill forward.
        d.wake.wait_for(guard, STREAM_PERIOD);
    }
}

// The frames of `ms` at the output's rate, carrying the fraction over, so that steps of any size
// add up to the same frames as one render of their sum.
void RenderMixed(uint32_t ms, std::vector<float>* mixed) {
    SDevice&              d = Device();
    // Held for the whole render, so the device cannot be closed between slices.
    const std::lock_guard guard(d.lock);
    if (!d.rendered || d.context == nullptr) {
        return;
    }
    const uint64_t thousandths =
        uint64_t{ms} * static_cast<uint64_t>(d.renderFormat.rate) + d.renderRemainder;
    // At 44100 Hz, 1 ms is 44100 thousandths: 44 frames, with 100 carried over. Ten such steps
    // give 441 frames, the same as one step of 10 ms.
    uint64_t left     = thousandths / 1000;
    d.renderRemainder = thousandths % 1000;
    while (left > 0) {
        const auto slice = static_cast<uint32_t>(std::min<uint64_t>(left, RENDER_SLICE_FRAMES));
        {
            const std::lock_guard streams(d.streamLock);
            // Refilled before each slice, since no thread does it here. A long step therefore
            // keeps its streams fed all the way through.
            for (SAudioStream* const stream : SAudioStream::List()) {
                stream->Refill();
            }
            d.renderSamples(d.device, d.renderBuffer.data(), static_cast<ALCsizei>(slice));
        }
        left -= slice;
        if (mixed == nullptr) {
            continue;
        }
        const size_t samples = size_t{slice} * RENDER_CHANNELS;
        const size_t first   = mixed->size();
        // The mix is appended after whatever the caller's vector already holds.
        mixed->resize(first + samples);
        if (d.renderFormat.type == ALC_FLOAT_SOFT) {
            std::memcpy(mixed->data() + first, d.renderBuffer.data(), samples * sizeof(float));
            continue;
        }
        for (size_t i = 0; i < samples; ++i) {
            int16_t sample = 0;
            // 16-bit output is scaled to the float range: -32768 becomes -1.0 and 16384 becomes
            // 0.5.
            std::memcpy(&sample, d.renderBuffer.data() + i * sizeof(int16_t), sizeof(sample));
            (*mixed)[first + i] = static_cast<float>(sample) / 32768.0f;
        }
    }
}

// Played frames: the source's offset less what the device still holds back.
int64_t PlayedOffset(ALuint source, uint32_t rate) {
    SDevice& d     = Device();
    ALint    state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (d.getSourcei64v != nullptr) {
        ALint64SOFT values[2] = {0, 0};
        d.getSourcei64v(source, AL_SAMPLE_OFFSET_LATENCY_SOFT, values);
        // The offset comes as 32.32 fixed point, so the shift leaves whole frames. The second
        // value is the latency in nanoseconds: 20000000 at 44100 Hz takes off 882 frames. Just
        // after a start this can go below zero, hence the clamp.
        int64_t frames = values[0] >> 32;
        if (state == AL_PLAYING) {
            frames -= values[1] * static_cast<int64_t>(rate) / 1000000000;
        }
        return std::max<int64_t>(frames, 0);
    }
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    return offset;
}

}  // namespace

CAudioSource::CAudioSource() = default;

CAudioSource::~CAudioSource() {
    // The stream's buffers and the source go before the sound is released, because OpenAL refuses
    // to delete a buffer that is still attached to a source. The device use is given back last,
    // since all of these calls need the context.
    DetachStream();
    if (m_source != 0) {
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
        m_sound.reset();
        RemoveUser();
    }
}

// Creates the source on the first Play and keeps it until destruction, along with one device use.
// Gain and pan set earlier are only stored, so they are applied here.
bool CAudioSource::EnsureSource() {
    if (m_source != 0) {
        return true;
    }
    if (!AddUserIfOpen()) {
        return false;
    }
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        RemoveUser();
        MRV_LOG_WARNING("no free sound source");
        return false;
    }
    m_source = source;
    // Placed relative to the listener and with no distance falloff, the position serves only to
    // pan and does not change the loudness.
    alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
    ApplyGain();
    return true;
}

void CAudioSource::DetachStream() {
    if (!m_stream) {
        return;
    }
    SDevice& d = Device();
    {
        const std::lock_guard guard(d.streamLock);
        auto&                 list = SAudioStream::List();
        // Once off the list, neither the streamer nor Render can reach the stream, so the rest
        // runs without the lock.
        list.erase(std::remove(list.begin(), list.end(), m_stream.get()), list.end());
    }
    alSourceStop(m_source);
    // Clearing AL_BUFFER on the stopped source releases its whole queue; queued buffers could not
    // be deleted.
    alSourcei(m_source, AL_BUFFER, 0);
    for (const SAudioStream::SQueued& q : m_stream->queued) {
        m_stream->free.push_back(q.buffer);
    }
    alDeleteBuffers(static_cast<ALsizei>(m_stream->free.size()), m_stream->free.data());
    m_stream.reset();
}

bool CAudioSource::Play(std::shared_ptr<const CAudioSound> sound, AudioLoop loop, bool paused) {
    if (!sound || !EnsureSource()) {
        return false;
    }
    DetachStream();
    alSourceStop(m_source);
    // Detaches the old buffer before m_sound is replaced, as that may drop the last reference to
    // the old sound and delete its buffer.
    alSourcei(m_source, AL_BUFFER, 0);
    m_sound         = std::move(sound);
    m_started       = false;
    m_positionFloor = 0;
    m_paused        = paused;

    if (m_sound->GetKind() == CAudioSound::Kind::Sample) {
        alSourcei(m_source, AL_BUFFER, static_cast<ALint>(m_sound->m_buffer));
        alSourcei(m_source, AL_LOOPING, loop == AudioLoop::Forever ? AL_TRUE : AL_FALSE);
        if (!paused) {
            alSourcePlay(m_source);
        }
        m_started = true;
        return true;
    }

    auto stream     = std::make_unique<SAudioStream>();
    stream->decoder = OpenAudioDecoder(m_sound->m_bytes, m_sound->m_name.c_str());
    if (!stream->decoder) {
        return false;
    }
    // A source that loops would repeat its queue and never report buffers as processed, so a
    // stream loops in Fill instead. The flag may be left over from a looping sample.
    alSourcei(m_source, AL_LOOPING, AL_FALSE);
    stream->source   = m_source;
    stream->channels = stream->decoder->GetChannels();
    stream->rate     = stream->decoder->GetRate();
    stream->format   = AlFormat(stream->channels, 16);
    stream->loop     = loop == AudioLoop::Forever;
    stream->scratch.resize(STREAM_BUFFER_FRAMES * stream->channels);
    stream->free.resize(STREAM_BUFFERS);
    alGetError();
    alGenBuffers(STREAM_BUFFERS, stream->free.data());
    if (alGetError() != AL_NO_ERROR) {
        return false;
    }
    // The stream is not on the list yet, so no lock is needed, and playback starts with a filled
    // queue.
    stream->Fill();
    stream->wantPlay = !paused;
    if (!paused && !stream->queued.empty()) {
        alSourcePlay(m_source);
    }
    SDevice& d = Device();
    m_stream   = std::move(stream);
    {
        const std::lock_guard guard(d.streamLock);
        SAudioStream::List().push_back(m_stream.get());
    }
    m_started = true;
    return true;
}

// Keeps the source for the next Play, but clears m_started, so Resume and SetPositionMs do nothing
// until then.
void CAudioSource::Stop() {
    if (m_source == 0) {
        return;
    }
    DetachStream();
    alSourceStop(m_source);
    alSourceRewind(m_source);
    m_started       = false;
    m_positionFloor = 0;
    m_paused        = false;
}

void CAudioSource::Pause() {
    if (m_source == 0 || !m_started) {
        return;
    }
    // Under the lock, a refill cannot see wantPlay still set and restart the source just after it
    // was paused.
    const std::lock_guard guard(Device().streamLock);
    if (m_stream) {
        m_stream->wantPlay = false;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        alSourcePause(m_source);
    }
    m_paused = true;
}

void CAudioSource::Resume() {
    if (m_source == 0 || !m_started) {
        return;
    }
    const std::lock_guard guard(Device().streamLock);
    m_paused    = false;
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (m_stream) {
        // Set even if nothing is queued yet; the next Refill then starts the source as soon as it
        // has data.
        m_stream->wantPlay = true;
        if (state != AL_PLAYING && !m_stream->queued.empty()) {
            alSourcePlay(m_source);
        }
        return;
    }
    // A sample that was held ready or paused; one that ran to its end stays ended.
    if (state == AL_PAUSED || state == AL_INITIAL) {
        alSourcePlay(m_source);
    }
}

// Means "not finished": a paused sound, or one held ready by Play, still counts as playing, and so
// does a stream in an underrun.
bool CAudioSource::IsPlaying() const {
    if (m_source == 0 || !m_started) {
        return false;
    }
    if (m_stream) {
        const std::lock_guard guard(Device().streamLock);
        return !m_stream->Finished();
    }
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state != AL_STOPPED;
}

void CAudioSource::SetGain(float gain) {
    m_gain = std::clamp(gain, 0.0f, 1.0f);
    ApplyGain();
}

void CAudioSource::SetPan(SPanGains pan) {
    m_pan = pan;
    ApplyGain();
}

// The louder side sets the gain; the balance between the sides turns the source towards it.
void CAudioSource::ApplyGain() {
    if (m_source == 0) {
        return;
    }
    // With left 0.5 and right 1.0 the gain factor is 1.0 and the balance 0.5, an angle of 45
    // degrees, which puts the source at about (0.71, 0, -0.71). Negative z is straight ahead,
    // where equal sides or full silence leave it.
    const float louder = std::max(m_pan.left, m_pan.right);
    alSourcef(m_source, AL_GAIN, m_gain * louder);
    const float balance = louder > 0.0f ? (m_pan.right - m_pan.left) / louder : 0.0f;
    const float angle   = balance * std::numbers::pi_v<float> / 2;
    alSource3f(m_source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
}

// Right after a resume the device latency would pull the played position back behind the one
// reported while paused; a clock must hold instead. A loop back to the start is let through.
uint64_t CAudioSource::GetPositionFrames() const {
    if (!m_sound) {
        return 0;
    }
    const uint64_t position = ReadPositionFrames();
    // At 44100 Hz with 44100 already reported, a reading of 43218 is held at 44100, while 500 lies
    // more than half a second back and is accepted as a loop.
    if (position >= m_positionFloor || m_positionFloor - position > m_sound->GetRate() / 2) {
        m_positionFloor = position;
    }
    return m_positionFloor;
}

uint64_t CAudioSource::ReadPositionFrames() const {
    if (m_source == 0 || !m_started || !m_sound) {
        return 0;
    }
    if (!m_stream) {
        return static_cast<uint64_t>(PlayedOffset(m_source, m_sound->GetRate()));
    }
    // The lock keeps OpenAL's offset and our queue in step: an Unqueue between the two reads would
    // shift the frame the offset counts from.
    const std::lock_guard guard(Device().streamLock);
    const SAudioStream&   s = *m_stream;
    if (s.queued.empty()) {
        // Everything was played and unqueued, so the position stays at the end of the last buffer.
        return s.endFrame;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
        // Ran out: everything processed is played; an underrun waits at the next buffer.
        ALint processed = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        if (processed <= 0) {
            return s.queued.front().start;
        }
        const size_t last = std::min<size_t>(static_cast<size_t>(processed), s.queued.size()) - 1;
        return s.queued[last].start + s.queued[last].frames;
    }
    // The offset counts from the first buffer still queued.
    uint64_t offset = static_cast<uint64_t>(PlayedOffset(m_source, s.rate));
    // With buffers starting at 8192 and 16384, an offset of 10000 passes the first one's 8192
    // frames and lands 1808 into the second, at frame 18192.
    for (const SAudioStream::SQueued& q : s.queued) {
        if (offset < q.frames) {
            return q.start + offset;
        }
        offset -= q.frames;
    }
    return s.queued.back().start + s.queued.back().frames;
}

uint32_t CAudioSource::GetPositionMs() const {
    if (!m_sound || m_sound->GetRate() == 0) {
        return 0;
    }
    return static_cast<uint32_t>(GetPositionFrames() * 1000 / m_sound->GetRate());
}

void CAudioSource::SetPositionMs(uint32_t ms) {
    if (m_source == 0 || !m_started || !m_sound) {
        return;
    }
    uint64_t frame  = uint64_t{ms} * m_sound->GetRate() / 1000;
    // Without this reset, a seek back by less than half a second would be hidden by the position
    // floor.
    m_positionFloor = 0;
    if (!m_stream) {
        frame = std::min(frame, m_sound->GetLengthFrames());
        alSourcei(m_source, AL_SAMPLE_OFFSET,
                  static_cast<ALint>(std::min<uint64_t>(frame, INT32_MAX)));
        return;
    }
    const std::lock_guard guard(Device().streamLock);
    SAudioStream&         s = *m_stream;
    alSourceStop(m_source);
    // Takes all buffers off the source, so that what was decoded for the old position is not
    // heard; Fill then reuses them from the new one.
    alSourcei(m_source, AL_BUFFER, 0);
    for (const SAudioStream::SQueued& q : s.queued) {
        s.free.push_back(q.buffer);
    }
    s.queued.clear();
    alSourceRewind(m_source);
    if (!s.decoder->SeekFrame(frame)) {
        MRV_LOG_WARNING("%s: cannot seek to %u ms", m_sound->m_name.c_str(), ms);
        // A failed seek starts the sound over, and the frame counters must follow, or the reported
        // positions would not match what is heard.
        frame = 0;
        s.decoder->SeekFrame(0);
    }
    s.nextFrame = frame;
    s.endFrame  = frame;
    // Lets a stream that had reached its end decode again; with wantPlay still set it also starts
    // playing again.
    s.ended     = false;
    s.Fill();
    if (s.wantPlay && !s.queued.empty()) {
        alSourcePlay(m_source);
    }
}
