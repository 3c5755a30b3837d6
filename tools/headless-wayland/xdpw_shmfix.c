// LD_PRELOAD shim for xdg-desktop-portal-wlr 0.7 on machines without a GPU (test machines only).
//
// xdg-desktop-portal-wlr 0.7 fails every ScreenCast Start with "unable to receive a valid format from
// wlr_screencopy" unless the compositor offers a DMA-BUF format for screencopy frames, which a compositor
// on the pixman renderer cannot (fixed upstream in 0.8). This shim wraps the screencopy frame listener: when
// `buffer_done` arrives without a `linux_dmabuf` event, it first reports the shared-memory format as one.
// The portal then passes its check, finds no DMA-BUF modifiers and negotiates shared-memory buffers.
//
// Build: cc -shared -fPIC -O2 -o xdpw_shmfix.so xdpw_shmfix.c -ldl   (no Wayland headers needed)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <string.h>

struct wl_proxy;
const char* wl_proxy_get_class(struct wl_proxy* proxy);

// The events of zwlr_screencopy_frame_v1 (version 3), in protocol order.
struct frame_listener {
    void (*buffer)(void*, void*, uint32_t format, uint32_t width, uint32_t height, uint32_t stride);
    void (*flags)(void*, void*, uint32_t);
    void (*ready)(void*, void*, uint32_t, uint32_t, uint32_t);
    void (*failed)(void*, void*);
    void (*damage)(void*, void*, uint32_t, uint32_t, uint32_t, uint32_t);
    void (*linux_dmabuf)(void*, void*, uint32_t format, uint32_t width, uint32_t height);
    void (*buffer_done)(void*, void*);
};

static const struct frame_listener* original;
static uint32_t shm_format, shm_width, shm_height;
static int seen_dmabuf;

static void on_buffer(void* data, void* frame, uint32_t format, uint32_t width, uint32_t height,
                      uint32_t stride) {
    // wl_shm codes 0 and 1 are ARGB8888 and XRGB8888; every other code is already a DRM fourcc.
    shm_format = format == 0 ? 0x34325241u : format == 1 ? 0x34325258u : format;
    shm_width = width;
    shm_height = height;
    seen_dmabuf = 0;
    original->buffer(data, frame, format, width, height, stride);
}
static void on_flags(void* data, void* frame, uint32_t flags) {
    original->flags(data, frame, flags);
}
static void on_ready(void* data, void* frame, uint32_t hi, uint32_t lo, uint32_t ns) {
    original->ready(data, frame, hi, lo, ns);
}
static void on_failed(void* data, void* frame) {
    original->failed(data, frame);
}
static void on_damage(void* data, void* frame, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    original->damage(data, frame, x, y, w, h);
}
static void on_linux_dmabuf(void* data, void* frame, uint32_t format, uint32_t width, uint32_t height) {
    seen_dmabuf = 1;
    original->linux_dmabuf(data, frame, format, width, height);
}
static void on_buffer_done(void* data, void* frame) {
    if (!seen_dmabuf && shm_format)
        original->linux_dmabuf(data, frame, shm_format, shm_width, shm_height);
    original->buffer_done(data, frame);
}

static const struct frame_listener wrapped = {
    on_buffer, on_flags, on_ready, on_failed, on_damage, on_linux_dmabuf, on_buffer_done,
};

int wl_proxy_add_listener(struct wl_proxy* proxy, void (**implementation)(void), void* data) {
    static int (*real)(struct wl_proxy*, void (**)(void), void*);
    if (!real)
        real = (int (*)(struct wl_proxy*, void (**)(void), void*))dlsym(RTLD_NEXT, "wl_proxy_add_listener");
    if (strcmp(wl_proxy_get_class(proxy), "zwlr_screencopy_frame_v1") == 0) {
        original = (const struct frame_listener*)implementation; // the portal uses one static listener
        return real(proxy, (void (**)(void)) & wrapped, data);
    }
    return real(proxy, implementation, data);
}
