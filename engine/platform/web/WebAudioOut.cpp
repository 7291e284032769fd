#include "engine/platform/web/WebAudioOut.h"

#include <emscripten.h>

namespace engine {

namespace {

BufferAudio* g_listener = nullptr;

// The output's state lives on Module.nekonazoAudio; without WebAudio (node)
// every call does nothing.
EM_JS(void, nekonazo_audio_open, (), {
    var Context = (typeof AudioContext !== "undefined") ? AudioContext
                : (typeof webkitAudioContext !== "undefined") ? webkitAudioContext : null;
    var a = {ctx: null, master: null, buffers: {}, voices: {}, unlocked: false, suspended: false};
    if (Context) {
        a.ctx = new Context();
        a.master = a.ctx.createGain();
        a.master.connect(a.ctx.destination);
    }
    a.apply = function() {
        if (!a.ctx) return;
        if (a.unlocked && !a.suspended) {
            if (a.ctx.state !== "running") a.ctx.resume().catch(function() {});
        } else if (a.ctx.state === "running") {
            a.ctx.suspend().catch(function() {});
        }
    };
    Module.nekonazoAudio = a;
});

EM_JS(void, nekonazo_audio_close, (), {
    var a = Module.nekonazoAudio;
    if (a && a.ctx) a.ctx.close().catch(function() {});
    Module.nekonazoAudio = null;
});

EM_JS(void, nekonazo_audio_unlock, (), {
    var a = Module.nekonazoAudio;
    if (!a || a.unlocked) return;
    a.unlocked = true;
    a.apply();
});

EM_JS(void, nekonazo_audio_suspend, (int suspended), {
    var a = Module.nekonazoAudio;
    if (!a) return;
    a.suspended = suspended !== 0;
    a.apply();
});

EM_JS(void, nekonazo_audio_upload, (int buffer, int channels, int frames, int rate, const float* samples), {
    var a = Module.nekonazoAudio;
    if (!a || !a.ctx) return;
    var b = a.ctx.createBuffer(channels, frames, rate);
    var first = samples >> 2;
    for (var c = 0; c < channels; ++c) {
        b.getChannelData(c).set(HEAPF32.subarray(first + c * frames, first + (c + 1) * frames));
    }
    a.buffers[buffer] = b;
});

EM_JS(void, nekonazo_audio_start, (int voice, int buffer, int loop, float volume), {
    var a = Module.nekonazoAudio;
    if (!a || !a.ctx || !a.buffers[buffer]) {
        // Nothing plays it: it is over at once.
        if (!loop) _nekonazo_audio_ended(voice);
        return;
    }
    var source = a.ctx.createBufferSource();
    source.buffer = a.buffers[buffer];
    source.loop = loop !== 0;
    var gain = a.ctx.createGain();
    gain.gain.value = volume;
    source.connect(gain);
    gain.connect(a.master);
    source.onended = function() {
        gain.disconnect();
        delete a.voices[voice];
        _nekonazo_audio_ended(voice);
    };
    a.voices[voice] = {source: source, gain: gain};
    source.start();
});

EM_JS(void, nekonazo_audio_stop, (int voice), {
    var a = Module.nekonazoAudio;
    var v = a && a.voices[voice];
    if (!v) return;
    v.source.onended = null;
    try { v.source.stop(); } catch (e) {}
    v.gain.disconnect();
    delete a.voices[voice];
});

EM_JS(void, nekonazo_audio_volume, (int voice, float volume), {
    var a = Module.nekonazoAudio;
    var v = a && a.voices[voice];
    if (v) v.gain.gain.value = volume;
});

EM_JS(void, nekonazo_audio_master, (float volume), {
    var a = Module.nekonazoAudio;
    if (a && a.master) a.master.gain.value = volume;
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void nekonazo_audio_ended(int voice) {
    if (g_listener != nullptr) g_listener->Ended(voice);
}

WebAudioOut::WebAudioOut() { nekonazo_audio_open(); }

WebAudioOut::~WebAudioOut() {
    g_listener = nullptr;
    nekonazo_audio_close();
}

void WebAudioOut::Listen(BufferAudio* audio) { g_listener = audio; }

void WebAudioOut::Unlock() { nekonazo_audio_unlock(); }

void WebAudioOut::Upload(int buffer, const Pcm& pcm) {
    nekonazo_audio_upload(buffer, pcm.channels, static_cast<int>(pcm.frames), pcm.sampleRate, pcm.samples.data());
}

void WebAudioOut::Start(int voice, int buffer, bool loop, float volume) {
    nekonazo_audio_start(voice, buffer, loop ? 1 : 0, volume);
}

void WebAudioOut::Stop(int voice) { nekonazo_audio_stop(voice); }

void WebAudioOut::SetVolume(int voice, float volume) { nekonazo_audio_volume(voice, volume); }

void WebAudioOut::SetMaster(float volume) { nekonazo_audio_master(volume); }

void WebAudioOut::Suspend(bool suspended) { nekonazo_audio_suspend(suspended ? 1 : 0); }

}  // namespace engine
