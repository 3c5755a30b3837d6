/* Puts a picture on the X screen at a known moment, for measuring how soon the application reacts to it.
 *
 *   show-picture FILE.bgra WIDTH HEIGHT X Y
 *
 * FILE holds WIDTH × HEIGHT pixels of 4 bytes (B, G, R, A/X), as `convert in.png -depth 8 BGRA:out.bgra` writes
 * them. The picture becomes the background of an override-redirect window, so the server paints it itself
 * the moment the window is mapped: once the map has been done, the time (milliseconds since the epoch, as
 * `date +%s%3N`) is printed on a line of its own. The window stays until the process is killed. */
#include "picture-pixmap.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <xcb/xcb.h>

static long long nowMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: show-picture FILE.bgra WIDTH HEIGHT X Y\n");
        return 2;
    }
    const int width = atoi(argv[2]), height = atoi(argv[3]);
    const int x = atoi(argv[4]), y = atoi(argv[5]);
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return 2;
    uint8_t* pixels = readPicture(argv[1], (size_t)width * (size_t)height * 4);
    if (!pixels) {
        fprintf(stderr, "show-picture: %s is not a picture of the size given (8-bit BGRA)\n", argv[1]);
        return 1;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

    const xcb_pixmap_t pixmap = pixmapOf(c, screen, pixels, width, height);
    free(pixels);

    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {pixmap, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, (int16_t)x, (int16_t)y, (uint16_t)width,
                      (uint16_t)height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL)); /* the map is done once this returns */
    printf("%lld\n", nowMs());
    fflush(stdout);

    xcb_generic_event_t* event;
    while ((event = xcb_wait_for_event(c)))
        free(event);
    return 0;
}
