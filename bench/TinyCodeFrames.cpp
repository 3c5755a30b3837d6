// 1440p and 4K desktops whose small codes (1.5–2 px modules on the screen) come out at about a pixel per
// module or less once the frame is reduced to 1920 px: the frame keeps its native screen for a closer look.
// Also such desktops without codes, full of small text that the reduction turns into fine texture.

#include "ScreenFrames.h"
#include "support/QrImages.h"

#include <QFont>
#include <QPainter>
#include <cmath>
#include <random>

namespace ScreenFrames {
namespace {

struct Palette {
    QColor wallpaper, window, title, text, accent;
    bool dark;
};

const Palette lightPalette{"#d8dee9", "#ffffff", "#e5e5e5", "#1f2328", "#0969da", false};
const Palette darkPalette{"#1b1f27", "#0d1117", "#21262d", "#c9d1d9", "#58a6ff", true};

const QStringList& vocabulary() {
    static const QStringList all{
        "sorvane", "ekran",       "kod",     "bağlantı", "ayarlar", "return",    "const",
        "auto",    "std::vector", "QString", "git",      "commit",  "make",      "İstanbul",
        "çalışma", "öğrenci",     "0x1f",    "=>",       "{}",      "README.md", "https://example.org/a/b",
        "[ OK ]",  "ŞĞÜ",         "42"};
    return all;
}

QString line(std::mt19937& random, int words) {
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts << vocabulary()[int(random() % unsigned(vocabulary().size()))];
    return parts.join(QLatin1Char(' '));
}

QString payloadOf(int kind, int index) {
    switch (kind % 5) {
    case 0:
        return QStringLiteral("https://example.com/tiny/%1?from=4k").arg(index);
    case 1:
        return QStringLiteral("WIFI:S:Ofis-%1;T:WPA;P:sifre%2parola;;").arg(index).arg(index * 7919);
    case 2:
        return QStringLiteral("tel:+90555%1").arg(1000000 + index * 131);
    case 3:
        return QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nFN:Küçük Kod %1\nTEL:+90555%2\nEND:VCARD")
            .arg(index)
            .arg(2000000 + index);
    default:
        return QStringLiteral("otpauth://totp/Sorvane:kisi%1?secret=JBSWY3DPEHPK3PXP&issuer=Sorvane")
            .arg(index);
    }
}

// Windows of text at the screen's own scale (`uiScale` 1 keeps the text small enough that the reduction
// leaves only texture).
void paintDesktop(QPainter& painter, QSize size, const Palette& palette, double uiScale,
                  std::mt19937& random) {
    painter.fillRect(QRect(QPoint(0, 0), size), palette.wallpaper);
    for (int window = 0; window < 3; ++window) {
        const QRect frame(int(random() % unsigned(size.width() / 2)),
                          int(random() % unsigned(size.height() / 3)), size.width() / 2,
                          size.height() * 2 / 3);
        painter.fillRect(frame, palette.window);
        painter.fillRect(QRect(frame.topLeft(), QSize(frame.width(), int(30 * uiScale))), palette.title);
        QFont font(window == 1 ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
        font.setPixelSize(int(std::lround(13 * uiScale)));
        painter.setFont(font);
        const int lineHeight = painter.fontMetrics().height() + int(3 * uiScale);
        for (int y = frame.top() + int(30 * uiScale) + lineHeight; y < frame.bottom(); y += lineHeight) {
            painter.setPen(random() % 5 == 0 ? palette.accent : palette.text);
            painter.drawText(frame.left() + int(10 * uiScale), y, line(random, 4 + int(random() % 14)));
        }
    }
}

// A code of `moduleSize` screen pixels per module (1.5 is drawn at 3 and scaled down smoothly, as a
// fractional display scale would show it), dark on white on light and dark pages alike.
QImage tinyCode(const QString& payload, double moduleSize) {
    const int drawnModule = moduleSize == std::floor(moduleSize) ? int(moduleSize) : int(moduleSize * 2);
    QImage code = makeQrImage(payload, {.moduleSize = drawnModule, .margin = 4, .errorCorrection = 'M'});
    if (drawnModule != int(moduleSize))
        code = code.scaled(code.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return code.convertToFormat(QImage::Format_RGB32);
}

struct TinyFrameKind {
    QSize screen;
    double moduleSize; // screen pixels per module
    bool dark;
    double uiScale;
    int codes;
    bool atEdges = false; // the first code against the right edge, the second in the bottom-right corner
};

// Codes side by side along the middle, apart by more than their own width; or against the screen's edges.
QPoint placeOf(const TinyFrameKind& kind, int i, QSize code, std::mt19937& random) {
    const QSize screen = kind.screen;
    if (kind.atEdges)
        return i == 0 ? QPoint(screen.width() - code.width() - 1, screen.height() / 3 + int(random() % 301))
                      : QPoint(screen.width() - code.width() - 1, screen.height() - code.height() - 1);
    const int slot = screen.width() / (kind.codes + 1);
    // The two draws in the order the compiler gives arguments, which the set's frames were made with.
    return QPoint(slot * (i + 1) - code.width() / 2 + int(random() % 97),
                  screen.height() / 3 + int(random() % unsigned(screen.height() / 3)));
}

ScreenFrame tinyFrame(const TinyFrameKind& kind, int index) {
    std::mt19937 random(104729u * unsigned(index) + 11u);
    const Palette& palette = kind.dark ? darkPalette : lightPalette;
    QImage native(kind.screen, QImage::Format_RGB32);
    QPainter painter(&native);
    paintDesktop(painter, kind.screen, palette, kind.uiScale, random);
    ScreenFrame frame;
    const double reduction = std::max(kind.screen.width(), kind.screen.height()) / 1920.0;
    for (int i = 0; i < kind.codes; ++i) {
        const QString payload = payloadOf(index + i, index * 10 + i);
        const QImage code = tinyCode(payload, kind.moduleSize);
        painter.drawImage(placeOf(kind, i, code.size(), random), code);
        unsigned traits = reducedFromLarger;
        if (kind.moduleSize / reduction < 1.13)
            traits |= tinyOnceReduced;
        frame.codes.push_back({payload, traits});
    }
    painter.end();
    frame.name = QStringLiteral("tiny%1-%2x%3-%4px%5%6")
                     .arg(index)
                     .arg(kind.screen.width())
                     .arg(kind.screen.height())
                     .arg(kind.moduleSize)
                     .arg(kind.dark ? "-dark" : "")
                     .arg(kind.atEdges ? "-edges" : "");
    frame.image = reducedScreen(native);
    frame.native = native;
    frame.nativeSize = native.size();
    return frame;
}

} // namespace

std::vector<ScreenFrame> tinyCodeFrames() {
    const QSize qhd(2560, 1440), uhd(3840, 2160);
    std::vector<TinyFrameKind> kinds;
    for (const bool dark : {false, true}) {
        for (const double uiScale : {1.0, 1.5}) {
            kinds.push_back({uhd, 2, dark, uiScale, 2});
            kinds.push_back({uhd, 2, dark, uiScale * 1.33, 1});
            kinds.push_back({uhd, 1.5, dark, uiScale, 1});
            kinds.push_back({qhd, 1.5, dark, uiScale, 2});
            kinds.push_back({qhd, 1.5, dark, uiScale * 1.33, 1});
            kinds.push_back({uhd, 2, dark, uiScale, 0});
            kinds.push_back({qhd, 2, dark, uiScale, 0});
        }
    }
    kinds.push_back({uhd, 2, false, 1.0, 2, true});
    kinds.push_back({uhd, 2, true, 1.5, 2, true});
    kinds.push_back({qhd, 1.5, true, 1.0, 2, true});
    kinds.push_back({qhd, 1.5, false, 1.5, 2, true});
    std::vector<ScreenFrame> frames;
    for (size_t i = 0; i < kinds.size(); ++i)
        frames.push_back(tinyFrame(kinds[i], int(i)));
    return frames;
}

} // namespace ScreenFrames
