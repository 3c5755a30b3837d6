// Counts the scans of arbitrary bytes as a JPEG stream and has libjpeg read the same bytes scan by scan: the
// count may be higher than what libjpeg reads (it stops at errors that the count steps over) but never
// lower, or a picture with many scans could get past the limit on them.
#include "CommandLine/JpegScans.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace {

// Pictures larger than this are not read: libjpeg would hold the whole picture's coefficients.
constexpr unsigned long maxPixels = 1 << 20;

struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The scans libjpeg reads from the bytes up to the end of the image or its first error.
int scansLibjpegReads(const std::uint8_t* data, std::size_t size) {
    jpeg_decompress_struct decoder{};
    ErrorManager errors{};
    decoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<ErrorManager*>(common->err)->jump, 1);
    };
    errors.manager.output_message = [](j_common_ptr) {
    };
    jpeg_create_decompress(&decoder);
    // Each scan begins with its number in input_scan_number; the one under way when an error came counts.
    volatile int scans = 0;
    if (setjmp(errors.jump) == 0) {
        jpeg_mem_src(&decoder, data, size);
        if (jpeg_read_header(&decoder, TRUE) == JPEG_HEADER_OK &&
            static_cast<unsigned long>(decoder.image_width) * decoder.image_height <= maxPixels) {
            decoder.buffered_image = TRUE;
            jpeg_start_decompress(&decoder);
            scans = decoder.input_scan_number;
            while (jpeg_consume_input(&decoder) != JPEG_REACHED_EOI)
                scans = decoder.input_scan_number;
        }
    }
    jpeg_destroy_decompress(&decoder);
    return scans;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int counted = JpegScans::count(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const int read = scansLibjpegReads(data, size);
    if (counted < read) {
        std::fprintf(stderr, "counted %d scans, libjpeg read %d\n", counted, read);
        std::abort();
    }
    return 0;
}
