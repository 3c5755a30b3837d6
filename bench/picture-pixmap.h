/* Pictures of raw 8-bit BGRA pixels (as `convert in.png -depth 8 BGRA:out.bgra` writes them) put into X
 * pixmaps, for the bench's small X clients. */
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <xcb/xcb.h>

/* The SIZE bytes of the file, or NULL when it cannot be read whole or holds more (a picture of 16-bit
 * samples, say, which would show as stripes of its first half). */
static uint8_t* readPicture(const char* path, size_t size) {
    FILE* file = fopen(path, "rb");
    uint8_t* pixels = malloc(size);
    const int complete = file && pixels && fread(pixels, 1, size, file) == size && fgetc(file) == EOF;
    if (file)
        fclose(file);
    if (complete)
        return pixels;
    free(pixels);
    return NULL;
}

/* A pixmap of the screen's depth holding the WIDTH × HEIGHT pixels. */
static xcb_pixmap_t pixmapOf(xcb_connection_t* c, xcb_screen_t* screen, const uint8_t* pixels, int width,
                             int height) {
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, (uint16_t)width, (uint16_t)height);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, NULL);
    const int bandRows = 32; /* keeps each request well under the server's limit */
    for (int row = 0; row < height; row += bandRows) {
        const int rows = height - row < bandRows ? height - row : bandRows;
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, (uint16_t)width, (uint16_t)rows, 0,
                      (int16_t)row, 0, screen->root_depth, (uint32_t)(width * rows * 4),
                      pixels + (size_t)row * (size_t)width * 4);
    }
    xcb_free_gc(c, gc);
    return pixmap;
}
