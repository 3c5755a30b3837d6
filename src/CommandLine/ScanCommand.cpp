/*
 * Implements `sorvane scan`. QCommandLineParser sees the arguments decoded from the local 8-bit
 * encoding only to validate the options, while the file names are taken from the raw bytes by
 * fileArguments. Each file is read by ScanInput, decoded by PictureDecoder, made opaque RGB32 and
 * searched by WatchPipeline::searchPicture, and each code it finds is printed as a plain or JSON
 * line naming the file. A file that fails is reported on stderr, sets status 1, and the loop moves
 * on to the next file.
 */
#include "CommandLine/ScanCommand.h"

#include "CommandLine/CodeLineFormatter.h"
#include "CommandLine/PictureDecoder.h"
#include "CommandLine/ScanInput.h"
#include "Coordinators/WatchPipeline.h"
#include "Utilities/LineEscaping.h"

#include <QCommandLineParser>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <optional>

namespace ScanCommand {
namespace {

// Exit status for bad options or no file at all.
constexpr int usageError = 2;

const QString usage = QStringLiteral("Usage: sorvane scan [--json] [--full-resolution] FILE...\n"
                                     "Prints the QR codes found in each image, one line per code;\n"
                                     "a FILE of - is read from standard input.\n"
                                     "  --json             one JSON object per code\n"
                                     "  --full-resolution  search the image as it is, without reducing it\n");

// The name that stands for standard input.
const QByteArray standardInput = QByteArrayLiteral("-");

// The picture in a regular file, or on standard input, as opaque 32-bit BGRX, transparent parts laid over
// white.
std::optional<QImage> loadImage(const QByteArray& file, QString& whyNot) {
    std::variant<QByteArray, QString> bytes =
        file == standardInput ? ScanInput::readStandardInput() : ScanInput::readRegularFile(file);
    if (const QString* reason = std::get_if<QString>(&bytes)) {
        whyNot = *reason;
        return std::nullopt;
    }
    std::variant<QImage, QString> decoded = PictureDecoder::decode(std::get<QByteArray>(bytes));
    if (const QString* reason = std::get_if<QString>(&decoded)) {
        whyNot = *reason;
        return std::nullopt;
    }
    QImage& image = std::get<QImage>(decoded);
    // A picture with no alpha only needs converting. One with alpha is painted over a white
    // canvas, so its transparent areas are read as white.
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter(&opaque).drawImage(0, 0, image);
    return opaque;
}

// The frame borrows the image's pixel memory without copying it, so it is valid only while the
// image lives. In run, the image outlives the whole search.
Frame frameOf(const QImage& image) {
    return {image.constBits(), image.width(), image.height(), image.bytesPerLine()};
}

// The file arguments as given: every argument after "--", and the others that are no option (the parser has
// accepted every option, and none takes a value).
QList<QByteArray> fileArguments(const QList<QByteArray>& arguments) {
    // Example: {"--json", "a.png", "-", "--", "-x"} gives {"a.png", "-", "-x"}. A second "--"
    // after the first is kept as a file name.
    QList<QByteArray> files;
    bool optionsEnded = false;
    for (const QByteArray& argument : arguments) {
        if (!optionsEnded && argument == "--")
            optionsEnded = true;
        else if (optionsEnded || !argument.startsWith('-') || argument == standardInput)
            files << argument;
    }
    return files;
}

} // namespace

int run(const QList<QByteArray>& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    const QCommandLineOption fullResolutionOption(QStringLiteral("full-resolution"));
    parser.addOptions({jsonOption, fullResolutionOption});
    // The parser expects the program name first.
    QStringList decoded{QStringLiteral("sorvane scan")};
    for (const QByteArray& argument : arguments)
        decoded << QString::fromLocal8Bit(argument);
    if (!parser.parse(decoded)) {
        err << "sorvane scan: " << LineEscaping::escaped(parser.errorText()) << "\n" << usage;
        return usageError;
    }
    if (parser.positionalArguments().isEmpty()) {
        err << "sorvane scan: no file given\n" << usage;
        return usageError;
    }

    const bool json = parser.isSet(jsonOption);
    const bool reduced = !parser.isSet(fullResolutionOption);
    int status = 0;
    // The raw bytes are iterated rather than parser.positionalArguments(), so a name that is not
    // valid in the local encoding is still opened as given.
    for (const QByteArray& file : fileArguments(arguments)) {
        QString whyNot;
        const std::optional<QImage> image = loadImage(file, whyNot);
        if (!image) {
            err << "sorvane scan: cannot read " << LineEscaping::escapedBytes(file) << ": "
                << LineEscaping::escaped(whyNot) << "\n";
            // Flushing each message, and stdout after each file, keeps the two streams in order
            // when they share a terminal.
            err.flush();
            status = 1;
            continue;
        }
        for (const DetectedCode& code : WatchPipeline::searchPicture(frameOf(*image), reduced))
            out << (json ? CodeLineFormatter::json(code, file) : CodeLineFormatter::plain(code, file))
                << "\n";
        out.flush();
    }
    // 1 if any file failed to load, even when later files printed codes.
    return status;
}

} // namespace ScanCommand
