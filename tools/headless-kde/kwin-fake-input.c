/* kwin-fake-input: input through KWin's org_kde_kwin_fake_input protocol, for tests.
 *   kwin-fake-input move X Y          move the pointer to X,Y (compositor pixels)
 *   kwin-fake-input click X Y         move there and click the left button
 *   kwin-fake-input key CODE...       press and release each evdev key code in turn (28 Enter, 1 Escape)
 *   kwin-fake-input chord CODE...     press the keys together, release them in reverse (42 3: Shift+2)
 *   kwin-fake-input type TEXT         lower-case letters, digits and spaces
 * KWin accepts the protocol only from programs whose desktop file lists it in X-KDE-Wayland-Interfaces.
 */
#include "fake-input-client.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wayland-client.h>

static struct wl_display *display;
static struct org_kde_kwin_fake_input *fake_input;
static uint32_t version;

static void add_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t offered) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0)
        return;
    version = offered < 4 ? offered : 4;
    fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, version);
}

static void remove_global(void *data, struct wl_registry *registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {add_global, remove_global};

/* Sends what is queued, waits until KWin has handled it, and gives its clients a moment to see it. */
static void flush(useconds_t pause) {
    wl_display_roundtrip(display);
    usleep(pause);
}

static void send_key(uint32_t code, uint32_t state) {
    org_kde_kwin_fake_input_keyboard_key(fake_input, code, state);
    flush(20000);
}

static void tap(uint32_t code) {
    send_key(code, WL_KEYBOARD_KEY_STATE_PRESSED);
    send_key(code, WL_KEYBOARD_KEY_STATE_RELEASED);
}

static int key_for(char c) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    static const int letter_keys[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                      KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                      KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    if (c == ' ')
        return KEY_SPACE;
    if (c == '0')
        return KEY_0;
    if (c >= '1' && c <= '9')
        return KEY_1 + (c - '1');
    const char *letter = c ? strchr(letters, c) : NULL;
    return letter ? letter_keys[letter - letters] : -1;
}

static int pointer(int argc, char **argv) {
    if (argc != 4)
        return 2;
    if (version < 3) {
        fprintf(stderr, "kwin-fake-input: KWin offers no absolute pointer motion\n");
        return 1;
    }
    org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_double(atof(argv[2])),
                                                    wl_fixed_from_double(atof(argv[3])));
    flush(50000);
    if (strcmp(argv[1], "click") == 0) {
        org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        flush(30000);
        org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        flush(0);
    }
    return 0;
}

static int keys(int argc, char **argv) {
    if (argc < 3)
        return 2;
    if (version < 4) {
        fprintf(stderr, "kwin-fake-input: KWin offers no keyboard input\n");
        return 1;
    }
    if (strcmp(argv[1], "key") == 0) {
        for (int i = 2; i < argc; i++)
            tap((uint32_t)atoi(argv[i]));
    } else if (strcmp(argv[1], "chord") == 0) {
        for (int i = 2; i < argc; i++)
            send_key((uint32_t)atoi(argv[i]), WL_KEYBOARD_KEY_STATE_PRESSED);
        for (int i = argc - 1; i >= 2; i--)
            send_key((uint32_t)atoi(argv[i]), WL_KEYBOARD_KEY_STATE_RELEASED);
    } else {
        if (argc != 3)
            return 2;
        for (const char *c = argv[2]; *c; c++) {
            if (key_for(*c) < 0) {
                fprintf(stderr, "kwin-fake-input: cannot type '%c'\n", *c);
                return 1;
            }
        }
        for (const char *c = argv[2]; *c; c++)
            tap((uint32_t)key_for(*c));
    }
    return 0;
}

int main(int argc, char **argv) {
    const char *command = argc > 1 ? argv[1] : "";
    const int is_pointer = !strcmp(command, "move") || !strcmp(command, "click");
    const int is_keys = !strcmp(command, "key") || !strcmp(command, "chord") || !strcmp(command, "type");
    if (!is_pointer && !is_keys) {
        fprintf(stderr, "usage: kwin-fake-input move|click X Y | key|chord CODE... | type TEXT\n");
        return 2;
    }
    display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwin-fake-input: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "kwin-fake-input: the compositor offers no org_kde_kwin_fake_input\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "kwin-fake-input", "input for tests");
    flush(0);
    const int status = is_pointer ? pointer(argc, argv) : keys(argc, argv);
    if (status == 2)
        fprintf(stderr, "kwin-fake-input: bad arguments for %s\n", command);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
