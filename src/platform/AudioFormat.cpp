#include "platform/AudioFormat.h"

#include <cmath>

bool IsPlayablePcm(const SPcmFormat& format) {
    if (format.formatTag != WAVE_FORMAT_PCM) {
        return false;
    }
    if (format.channels != 1 && format.channels != 2) {
        return false;
    }
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) {
        return false;
    }
    if (format.blockAlign != format.channels * format.bitsPerSample / 8) {
        return false;
    }
    return format.samplesPerSec >= 1 && format.samplesPerSec <= AUDIO_MAX_RATE;
}

float GainFromHundredthsDb(int32_t hundredths) {
    if (hundredths <= AUDIO_SILENCE_HUNDREDTHS) {
        return 0.0f;
    }
    if (hundredths >= 0) {
        return 1.0f;
    }
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

SPanGains PanGainsFromHundredthsDb(int32_t pan) {
    SPanGains gains;
    if (pan < 0) {
        gains.right = GainFromHundredthsDb(pan);
    } else if (pan > 0) {
        gains.left = GainFromHundredthsDb(-pan);
    }
    return gains;
}
