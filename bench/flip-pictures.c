/* Changes the X screen at a steady pace, for measuring what watching a busy screen costs.
 *
 *   flip-pictures INTERVAL_MS WIDTH HEIGHT FILE.bgra...
 *
 * Each FILE holds WIDTH × HEIGHT pixels of 4 bytes (B, G, R, A/X), as `convert in.png -depth 8 BGRA:out.bgra` writes
 * them. They are shown in turn, one every INTERVAL_MS milliseconds, as the background of one
 * override-redirect window at the top-left corner: the server repaints it itself, so this process costs
 * almost nothing between flips and the pace does not drift with the load. Runs until it is killed. */
#include "picture-pixmap.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <xcb/xcb.h>

static xcb_pixmap_t loadPixmap(xcb_connection_t* c, xcb_screen_t* screen, const char* path, int width,
                               int height) {
    uint8_t* pixels = readPicture(path, (size_t)width * (size_t)height * 4);
    if (!pixels) {
        fprintf(stderr, "flip-pictures: %s is not a picture of the size given (8-bit BGRA)\n", path);
        exit(1);
    }
    const xcb_pixmap_t pixmap = pixmapOf(c, screen, pixels, width, height);
    free(pixels);
    return pixmap;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: flip-pictures INTERVAL_MS WIDTH HEIGHT FILE.bgra...\n");
        return 2;
    }
    const long interval = atol(argv[1]);
    const int width = atoi(argv[2]), height = atoi(argv[3]);
    const int count = argc - 4;
    if (interval <= 0 || width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return 2;
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_pixmap_t* pixmaps = calloc((size_t)count, sizeof *pixmaps);
    for (int i = 0; i < count; ++i)
        pixmaps[i] = loadPixmap(c, screen, argv[4 + i], width, height);

    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {pixmaps[0], 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, (uint16_t)width, (uint16_t)height,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    xcb_flush(c);

    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long n = 1;; ++n) {
        next.tv_nsec += interval * 1000000L;
        next.tv_sec += next.tv_nsec / 1000000000L;
        next.tv_nsec %= 1000000000L;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
        xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &pixmaps[n % count]);
        xcb_clear_area(c, 0, window, 0, 0, 0, 0);
        xcb_flush(c);
        if (xcb_connection_has_error(c))
            return 1;
    }
}
