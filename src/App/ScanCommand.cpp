/*
 * Runs the scan command: the arguments are parsed, then each file is loaded and made opaque,
 * reduced to the configured capture size unless full resolution is asked for, and searched by the
 * detector. Each code found is printed on its own line. A file that cannot be read is reported and
 * skipped, and the exit status remembers it.
 */
#include "App/ScanCommand.h"

#include "App/CodeLineFormatter.h"
#include "Services/Detection/QRDetectionService.h"
#include "Services/ScreenCapture/CaptureConfiguration.h"
#include "Services/ScreenCapture/FrameReducer.h"

#include <QCommandLineParser>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextStream>
#include <optional>

namespace ScanCommand {
namespace {

constexpr int usageError = 2;

const QString usage = QStringLiteral("Usage: sorvane scan [--json] [--full-resolution] FILE...\n"
                                     "Prints the QR codes found in each image, one line per code.\n"
                                     "  --json             one JSON object per code\n"
                                     "  --full-resolution  search the image as it is, without reducing it\n");

// The image as opaque 32-bit BGRX, transparent parts laid over white.
std::optional<QImage> loadImage(const QString& file, QString& whyNot) {
    QImageReader reader(file);
    QImage image = reader.read();
    if (image.isNull()) {
        whyNot = reader.errorString();
        return std::nullopt;
    }
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    // The temporary QPainter ends its painting at the end of this statement, before opaque is
    // returned.
    QPainter(&opaque).drawImage(0, 0, image);
    return opaque;
}

Frame frameOf(const QImage& image) {
    // The frame points into the image's pixels, so the image must outlive it.
    return {image.constBits(), image.width(), image.height(), image.bytesPerLine()};
}

} // namespace

int run(const QStringList& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    const QCommandLineOption fullResolutionOption(QStringLiteral("full-resolution"));
    parser.addOptions({jsonOption, fullResolutionOption});
    // The parser takes its first element as the program's name, so a name is put in front of the
    // arguments.
    if (!parser.parse(QStringList{QStringLiteral("sorvane scan")} + arguments)) {
        err << "sorvane scan: " << parser.errorText() << "\n" << usage;
        return usageError;
    }
    if (parser.positionalArguments().isEmpty()) {
        err << "sorvane scan: no file given\n" << usage;
        return usageError;
    }

    const bool json = parser.isSet(jsonOption);
    const CaptureConfiguration configuration = CaptureConfiguration::standard();
    const QRDetectionService detector;
    FrameReducer reducer;
    int status = 0;
    for (const QString& file : parser.positionalArguments()) {
        QString whyNot;
        const std::optional<QImage> image = loadImage(file, whyNot);
        if (!image) {
            err << "sorvane scan: cannot read " << file << ": " << whyNot << "\n";
            err.flush();
            // Status stays 1 for the rest of the run, so a later file that reads fine does not
            // clear it.
            status = 1;
            continue;
        }
        // The image lives for this whole iteration, which keeps the frame's pixels valid through
        // detection.
        Frame frame = frameOf(*image);
        if (!parser.isSet(fullResolutionOption)) {
            const auto size = configuration.scaledSize(frame.width, frame.height);
            frame = reducer.reduce(frame, int(size.width), int(size.height));
        }
        for (const DetectedCode& code : detector.detect(frame))
            out << (json ? CodeLineFormatter::json(code, file) : CodeLineFormatter::plain(code, file))
                << "\n";
        // Flushed per file so that each file's codes appear as soon as it has been searched.
        out.flush();
    }
    return status;
}

} // namespace ScanCommand
