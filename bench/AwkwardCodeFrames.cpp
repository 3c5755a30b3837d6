#include "ScreenFrames.h"
#include "support/QrImages.h"

#include <QPainter>
#include <algorithm>
#include <random>

// Codes as screens sometimes show them and a plain decoder pass does not read: seen through a selfie
// camera's mirror, printed without a quiet zone against whatever surrounds them, drawn with modules of
// 1.5 px once the screen is reduced, or blurred by a video or a scaled window at 2.25 px modules.
namespace ScreenFrames {
namespace {

QString payload(int index) {
    const QString tag = QString::number(index * 7919 % 100000, 36);
    switch (index % 6) {
    case 0:
        return QStringLiteral("https://example.net/join/%1").arg(tag);
    case 1:
        return QStringLiteral("WIFI:S:Kafe-%1;T:WPA;P:sifre%1;;").arg(tag);
    case 2:
        return QStringLiteral("otpauth://totp/Sorvane:ada?secret=JBSWY3DP%1").arg(tag.toUpper());
    case 3:
        return QStringLiteral("tel:+90532%1").arg(1000000 + index * 7331);
    case 4:
        return QStringLiteral("mailto:destek@example.org?subject=%1").arg(tag);
    default:
        return QStringLiteral("Toplantı notu %1 — oda 4").arg(tag);
    }
}

QImage recoloured(QImage image, QColor foreground, QColor background) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRed(line[x]) < 128 ? foreground.rgb() : background.rgb();
    }
    return image;
}

// What surrounds a code that has no quiet zone.
enum class Surround { colouredFrame, text, photo };

struct Awkward {
    QSize screen;
    bool dark;
    unsigned traits;
    int module; // pixels per module on the screen before reduction
    int margin; // quiet zone, in modules
    QColor foreground, background;
    Surround surround = Surround::colouredFrame;
    QColor frameColour = Qt::transparent;
    double scale = 1; // as a zoomed page or a scaled video shows the code, smoothly
};

// A window of the screen's own kind, with the code drawn where its quiet zone would be expected.
void drawSurround(QPainter& painter, const Awkward& awkward, QRect code, std::mt19937& random) {
    const int band = 3 * awkward.module;
    const QRect around = code.adjusted(-band, -band, band, band);
    switch (awkward.surround) {
    case Surround::colouredFrame:
        painter.fillRect(around, awkward.frameColour);
        break;
    case Surround::text: {
        const QRect lines = around.adjusted(-2 * band, 0, 2 * band, 0);
        painter.fillRect(lines, awkward.background);
        painter.setClipRect(lines);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(std::max(8, 2 * awkward.module));
        painter.setFont(font);
        painter.setPen(awkward.foreground);
        for (int y = around.top(); y < around.bottom(); y += font.pixelSize())
            painter.drawText(
                lines.left(), y + font.pixelSize(),
                QStringLiteral("lorem ipsum %1 sit amet ekran kod ayarlar").arg(random() % 1000));
        painter.setClipping(false);
        break;
    }
    case Surround::photo: {
        QLinearGradient gradient(around.topLeft(), around.bottomRight());
        gradient.setColorAt(0, QColor::fromHsv(int(random() % 360), 160, 90));
        gradient.setColorAt(1, QColor::fromHsv(int(random() % 360), 200, 160));
        painter.fillRect(around, gradient);
        break;
    }
    }
}

// A place for an item of `size` on the screen, `gap` away from those taken, or a null rectangle.
QRect freeSpot(QSize screen, QSize size, int gap, const std::vector<QRect>& taken, std::mt19937& random) {
    const int freeWidth = screen.width() - size.width() - 2 * gap,
              freeHeight = screen.height() - size.height() - 2 * gap;
    for (int attempt = 0; attempt < 100 && freeWidth > 0 && freeHeight > 0; ++attempt) {
        const QRect spot(gap + int(random() % unsigned(freeWidth)),
                         gap + int(random() % unsigned(freeHeight)), size.width(), size.height());
        if (std::none_of(taken.begin(), taken.end(), [&](const QRect& other) {
                return other.adjusted(-gap, -gap, gap, gap).intersects(spot);
            }))
            return spot;
    }
    return {};
}

ScreenFrame awkwardFrame(int index, const Awkward& awkward, int codeCount) {
    std::mt19937 random(unsigned(31 * index + 5));
    QImage native = paintedScreen(awkward.screen, unsigned(1000 + index), awkward.dark);
    QPainter painter(&native);
    ScreenFrame frame;
    std::vector<QRect> taken;
    for (int i = 0; i < codeCount; ++i) {
        const QString text = payload(index * 4 + i);
        QImage code = recoloured(makeQrImage(text, {.moduleSize = awkward.module,
                                                    .margin = awkward.margin,
                                                    .errorCorrection = "LMQ"[i % 3]}),
                                 awkward.foreground, awkward.background);
        if (awkward.traits & mirrored)
            code = code.mirrored(true, false);
        // Blurred by a third of a module, as a video or a soft rendering blurs it, and then scaled.
        if (awkward.traits & blurred)
            code = boxBlurred(code, std::max(1, awkward.module / 3));
        if (awkward.scale != 1)
            code = code.scaled(code.size() * awkward.scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRect spot = freeSpot(awkward.screen, code.size(), 8 * awkward.module, taken, random);
        if (spot.isNull())
            continue;
        if (awkward.traits & noQuietZone)
            drawSurround(painter, awkward, spot, random);
        painter.drawImage(spot.topLeft(), code);
        taken.push_back(spot);
        unsigned traits = awkward.traits;
        if (std::max(awkward.screen.width(), awkward.screen.height()) > 1920)
            traits |= reducedFromLarger;
        frame.codes.push_back({text, traits});
    }
    painter.end();
    frame.name = QStringLiteral("awkward%1-%2x%3%4")
                     .arg(index)
                     .arg(awkward.screen.width())
                     .arg(awkward.screen.height())
                     .arg(awkward.dark ? "-dark" : "");
    frame.image = reducedScreen(native);
    frame.nativeSize = native.size();
    return frame;
}

} // namespace

std::vector<ScreenFrame> awkwardCodeFrames() {
    const QSize hd(1920, 1080), qhd(2560, 1440), uhd(3840, 2160);
    const QColor black(Qt::black), white(Qt::white), ink("#303030"), paper("#e4e0d8");
    const QColor grey("#333333"), offWhite("#fafafa");
    const std::vector<Awkward> cases{
        // Mirrored, as a selfie camera's preview shows a code held up to it.
        {hd, false, mirrored, 9, 4, black, white},
        {hd, true, mirrored, 9, 2, ink, paper},
        {hd, true, mirrored, 6, 4, black, white},
        {qhd, false, mirrored, 8, 4, ink, paper},
        {hd, true, mirrored | lightOnDark, 5, 2, white, QColor("#181818")},
        {uhd, false, mirrored, 10, 3, black, white},
        // No quiet zone: the code's edge against a coloured frame, text or a picture.
        {qhd, false, noQuietZone, 10, 0, black, white, Surround::colouredFrame, QColor("#e8453c")},
        {qhd, true, noQuietZone, 10, 0, black, white, Surround::colouredFrame, QColor("#1a73e8")},
        {hd, false, noQuietZone, 6, 0, black, white, Surround::text},
        {hd, true, noQuietZone, 5, 0, black, white, Surround::photo},
        {hd, false, noQuietZone, 4, 0, ink, white, Surround::colouredFrame, QColor("#34a853")},
        {qhd, true, noQuietZone, 8, 0, black, QColor("#f0f0f0"), Surround::colouredFrame, QColor("#fbbc05")},
        // Modules of 1.5 px once reduced: 2 px on a 1440p screen, 3 px on a 4K one.
        {qhd, false, smallModules, 2, 4, black, white},
        {qhd, true, smallModules, 2, 4, black, white},
        {qhd, false, smallModules, 2, 2, grey, offWhite},
        {uhd, false, smallModules, 3, 4, black, white},
        {uhd, true, smallModules, 3, 2, black, white},
        {hd, false, smallModules, 3, 4, black, white, {}, {}, 0.5},
        {hd, true, smallModules, 3, 4, ink, white, {}, {}, 0.5},
        {qhd, false, smallModules, 2, 2, grey, offWhite},
        {qhd, true, smallModules, 2, 2, grey, offWhite},
        // Blurred codes of 2.25 px modules: 3 px on a 1440p screen.
        {qhd, false, blurred | smallModules, 3, 4, black, white},
        {qhd, true, blurred | smallModules, 3, 4, black, white},
        {qhd, false, blurred | smallModules, 3, 2, ink, paper},
        {qhd, true, blurred | smallModules, 3, 4, QColor("#202020"), QColor("#f0f0f0")},
        {hd, false, blurred | smallModules, 9, 4, black, white, {}, {}, 0.25},
        {hd, true, blurred | smallModules, 9, 3, ink, paper, {}, {}, 0.25},
        {qhd, false, blurred | smallModules, 3, 2, grey, offWhite},
        {qhd, true, blurred | smallModules, 3, 2, grey, offWhite},
    };
    std::vector<ScreenFrame> frames;
    for (size_t i = 0; i < cases.size(); ++i)
        frames.push_back(awkwardFrame(int(i), cases[i], 1 + int(i % 3)));
    return frames;
}

} // namespace ScreenFrames
