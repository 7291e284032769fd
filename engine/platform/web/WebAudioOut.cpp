/*
 * Plays numbered voices from numbered sample buffers through WebAudio: the C++ methods are thin
 * calls into JavaScript, which keeps the context, buffers and voices in one object. Samples arrive
 * either ready, through Upload, or as a file the browser decodes later. A voice started during the
 * decoding waits for its buffer and starts when that arrives. Ends of voices and results of
 * decoding come back through two exported C functions to the listener set by Listen.
 */
#include "engine/platform/web/WebAudioOut.h"

#include <emscripten.h>

namespace engine {

namespace {

// Shared by the whole page, since the exported callbacks carry no object; while it is null, their
// events are dropped.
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
    // Voices started on a buffer still being decoded wait in a.waiting
    // (voice numbers by buffer; their settings in a.voices, no source yet).
    a.waiting = {};
    a.play = function(voice, buffer, loop, volume) {
        // A WebAudio source can be started only once, so each play makes a new one.
        var source = a.ctx.createBufferSource();
        source.buffer = a.buffers[buffer];
        source.loop = loop;
        var gain = a.ctx.createGain();
        gain.gain.value = volume;
        source.connect(gain);
        gain.connect(a.master);
        // Fires when a source that does not loop runs out. Stop clears this handler first, so a
        // stopped voice is not reported as ended.
        source.onended = function() {
            gain.disconnect();
            delete a.voices[voice];
            _nekonazo_audio_ended(voice);
        };
        a.voices[voice] = {source: source, gain: gain};
        source.start();
    };
    // Buffer `buffer` is there (decoded, or handed over) or never will be
    // (`b` null): the voices waiting for it start, or end.
    a.arrived = function(buffer, b) {
        // The list leaves a.waiting before the voices run, so a later start on this buffer no
        // longer waits.
        var waiting = a.waiting[buffer] || [];
        delete a.waiting[buffer];
        if (b) a.buffers[buffer] = b;
        waiting.forEach(function(voice) {
            var v = a.voices[voice];
            // A voice stopped meanwhile has no entry. One stopped and started again during the
            // wait is listed twice: the first pass plays it, the second finds its source and skips
            // it.
            if (!v || v.source) return;
            delete a.voices[voice];
            if (b) {
                a.play(voice, buffer, v.loop, v.volume);
            } else if (!v.loop) {
                _nekonazo_audio_ended(voice);
            }
        });
    };
    a.apply = function() {
        if (!a.ctx) return;
        // Sound needs both conditions: after Suspend(true), Unlock alone leaves the context paused
        // until Suspend(false).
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

// Browsers hold sound back until the user acts on the page. The flag stays set, so repeated calls
// cost nothing.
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
        // Samples lie channel after channel, not interleaved: with 2 channels of 100 frames,
        // channel 1 is floats 100 to 199. The shift turns the byte address into an index of
        // HEAPF32, and set copies the samples out of the heap.
        b.getChannelData(c).set(HEAPF32.subarray(first + c * frames, first + (c + 1) * frames));
    }
    a.arrived(buffer, b);
});

EM_JS(int, nekonazo_audio_decodes, (), {
    var a = Module.nekonazoAudio;
    return a && a.ctx && typeof a.ctx.decodeAudioData === "function" ? 1 : 0;
});

// The browser decodes the file on a thread of its own; the frame loop goes
// on meanwhile.
EM_JS(void, nekonazo_audio_upload_file, (int buffer, const char* file), {
    var a = Module.nekonazoAudio;
    a.waiting[buffer] = [];
    var bytes;
    try {
        bytes = FS.readFile(UTF8ToString(file));
    } catch (e) {
        // Reported before UploadFile returns. The waiting list stays, so its voices are held until
        // an upload or a drop of this buffer.
        _nekonazo_audio_decoded(buffer, 0);
        return;
    }
    var data = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength
        ? bytes.buffer : bytes.slice().buffer;
    var done = false;
    var answer = function(b) {
        // A failure can come through the callback, the promise and the catch below; only the first
        // answer counts.
        if (done) return;
        done = true;
        // Waiting voices start before the listener hears of the decoding; on failure they go on
        // waiting.
        if (b) a.arrived(buffer, b);
        _nekonazo_audio_decoded(buffer, b ? 1 : 0);
    };
    try {
        var p = a.ctx.decodeAudioData(data, answer, function() { answer(null); });
        if (p && p.catch) p.catch(function() { answer(null); });
    } catch (e) {
        answer(null);
    }
});

// Ends the wait for a buffer: its waiting voices are forgotten, and those that do not loop are
// reported ended.
EM_JS(void, nekonazo_audio_drop, (int buffer), {
    var a = Module.nekonazoAudio;
    if (a && a.ctx) a.arrived(buffer, null);
});

EM_JS(void, nekonazo_audio_start, (int voice, int buffer, int loop, float volume), {
    var a = Module.nekonazoAudio;
    if (a && a.ctx && a.waiting[buffer]) {
        // A null source marks a waiting voice; the settings kept here are used once the buffer
        // arrives.
        a.voices[voice] = {source: null, loop: loop !== 0, volume: volume};
        a.waiting[buffer].push(voice);
        return;
    }
    if (!a || !a.ctx || !a.buffers[buffer]) {
        // Nothing plays it: it is over at once.
        if (!loop) _nekonazo_audio_ended(voice);
        return;
    }
    a.play(voice, buffer, loop !== 0, volume);
});

// For a waiting voice, removing the entry is enough, as a.arrived skips numbers without one.
EM_JS(void, nekonazo_audio_stop, (int voice), {
    var a = Module.nekonazoAudio;
    var v = a && a.voices[voice];
    if (!v) return;
    delete a.voices[voice];
    if (!v.source) return;
    v.source.onended = null;
    try { v.source.stop(); } catch (e) {}
    v.gain.disconnect();
});

EM_JS(void, nekonazo_audio_volume, (int voice, float volume), {
    var a = Module.nekonazoAudio;
    var v = a && a.voices[voice];
    if (v && v.source) {
        v.gain.gain.value = volume;
    } else if (v) {
        // Still waiting: the new volume applies when the voice starts.
        v.volume = volume;
    }
});

EM_JS(void, nekonazo_audio_master, (float volume), {
    var a = Module.nekonazoAudio;
    if (a && a.master) a.master.gain.value = volume;
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void nekonazo_audio_ended(int voice) {
    if (g_listener != nullptr) g_listener->Ended(voice);
}

extern "C" EMSCRIPTEN_KEEPALIVE void nekonazo_audio_decoded(int buffer, int ok) {
    if (g_listener != nullptr) g_listener->FileDecoded(buffer, ok != 0);
}

WebAudioOut::WebAudioOut() {
    // Must come first: the decoding check looks at the context made here.
    nekonazo_audio_open();
    decodes_ = nekonazo_audio_decodes() != 0;
}

WebAudioOut::~WebAudioOut() {
    // Cleared before closing, so that late events from the browser reach no listener.
    g_listener = nullptr;
    nekonazo_audio_close();
}

void WebAudioOut::Listen(BufferAudio* audio) { g_listener = audio; }

void WebAudioOut::Unlock() { nekonazo_audio_unlock(); }

void WebAudioOut::Upload(int buffer, const Pcm& pcm) {
    nekonazo_audio_upload(buffer, pcm.channels, static_cast<int>(pcm.frames), pcm.sampleRate, pcm.samples.data());
}

void WebAudioOut::UploadFile(int buffer, const std::filesystem::path& file) {
    nekonazo_audio_upload_file(buffer, file.c_str());
}

void WebAudioOut::Drop(int buffer) { nekonazo_audio_drop(buffer); }

void WebAudioOut::Start(int voice, int buffer, bool loop, float volume) {
    nekonazo_audio_start(voice, buffer, loop ? 1 : 0, volume);
}

void WebAudioOut::Stop(int voice) { nekonazo_audio_stop(voice); }

void WebAudioOut::SetVolume(int voice, float volume) { nekonazo_audio_volume(voice, volume); }

void WebAudioOut::SetMaster(float volume) { nekonazo_audio_master(volume); }

void WebAudioOut::Suspend(bool suspended) { nekonazo_audio_suspend(suspended ? 1 : 0); }

}  // namespace engine
