/*
 * Builds the benchmark's screen frames: each frame seeds its own Random, paints a desktop
 * (wallpaper, one to three windows of photo, widgets or text, and a top bar), pastes QR codes from
 * makeQrImage altered by a random CodeStyle into free spots, and records the traits applied to
 * each code. The native screen is then shrunk with FrameReducer to the size CaptureConfiguration
 * gives. All draws for a frame come from one Random in a fixed order of calls, so adding or moving
 * any draw changes every later choice and with it the whole reference set. referenceSets puts the
 * 160 desktops first, then the tiny-code, terminal and awkward-code sets.
 */
#include "ScreenFrames.h"

#include "Services/ScreenCapture/CaptureConfiguration.h"
#include "Services/ScreenCapture/FrameReducer.h"
#include "TerminalFrames.h"
#include "support/QrImages.h"

#include <QBuffer>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>

namespace ScreenFrames {
namespace {

// Wraps one seeded mt19937 so that every draw for a frame comes from a single stream; each helper
// builds a fresh distribution per call, so with a given standard library the values follow from
// the seed and the order of calls.
class Random {
public:
    explicit Random(unsigned seed)
        : m_engine(seed) {}
    // Both bounds are inclusive: between(0, 3) yields 0, 1, 2 or 3.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
    double real(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(m_engine);
    }
    // True when a real draw in [0, 1) falls below the probability, so chance(0.4) is true about
    // 40% of the time.
    bool chance(double probability) { return real(0, 1) < probability; }
    // values must not be empty, since the index range is between(0, size - 1).
    template <typename T> const T& pick(const std::vector<T>& values) {
        return values[size_t(between(0, int(values.size()) - 1))];
    }
    // An index into `weights`, chosen in proportion to them.
    int weighted(const std::vector<double>& weights) {
        // Weights {30, 25, 20, 15, 10} give index 0 with probability 30/100 and index 4 with
        // probability 10/100.
        return std::discrete_distribution<int>(weights.begin(), weights.end())(m_engine);
    }

private:
    std::mt19937 m_engine;
};

// Colours of one desktop theme: background for flat wallpaper and widget rows, surface for window
// bodies, and text, muted and accent for text and highlights; dark filters themes in paintedScreen
// and picks contrasting colours elsewhere.
struct Theme {
    QColor background, surface, text, muted, accent;
    bool dark;
};

// Three light themes come first and four dark ones follow; desktopWithCodes uses index 0 as light
// and 3 as dark, so this order matters.
const std::vector<Theme>& themes() {
    static const std::vector<Theme> all{
        {"#ffffff", "#f1f3f4", "#202124", "#5f6368", "#1a73e8", false},
        {"#fafafa", "#e6e6e6", "#333333", "#777777", "#0a84ff", false},
        {"#fdf6e3", "#eee8d5", "#586e75", "#93a1a1", "#268bd2", false},
        {"#1e1e1e", "#252526", "#d4d4d4", "#858585", "#569cd6", true},
        {"#282c34", "#21252b", "#abb2bf", "#5c6370", "#61afef", true},
        {"#0d1117", "#161b22", "#c9d1d9", "#8b949e", "#58a6ff", true},
        {"#000000", "#101010", "#c0c0c0", "#808080", "#33ff66", true},
    };
    return all;
}

// Filler vocabulary that mixes code tokens, symbols, a URL and words with non-ASCII letters, so
// painted text draws on varied glyphs.
const std::vector<QString>& words() {
    static const std::vector<QString> all{
        "lorem",     "ipsum",     "dolor",
        "sit",       "amet",      "ekran",
        "kod",       "bağlantı",  "ayarlar",
        "pencere",   "void",      "return",
        "const",     "auto",      "if",
        "for",       "while",     "std::vector",
        "QString",   "git",       "commit",
        "—",         "merhaba",   "dünya",
        "0x1f",      "README.md", "https://example.org",
        "öğrenci",   "çalışma",   "İstanbul",
        "make",      "test",      "[ OK ]",
        "##",        "||",        "::",
        "{}",        "()",        "=>",
        "42",        "3.14",      "ŞĞÜ",
        "image.png",
    };
    return all;
}

// Picks wordCount words with replacement and joins them with single spaces; a wordCount of 0 gives
// an empty string.
QString sentence(Random& random, int wordCount) {
    QStringList parts;
    for (int i = 0; i < wordCount; ++i)
        parts << random.pick(words());
    return parts.join(QLatin1Char(' '));
}

// The tag starts with index in base 36 followed by a draw of 100 to 99999; for example, index 35
// and draw 512 give "z512".
QString payload(Random& random, int index) {
    const QString tag = QString::number(index, 36) + QString::number(random.between(100, 99999));
    // Seven outcomes: URL, long URL, Wi-Fi, tel, mailto and vCard, and 6 falls to the default of
    // plain words.
    switch (random.between(0, 6)) {
    case 0:
        return QStringLiteral("https://example.com/p/%1?ref=screen").arg(tag);
    case 1:
        return QStringLiteral(
                   "https://www.sorvane-test.org/a/very/long/path/%1/index.html?utm_source=qr&id=%2")
            .arg(tag, sentence(random, 2).toUtf8().toHex());
    case 2:
        return QStringLiteral("WIFI:S:Ev-%1;T:WPA;P:%2;;").arg(tag, sentence(random, 1).toUtf8().toHex());
    case 3:
        // The draw is 1000000 to 9999999, so every number has seven digits after the prefix.
        return QStringLiteral("tel:+90555%1").arg(random.between(1000000, 9999999));
    case 4:
        return QStringLiteral("mailto:kisi%1@example.com?subject=%2").arg(tag, sentence(random, 2));
    case 5:
        return QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nFN:Kişi %1\nTEL:+90555%2\nEND:VCARD")
            .arg(tag)
            .arg(random.between(1000000, 9999999));
    default:
        // One to twelve words followed by the tag, for example "dolor 42 z512".
        return QStringLiteral("%1 %2").arg(sentence(random, random.between(1, 12)), tag);
    }
}

// --- Painting the screen -------------------------------------------------------------------------

QFont font(bool monospace, double pixelSize) {
    QFont result(monospace ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    // Pixel sizes are rounded and floored at 6: 13.6 becomes 14, and anything below 5.5 becomes 6.
    result.setPixelSize(std::max(6, int(std::lround(pixelSize))));
    return result;
}

void paintWallpaper(QPainter& painter, QRect area, Random& random, const Theme& theme) {
    // Forty percent of screens get a flat background; the rest get a diagonal gradient between two
    // random hues, with values 60 to 30 on dark themes and 200 to 150 on light ones.
    if (random.chance(0.4)) {
        painter.fillRect(area, theme.background);
        return;
    }
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, QColor::fromHsv(random.between(0, 359), 120, theme.dark ? 60 : 200));
    gradient.setColorAt(1, QColor::fromHsv(random.between(0, 359), 160, theme.dark ? 30 : 150));
    painter.fillRect(area, gradient);
}

void paintText(QPainter& painter, QRect area, Random& random, const Theme& theme, double scale,
               bool monospace) {
    // Font size is 12 to 16 px before scaling, so 14 at scale 2 gives 28 px.
    painter.setFont(font(monospace, random.between(12, 16) * scale));
    // The line pitch adds a gap of 3 px per unit of scale to the font height.
    const int lineHeight = painter.fontMetrics().height() + int(3 * scale);
    // y is a baseline, so starting one line below the top keeps the first line's ascent inside the
    // area; lines stop before the bottom edge.
    for (int y = area.top() + lineHeight; y < area.bottom(); y += lineHeight) {
        // About 20% of lines take the accent colour, 16% (0.8 × 0.2) take muted, and the remaining
        // 64% take the text colour.
        painter.setPen(random.chance(0.2) ? theme.accent : (random.chance(0.2) ? theme.muted : theme.text));
        // Monospace lines get an indent of 0 to 6 steps of 8 px per scale, and proportional text
        // stays flush left.
        const int indent = monospace ? random.between(0, 6) * int(8 * scale) : 0;
        painter.drawText(area.left() + indent, y, sentence(random, random.between(2, 16)));
    }
}

// Paints a radial gradient with a radius of two thirds of the width, then 40 translucent blobs of
// 4 to 60 px; a blob that starts near an edge is clipped to the area by intersected.
void paintPhoto(QPainter& painter, QRect area, Random& random) {
    QRadialGradient gradient(area.center(), area.width() / 1.5);
    gradient.setColorAt(0, QColor::fromHsv(random.between(0, 359), 140, 230));
    gradient.setColorAt(1, QColor::fromHsv(random.between(0, 359), 200, 70));
    painter.fillRect(area, gradient);
    for (int i = 0; i < 40; ++i) {
        const QRect blob(area.left() + random.between(0, area.width()),
                         area.top() + random.between(0, area.height()), random.between(4, 60),
                         random.between(4, 60));
        painter.fillRect(blob.intersected(area),
                         QColor::fromHsv(random.between(0, 359), 90, random.between(20, 250), 140));
    }
}

void paintWidgets(QPainter& painter, QRect area, Random& random, const Theme& theme, double scale) {
    // Each row is 32 px per scale tall but drawn 4 px per scale shorter to leave a gap; the loop
    // stops before a row would cross the bottom.
    const int rowHeight = int(32 * scale);
    painter.setFont(font(false, 14 * scale));
    for (int y = area.top(); y + rowHeight < area.bottom(); y += rowHeight) {
        const QRect row(area.left(), y, area.width(), rowHeight - int(4 * scale));
        painter.fillRect(row, random.chance(0.2) ? theme.accent : theme.background);
        painter.setPen(theme.text);
        painter.drawText(row.adjusted(int(8 * scale), 0, 0, 0), Qt::AlignVCenter, sentence(random, 3));
        // An outlined box 14 px per scale square near each row's right end.
        painter.drawRect(row.right() - int(24 * scale), row.top() + int(6 * scale), int(14 * scale),
                         int(14 * scale));
    }
}

void paintWindow(QPainter& painter, QRect frame, Random& random, const Theme& theme, double scale) {
    // The title bar is 30 px per scale tall; on light themes it uses the muted colour lightened by
    // lighter(150), on dark themes the background.
    const int titleHeight = int(30 * scale);
    painter.fillRect(frame, theme.surface);
    painter.fillRect(QRect(frame.topLeft(), QSize(frame.width(), titleHeight)),
                     theme.dark ? theme.background : theme.muted.lighter(150));
    painter.setPen(theme.text);
    painter.setFont(font(false, 13 * scale));
    // The title baseline sits 20 px per scale below the frame top and 10 px per scale in from the
    // left.
    painter.drawText(frame.adjusted(int(10 * scale), 0, 0, 0).topLeft() + QPoint(0, int(20 * scale)),
                     sentence(random, 4));
    // Content is inset 12 px per scale at the sides, 8 px below the title bar and 8 px above the
    // bottom.
    const QRect content =
        frame.adjusted(int(12 * scale), titleHeight + int(8 * scale), -int(12 * scale), -int(8 * scale));
    // Five outcomes: photo and widgets take one each and text takes the other three, so text fills
    // 60% of windows, half of them monospace.
    switch (random.between(0, 4)) {
    case 0:
        paintPhoto(painter, content, random);
        break;
    case 1:
        paintWidgets(painter, content, random, theme, scale);
        break;
    default:
        paintText(painter, content, random, theme, scale, random.chance(0.5));
    }
}

// Painting order matters: the wallpaper goes first, windows may overlap each other, and the top
// bar is drawn last so it covers any window that reaches y = 0.
void paintScreen(QPainter& painter, QSize size, Random& random, const Theme& theme, double scale) {
    const QRect screen(QPoint(0, 0), size);
    paintWallpaper(painter, screen, random, theme);
    const int windows = random.between(1, 3);
    for (int i = 0; i < windows; ++i) {
        // Each window spans a third to all of each screen dimension and is placed so it fits; on
        // 1920×1080 the width is 640 to 1920 and x is 0 to 1920 minus the width.
        const int width = random.between(size.width() / 3, size.width());
        const int height = random.between(size.height() / 3, size.height());
        paintWindow(painter,
                    QRect(random.between(0, size.width() - width), random.between(0, size.height() - height),
                          width, height),
                    random, theme, scale);
    }
    painter.fillRect(QRect(0, 0, size.width(), int(28 * scale)),
                     theme.dark ? QColor("#111111") : QColor("#dddddd"));
    painter.setPen(theme.text);
    painter.setFont(font(false, 13 * scale));
    // The bar text baseline sits 19 px per scale down, inside the 28 px bar.
    painter.drawText(int(10 * scale), int(19 * scale),
                     QStringLiteral("Etkinlikler    ") + sentence(random, 3));
}

// --- Codes ---------------------------------------------------------------------------------------

struct CodeStyle {
    // Pixels per module in the painted image; randomStyle sets it to the wanted reduced size
    // multiplied by the reduction.
    int moduleSize = 3;
    int margin = 4;
    // One of L, M, Q or H, passed on to makeQrImage.
    char errorCorrection = 'L';
    QColor foreground = Qt::black, background = Qt::white;
    bool rotate = false;
    // Truncated to int for blurredImage; 0 leaves the code sharp.
    double blurRadius = 0;
    int jpegQuality = 0; // 0: none
    QTransform skew;     // identity: none
};

// Maps each pixel by its red channel alone: below 128 becomes foreground, anything else becomes
// background, so grey edges from the source snap to the two colours.
QImage recoloured(const QImage& blackOnWhite, QColor foreground, QColor background) {
    QImage image = blackOnWhite.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRed(line[x]) < 128 ? foreground.rgb() : background.rgb();
    }
    return image;
}

// A separable box blur, run twice (close to a Gaussian).
QImage blurredImage(const QImage& source, int radius) {
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    // Four passes alternate horizontal and vertical, giving two full box blurs; each pass reads a
    // copy, so its averages use the previous pass's pixels and not ones it has already
    // overwritten.
    for (int pass = 0; pass < 4; ++pass) {
        const bool horizontal = pass % 2 == 0;
        const QImage input = image.copy();
        const int length = horizontal ? image.width() : image.height();
        const int lines = horizontal ? image.height() : image.width();
        for (int line = 0; line < lines; ++line) {
            for (int i = 0; i < length; ++i) {
                int sums[3] = {0, 0, 0}, count = 0;
                // The window is clamped at the edges and count follows its real size: with radius
                // 2, pixel 0 averages pixels 0 to 2 (count 3), while interior pixels average 5.
                for (int k = std::max(0, i - radius); k <= std::min(length - 1, i + radius); ++k, ++count) {
                    const QRgb pixel = horizontal ? input.pixel(k, line) : input.pixel(line, k);
                    sums[0] += qRed(pixel);
                    sums[1] += qGreen(pixel);
                    sums[2] += qBlue(pixel);
                }
                // Integer division truncates each channel's average.
                const QRgb value = qRgb(sums[0] / count, sums[1] / count, sums[2] / count);
                horizontal ? image.setPixel(i, line, value) : image.setPixel(line, i, value);
            }
        }
    }
    return image;
}

// Round-trips the image through an in-memory JPEG at the given quality to add compression
// artefacts, then converts it back to RGB32 so later code gets one format.
QImage recompressed(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_RGB32);
}

// transformed() enlarges the image to hold the turned result, and in ARGB32 the uncovered corners
// are transparent; drawing it onto a background-filled RGB32 image gives those corners the code's
// background.
QImage transformedOnBackground(const QImage& image, const QTransform& transform, QColor background) {
    const QImage moved =
        image.convertToFormat(QImage::Format_ARGB32).transformed(transform, Qt::SmoothTransformation);
    QImage result(moved.size(), QImage::Format_RGB32);
    result.fill(background);
    QPainter(&result).drawImage(0, 0, moved);
    return result;
}

// Effects run in a fixed order: recolour first so rotation and skew blend between the chosen
// colours, then skew, then blur, and JPEG last so compression sees the blurred edges.
QImage codeImage(const QString& text, const CodeStyle& style) {
    QImage image = makeQrImage(
        text,
        {.moduleSize = style.moduleSize, .margin = style.margin, .errorCorrection = style.errorCorrection});
    image = recoloured(image, style.foreground, style.background);
    // A 90° turn moves pixels without resampling.
    if (style.rotate)
        image = image.transformed(QTransform().rotate(90));
    if (!style.skew.isIdentity())
        image = transformedOnBackground(image, style.skew, style.background);
    if (style.blurRadius > 0)
        image = blurredImage(image, int(style.blurRadius));
    if (style.jpegQuality > 0)
        image = recompressed(image, style.jpegQuality);
    return image;
}

// How a code of the reference set looks, chosen at random in proportions that resemble screens.
CodeStyle randomStyle(Random& random, const Theme& theme, double reduction, unsigned& traits) {
    CodeStyle style;
    // reducedModule is the module size wanted in the reduced frame, and multiplying by the
    // reduction gives the painted size; for example, 2 px at reduction 2 (a 3840 px screen) paints
    // 4 px modules.
    const double reducedModule =
        std::vector<double>{2, 3, 4, 6, 10}[size_t(random.weighted({30, 25, 20, 15, 10}))];
    style.moduleSize = std::max(1, int(std::lround(reducedModule * reduction)));
    // The check uses the rounded painted size: at reduction 1.333 (2560 px), 2 becomes
    // lround(2.667) = 3, and 3 / 1.333 = 2.25 is below 2.6, so the code is flagged; 3 px at
    // reduction 1 stays 3 and is not flagged.
    if (style.moduleSize / reduction < 2.6)
        traits |= smallModules;
    // A quiet zone of 4, 2 or 1 modules, weighted 60/30/10.
    style.margin = std::vector<int>{4, 2, 1}[size_t(random.weighted({60, 30, 10}))];
    style.errorCorrection = "LMQH"[random.between(0, 3)];
    // Swapped colours come up 20% of the time on dark themes and 3% on light ones; each colour is
    // picked between a fixed one and the theme's own.
    if (random.chance(theme.dark ? 0.2 : 0.03)) {
        traits |= lightOnDark;
        style.foreground = random.chance(0.5) ? QColor(Qt::white) : theme.text;
        style.background = random.chance(0.5) ? QColor(Qt::black) : theme.background;
    } else if (random.chance(0.3)) {
        style.foreground = theme.dark ? QColor("#202020") : theme.text;
        style.background = theme.dark ? QColor("#f0f0f0") : theme.background;
    }
    if (random.chance(0.1)) {
        traits |= rotated;
        style.rotate = true;
    }
    if (random.chance(0.15)) {
        traits |= skewed;
        // Skewed codes are enlarged 1 to 1.5 times, then either turned by up to 6° or sheared by
        // up to 0.06 with an aspect change of up to ±5%.
        const double grow = random.real(1.0, 1.5);
        style.skew = random.chance(0.5) ? QTransform().rotate(random.real(-6, 6)).scale(grow, grow)
                                        : QTransform()
                                              .shear(random.real(-0.06, 0.06), random.real(-0.06, 0.06))
                                              .scale(grow, grow * random.real(0.95, 1.05));
    }
    if (random.chance(0.2)) {
        traits |= blurred;
        // With the reference sizes the reduction is at most 2, so round(0.6 × reduction) is at
        // most 1 and the max makes the radius 1.
        style.blurRadius = std::max(1.0, std::round(0.6 * reduction));
    }
    if (random.chance(0.15)) {
        traits |= jpeg;
        // JPEG quality between 40 and 80.
        style.jpegQuality = random.between(40, 80);
    }
    return style;
}

// A free spot for an item of `size`, away from the items already placed, or a null rectangle.
QRect freeSpot(QSize screen, QSize size, const std::vector<QRect>& taken, Random& random) {
    // Makes up to 100 random tries; the first spot that overlaps no taken rectangle wins, and a
    // null QRect after 100 failures tells the caller to drop the code.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // An item larger than the screen can never fit, and between would then get an empty range,
        // so the function returns at once.
        if (size.width() > screen.width() || size.height() > screen.height())
            return {};
        const QRect spot(random.between(0, screen.width() - size.width()),
                         random.between(0, screen.height() - size.height()), size.width(), size.height());
        if (std::none_of(taken.begin(), taken.end(),
                         [&](const QRect& other) { return other.intersects(spot); }))
            return spot;
    }
    return {};
}

} // namespace

// Shrinks the screen to the size CaptureConfiguration gives, using FrameReducer; copy() gives the
// result its own pixels, because that QImage constructor only wraps frame.pixels and both frame
// and reducer are locals.
QImage reducedScreen(const QImage& native) {
    const auto size = CaptureConfiguration::standard().scaledSize(native.width(), native.height());
    FrameReducer reducer;
    const Frame frame = reducer.reduce(frameOf(native), int(size.width), int(size.height));
    return QImage(frame.pixels, frame.width, frame.height, int(frame.bytesPerRow), QImage::Format_RGB32)
        .copy();
}

// Keeps only the themes matching dark and picks one with the seeded Random; the scale is the
// longer side over 1920 and at least 1, so 3840×2160 paints at scale 2.
QImage paintedScreen(QSize size, unsigned seed, bool dark) {
    Random random(seed);
    std::vector<Theme> candidates;
    std::copy_if(themes().begin(), themes().end(), std::back_inserter(candidates),
                 [dark](const Theme& theme) { return theme.dark == dark; });
    QImage screen(size, QImage::Format_RGB32);
    QPainter painter(&screen);
    paintScreen(painter, size, random, random.pick(candidates),
                std::max(1.0, std::max(size.width(), size.height()) / 1920.0));
    return screen;
}

namespace {

ScreenFrame referenceFrame(int index) {
    // The seed depends only on index, so frame i comes out the same however many frames are built.
    Random random(7919u * unsigned(index) + 17u);
    const std::vector<QSize> sizes{{1920, 1080}, {2560, 1440}, {3840, 2160}, {1366, 768},
                                   {1080, 1920}, {1440, 2560}, {2880, 1800}};
    // Sizes are weighted 35/20/20/5/10/5/5, mostly 1080p, with portrait screens at 10 + 5.
    const QSize size = sizes[size_t(random.weighted({35, 20, 20, 5, 10, 5, 5}))];
    const Theme& theme = random.pick(themes());
    // The longer side over 1920, at least 1: 2 for 3840×2160 and 1.5 for 2880×1800; uiScale uses
    // the same formula to size the painted interface.
    const double reduction = std::max(1.0, std::max(size.width(), size.height()) / 1920.0);
    const double uiScale = std::max(1.0, std::max(size.width(), size.height()) / 1920.0);

    QImage native(size, QImage::Format_RGB32);
    QPainter painter(&native);
    paintScreen(painter, size, random, theme, uiScale);

    ScreenFrame frame;
    std::vector<QRect> taken;
    // Zero to four codes, with one the most likely (45 of 100).
    const int codeCount = random.weighted({15, 45, 20, 10, 10});
    for (int i = 0; i < codeCount; ++i) {
        // The payload index is index × 10 + i, so frame 3's second code uses 31.
        PlacedCode code{payload(random, index * 10 + i), 0};
        // randomStyle adds its traits to code.traits as it chooses; the portrait and reduction
        // traits are added only once the code has a spot.
        const CodeStyle style = randomStyle(random, theme, reduction, code.traits);
        const QImage image = codeImage(code.payload, style);
        const QRect spot = freeSpot(size, image.size(), taken, random);
        // A code with no free spot is skipped and never recorded, so frame.codes lists only
        // painted codes; its random draws are still consumed.
        if (spot.isNull())
            continue;
        painter.drawImage(spot.topLeft(), image);
        taken.push_back(spot);
        if (size.height() > size.width())
            code.traits |= portrait;
        if (reduction > 1)
            code.traits |= reducedFromLarger;
        frame.codes.push_back(code);
    }
    painter.end();
    // 10% of frames are recompressed as a whole after the codes are painted, and every code is
    // then marked jpeg.
    if (random.chance(0.1)) {
        native = recompressed(native, random.between(60, 90));
        for (PlacedCode& code : frame.codes)
            code.traits |= jpeg;
    }
    // For example, "frame12-3840x2160-dark".
    frame.name = QStringLiteral("frame%1-%2x%3%4")
                     .arg(index)
                     .arg(size.width())
                     .arg(size.height())
                     .arg(theme.dark ? "-dark" : "");
    // The reduced image is what gets measured; here native is not kept, only its size.
    frame.image = reducedScreen(native);
    frame.nativeSize = size;
    return frame;
}

} // namespace

// names follows the bit order of Trait, so index n names bit 1u << n; indices at or past
// traitCount give "?".
const char* traitName(unsigned traitIndex) {
    static const char* names[traitCount] = {
        "small modules", "light on dark",       "blurred",  "JPEG",     "rotated 90°",   "skewed/scaled",
        "portrait",      "reduced from larger", "terminal", "mirrored", "no quiet zone", "tiny once reduced"};
    return traitIndex < traitCount ? names[traitIndex] : "?";
}

std::vector<FrameSet> referenceSets() {
    std::vector<ScreenFrame> desktops;
    // The 160 desktops are built by index, then the other sets follow in a fixed order.
    for (int i = 0; i < 160; ++i)
        desktops.push_back(referenceFrame(i));
    std::vector<FrameSet> sets;
    sets.push_back({"desktops", std::move(desktops)});
    sets.push_back({"tiny codes", tinyCodeFrames()});
    sets.push_back({"terminals", terminalFrames()});
    sets.push_back({"awkward codes", awkwardCodeFrames()});
    return sets;
}

std::vector<ScreenFrame> referenceSet() {
    std::vector<ScreenFrame> frames;
    // Concatenates the sets in referenceSets' order, moving the frames out of the temporary sets.
    for (FrameSet& set : referenceSets())
        std::move(set.frames.begin(), set.frames.end(), std::back_inserter(frames));
    return frames;
}

ScreenFrame desktopWithCodes(int codeCount, bool dark) {
    // The fixed seed gives the same background for every codeCount.
    Random random(4242);
    const QSize size(1920, 1080);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    paintScreen(painter, size, random, themes()[dark ? 3 : 0], 1.0);
    ScreenFrame frame;
    frame.name = QStringLiteral("desktop-%1-codes").arg(codeCount);
    for (int i = 0; i < codeCount; ++i) {
        const QString text = QStringLiteral("https://example.com/bench/%1").arg(i);
        // The default CodeStyle: 3 px modules, margin 4, level L, black on white.
        const QImage code = codeImage(text, {});
        // Codes sit 400 px apart in x and alternate between y 300 and y 550.
        painter.drawImage(QPoint(200 + i * 400, 300 + (i % 2) * 250), code);
        frame.codes.push_back({text, 0});
    }
    painter.end();
    frame.image = image;
    return frame;
}

// Seed 99, the first dark theme and scale 2, with no codes pasted in.
QImage desktop4K() {
    Random random(99);
    QImage image(3840, 2160, QImage::Format_RGB32);
    QPainter painter(&image);
    paintScreen(painter, image.size(), random, themes()[3], 2.0);
    return image;
}

} // namespace ScreenFrames
