#include "backends/browser/BrowserBackend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "backends/gl/Frame.h"
#include "backends/gl/GlRenderer.h"
#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/render/draw.h"
#include "engine/ui/ui.h"

EM_JS(void, prism_page_status, (const char* text), {
    var line = document.getElementById('status');
    if (!line) return;
    var t = UTF8ToString(text);
    line.textContent = t;
    line.style.display = t ? "" : "none";
});

EM_JS(void, prism_page_state, (const char* key, const char* value), {
    document.body.dataset[UTF8ToString(key)] = UTF8ToString(value);
});

EM_JS(char*, prism_query_parameter, (const char* name), {
    var v = new URLSearchParams(location.search).get(UTF8ToString(name)) || "";
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});

// The canvas's place on the page in CSS pixels: left, top, width, height.
EM_JS(void, prism_canvas_rect, (const char* selector, double* out), {
    var canvas = document.querySelector(UTF8ToString(selector));
    var r = canvas ? canvas.getBoundingClientRect() : {left: 0, top: 0, width: 1, height: 1};
    HEAPF64[out >> 3] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
    HEAPF64[(out >> 3) + 2] = r.width;
    HEAPF64[(out >> 3) + 3] = r.height;
});

// How far the page's safe area reaches into the canvas on each side, in CSS pixels: left,
// bottom, right, top (0 where the canvas stands clear of that edge).
EM_JS(void, prism_safe_insets, (const char* selector, double* out), {
    var box = document.getElementById('safe-area');
    var canvas = document.querySelector(UTF8ToString(selector));
    var v = [0, 0, 0, 0];
    if (box && canvas) {
        var s = getComputedStyle(box);
        var r = canvas.getBoundingClientRect();
        var w = window.innerWidth, h = window.innerHeight;
        v = [parseFloat(s.paddingLeft) - r.left, parseFloat(s.paddingBottom) - (h - r.bottom),
             parseFloat(s.paddingRight) - (w - r.right), parseFloat(s.paddingTop) - r.top];
    }
    for (var i = 0; i < 4; ++i) HEAPF64[(out >> 3) + i] = v[i] > 0 ? v[i] : 0;
});

EM_JS(void, prism_vibrate, (const int* ms, int count), {
    if (typeof navigator.vibrate !== 'function') return;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    navigator.vibrate(Array.from(HEAP32.subarray(ms >> 2, (ms >> 2) + count)));
});

// A level picture the page was handed (dropped on it or picked with its button), kept by
// the page's script until the game takes it. Its size first, then the bytes and the name.
EM_JS(int, prism_dropped_size, (), {
    var f = Module.droppedPicture;
    return f ? Math.min(f.bytes.length, 0x7fffffff) : -1;
});
EM_JS(char*, prism_take_dropped, (unsigned char* out, int copy), {
    var f = Module.droppedPicture;
    Module.droppedPicture = null;
    if (!f) return 0;
    if (copy) HEAPU8.set(f.bytes, out);
    var n = lengthBytesUTF8(f.name) + 1;
    var p = _malloc(n);
    stringToUTF8(f.name, p, n);
    return p;
});

namespace backends::browser {
namespace {

struct State {
    engine::Engine* engine = nullptr;
    Options options;
    Hooks hooks;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::unique_ptr<gl::GlRenderer> renderer;
    std::vector<engine::ui::DrawItem> uiItems;
    double lastMs = 0.0;
    bool hidden = false;
    bool blurred = false;
    bool contextLost = false;
    bool paused = false;
    bool mouseDown = false;
    long touchId = -1;  // the finger that is the pointer; -1: none
    int width = 1, height = 1;
};

State& state() {
    static State s;
    return s;
}

// The page's CSS pixels (clientX, clientY) to drawing-buffer pixels of the canvas with the
// origin bottom-left. emscripten's own canvas coordinates are not filled in any more.
glm::vec2 Pixels(double clientX, double clientY) {
    State& s = state();
    double r[4];
    prism_canvas_rect(s.options.canvas.c_str(), r);
    const double sx = s.width / std::max(r[2], 1.0), sy = s.height / std::max(r[3], 1.0);
    return {static_cast<float>((clientX - r[0]) * sx), static_cast<float>(s.height - (clientY - r[1]) * sy)};
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
    State& s = state();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const glm::vec2 p = Pixels(t.clientX, t.clientY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && s.touchId < 0 && !s.mouseDown) {
            s.touchId = t.identifier;
            PointerDown(p);
        } else if (t.identifier == s.touchId) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                PointerMove(p);
            } else if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
                s.touchId = -1;
                PointerUp(p);
            }
        }
    }
    return EM_TRUE;  // no scrolling, zooming or mouse events made up from the touch
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
    State& s = state();
    const glm::vec2 p = Pixels(e->clientX, e->clientY);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        if (e->button != 0 || s.touchId >= 0) return EM_FALSE;
        s.mouseDown = true;
        PointerDown(p);
        return EM_TRUE;
    }
    if (!s.mouseDown) return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        PointerMove(p);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && e->button == 0) {
        s.mouseDown = false;
        PointerUp(p);
    }
    return EM_FALSE;
}

void UpdatePause() {
    State& s = state();
    const bool paused = s.hidden || s.blurred || s.contextLost;
    if (paused == s.paused) return;
    s.paused = paused;
    engine::audio::SetPaused(paused);
    SetPageState("paused", paused ? "1" : "0");
    // The pause does not count as frame time.
    s.lastMs = emscripten_get_now();
    // A finger or button held when the page lost focus is let go: its release never comes.
    if (paused && (s.touchId >= 0 || s.mouseDown)) {
        s.touchId = -1;
        s.mouseDown = false;
        s.engine->input().PointerUp(s.engine->input().PointerPosition());
    }
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    state().hidden = e->hidden;
    UpdatePause();
    return EM_FALSE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void*) {
    state().blurred = type == EMSCRIPTEN_EVENT_BLUR;
    UpdatePause();
    return EM_FALSE;
}

bool BuildRenderer(std::string& message) {
    State& s = state();
    s.renderer = std::make_unique<gl::GlRenderer>();
    if (!s.renderer->Init(s.options.fontPath, message)) {
        s.renderer.reset();
        return false;
    }
    s.engine->Service<engine::RenderRegistry>().device = s.renderer.get();
    return true;
}

EM_BOOL OnContextLost(int, const void*, void*) {
    State& s = state();
    engine::log::Warning("The WebGL context was lost: the game is paused until the browser restores it");
    s.contextLost = true;
    s.engine->Service<engine::RenderRegistry>().device = nullptr;
    // Its objects died with the context; deleting them now, while the calls go nowhere,
    // keeps the restored context from hearing of objects it never had.
    s.renderer.reset();
    UpdatePause();
    return EM_TRUE;  // asks the browser to restore it
}

EM_BOOL OnContextRestored(int, const void*, void*) {
    State& s = state();
    emscripten_webgl_make_context_current(s.context);
    std::string message;
    if (!BuildRenderer(message)) {
        engine::log::Error("The renderer cannot start again after the WebGL context came back: " + message);
        ShowStatus("The game cannot draw any more: reload the page.");
        return EM_TRUE;
    }
    s.contextLost = false;
    UpdatePause();
    return EM_TRUE;
}

void ResizeCanvas() {
    State& s = state();
    double cw = 0.0, ch = 0.0;
    emscripten_get_element_css_size(s.options.canvas.c_str(), &cw, &ch);
    const double ratio = emscripten_get_device_pixel_ratio();
    const int w = std::max(1, static_cast<int>(std::lround(cw * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(ch * ratio)));
    if (w != s.width || h != s.height) {
        emscripten_set_canvas_element_size(s.options.canvas.c_str(), w, h);
        s.width = w;
        s.height = h;
    }
    // The safe area in the canvas's pixels (it changes with the phone's orientation).
    double insets[4];
    prism_safe_insets(s.options.canvas.c_str(), insets);
    const float k = static_cast<float>(std::max(ratio, 0.1));
    engine::ui::SetSafeInsets(*s.engine, glm::vec4(insets[0], insets[1], insets[2], insets[3]) * k);
}

void Frame() {
    State& s = state();
    if (s.paused || !s.renderer) return;
    const double now = emscripten_get_now();
    const float dt = gl::ClampFrameTime(static_cast<float>((now - s.lastMs) / 1000.0));
    s.lastMs = now;
    ResizeCanvas();
    engine::Engine& engine = *s.engine;
    engine.input().SetScreenSize({static_cast<float>(s.width), static_cast<float>(s.height)});
    if (s.hooks.frame) s.hooks.frame(dt);
    gl::PresentFrame(engine, *s.renderer, s.uiItems, s.width, s.height);
}

}  // namespace

bool Start(engine::Engine& engine, const Options& options, const Hooks& hooks, std::string& message) {
    State& s = state();
    s.engine = &engine;
    s.options = options;
    s.hooks = hooks;
    const char* canvas = s.options.canvas.c_str();

    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;  // the scene is drawn off-screen at the render scale anyway
    s.context = emscripten_webgl_create_context(canvas, &attributes);
    if (s.context <= 0) {
        message = "This browser cannot show the game: it has no WebGL 2.";
        return false;
    }
    emscripten_webgl_make_context_current(s.context);
    ResizeCanvas();
    if (!BuildRenderer(message)) {
        message = "The game cannot draw in this browser: " + message;
        return false;
    }

    emscripten_set_touchstart_callback(canvas, nullptr, EM_FALSE, OnTouch);
    emscripten_set_touchmove_callback(canvas, nullptr, EM_FALSE, OnTouch);
    emscripten_set_touchend_callback(canvas, nullptr, EM_FALSE, OnTouch);
    emscripten_set_touchcancel_callback(canvas, nullptr, EM_FALSE, OnTouch);
    emscripten_set_mousedown_callback(canvas, nullptr, EM_FALSE, OnMouse);
    // Moves and the release are followed off the canvas too, so a drag that leaves it ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnMouse);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnFocus);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnFocus);
    emscripten_set_webglcontextlost_callback(canvas, nullptr, EM_FALSE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(canvas, nullptr, EM_FALSE, OnContextRestored);
    s.lastMs = emscripten_get_now();
    emscripten_set_main_loop(Frame, 0, EM_FALSE);
    return true;
}

void PointerDown(glm::vec2 pixels) { state().engine->input().PointerDown(pixels); }
void PointerMove(glm::vec2 pixels) { state().engine->input().PointerMove(pixels); }
void PointerUp(glm::vec2 pixels) { state().engine->input().PointerUp(pixels); }

void ShowStatus(const std::string& text) { prism_page_status(text.c_str()); }
void SetPageState(const char* key, const std::string& value) { prism_page_state(key, value.c_str()); }

std::string QueryParameter(const char* name) {
    char* raw = prism_query_parameter(name);
    std::string value = raw ? raw : "";
    std::free(raw);
    return value;
}

bool TakeDroppedFile(std::size_t maxBytes, std::vector<unsigned char>& bytes, std::string& name, bool& tooLarge) {
    const int size = prism_dropped_size();
    if (size < 0) return false;
    tooLarge = static_cast<std::size_t>(size) > maxBytes;
    // A huge file is not copied in: only its name comes, to say it is refused.
    bytes.assign(tooLarge ? 0 : static_cast<std::size_t>(size), 0);
    char* raw = prism_take_dropped(bytes.data(), tooLarge ? 0 : 1);
    name = raw ? raw : "";
    std::free(raw);
    return true;
}

void Vibrate(engine::haptics::Pattern pattern) {
    if (pattern.count > 0) prism_vibrate(pattern.milliseconds, pattern.count);
}

}  // namespace backends::browser
