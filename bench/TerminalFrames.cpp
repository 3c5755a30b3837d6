/*
 * Builds forty terminal screenshots. Each frame seeds its own Random from its index, chooses a
 * look (screen size, theme, font, UTF8 or ANSIUTF8 output, quiet zone), runs qrencode to print a
 * payload as block characters, and paints the command, the printed code and a new prompt into a
 * terminal window on a gradient wallpaper. The screen is then reduced with reducedScreen, and the
 * frame's single code carries the terminal trait plus lightOnDark or reducedFromLarger where they
 * apply. Draws come from one Random in a fixed order, so moving a call changes every later choice;
 * a qrencode failure throws.
 */
#include "TerminalFrames.h"

#include "support/ChildProcess.h"
#include "support/QrImages.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace ScreenFrames {
namespace {

// Terminal frames use indices 0 to 39.
constexpr int frameCount = 40;

// One mt19937 stream per frame; between is inclusive at both ends, and pick needs a non-empty
// vector.
class Random {
public:
    explicit Random(unsigned seed)
        : m_engine(seed) {}
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
    bool chance(double probability) {
        return std::uniform_real_distribution<double>(0, 1)(m_engine) < probability;
    }
    template <typename T> const T& pick(const std::vector<T>& values) {
        return values[size_t(between(0, int(values.size()) - 1))];
    }

private:
    std::mt19937 m_engine;
};

// text colours UTF8 output and prompt colours the command and prompt lines; dark picks the title
// bar colour and decides whether UTF8 output counts as light on dark.
struct TerminalTheme {
    QColor background, text, prompt;
    bool dark;
};

// Five dark themes and three light ones.
const std::vector<TerminalTheme>& terminalThemes() {
    static const std::vector<TerminalTheme> all{
        {"#000000", "#ffffff", "#55ff55", true},  {"#1e1e1e", "#d4d4d4", "#569cd6", true},
        {"#300a24", "#ffffff", "#8ae234", true},  {"#282c34", "#abb2bf", "#98c379", true},
        {"#002b36", "#839496", "#b58900", true},  {"#ffffff", "#000000", "#0000aa", false},
        {"#fdf6e3", "#657b83", "#268bd2", false}, {"#f5f5f5", "#333333", "#008800", false},
    };
    return all;
}

struct TerminalFont {
    QString family;
    int pixelSize;
    int extraLineSpacing; // pixels between lines beyond the font's own height, as terminals allow
    int letterSpacing;    // pixels between characters beyond the font's advance
};

// The text `qrencode` prints for the payload, in lines, with the colour codes of ANSIUTF8 left out: those
// always ask for white on black.
QStringList printedCode(const QString& payload, bool ansi, int margin) {
    // The payload goes to qrencode on standard input; -m sets the quiet zone in modules and -o -
    // writes to standard output.
    const ProcessResult qrencode =
        runProcess(QStringLiteral("qrencode"),
                   {QStringLiteral("-t"), ansi ? QStringLiteral("ANSIUTF8") : QStringLiteral("UTF8"),
                    QStringLiteral("-m"), QString::number(margin), QStringLiteral("-o"), QStringLiteral("-")},
                   payload.toUtf8());
    // A non-zero exit throws with qrencode's error text, which stops the building of the frame
    // set.
    if (qrencode.exitCode != 0)
        throw std::runtime_error("qrencode failed: " + qrencode.standardError.toStdString());
    QString text = QString::fromUtf8(qrencode.standardOutput);
    // Removes escape sequences such as ESC[40m and ESC[0m, leaving only the block characters and
    // spaces.
    text.remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*m")));
    // Empty lines are dropped, so a trailing newline adds no row.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString terminalPayload(Random& random, int index) {
    // The tag is the index in base 36 followed by a four- or five-digit draw.
    const QString tag = QString::number(index, 36) + QString::number(random.between(1000, 99999));
    // Five outcomes: cases 0 to 3, and 4 falls to the default SSH key line.
    switch (random.between(0, 4)) {
    case 0:
        return QStringLiteral("WIFI:T:WPA;S:Ev-%1;P:parola-%2;;")
            .arg(tag)
            .arg(random.between(100000, 999999));
    case 1:
        return QStringLiteral(
                   "otpauth://totp/Sorvane:kisi%1@example.org?secret=JBFHX9CSUMMI2IFV%2&issuer=Sorvane")
            .arg(tag)
            .arg(random.between(1000, 9999));
    case 2:
        // The multi-line config makes a long payload and so a larger code with more printed rows.
        return QStringLiteral(
                   "[Interface]\nPrivateKey = %1yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\n"
                   "Address = 10.8.0.%2/32\n\n[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NA=\n"
                   "Endpoint = vpn.example.org:51820\nAllowedIPs = 0.0.0.0/0")
            .arg(tag)
            .arg(random.between(2, 254));
    case 3:
        return QStringLiteral("https://example.org/t/%1").arg(tag);
    default:
        return QStringLiteral("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI%1 kisi@makine").arg(tag);
    }
}

QFont terminalFont(const TerminalFont& look) {
    QFont font(look.family);
    // The monospace hint lets Qt fall back to some monospace family if the named one is missing;
    // letter spacing is a number of pixels added per character.
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(look.pixelSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, look.letterSpacing);
    return font;
}

// Draws the lines as a terminal does: one line per row of cells, every character in a cell of the font's
// advance, on the given background.
void paintLines(QPainter& painter, QPoint origin, const QStringList& lines, const QFont& font, int lineHeight,
                QColor text, QColor background) {
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // The cell width is the advance of M plus the letter spacing, so characters sit on a fixed
    // grid whatever their own widths; an advance of 9 with spacing 1 gives 10 px cells.
    const int advance = metrics.horizontalAdvance(QLatin1Char('M')) + int(font.letterSpacing());
    for (int row = 0; row < lines.size(); ++row) {
        const int top = origin.y() + row * lineHeight;
        // Each row's cells are filled before any drawing, so ANSIUTF8 output sits on black even
        // inside a light window.
        painter.fillRect(QRect(origin.x(), top, advance * int(lines[row].size()), lineHeight), background);
        painter.setPen(text);
        // Drawing one character per cell keeps the grid even where a block character's own advance
        // differs from M's.
        for (int column = 0; column < lines[row].size(); ++column)
            painter.drawText(origin.x() + column * advance, top + metrics.ascent(),
                             QString(lines[row][column]));
    }
}

// How one terminal shows its code, chosen at random.
struct TerminalLook {
    QSize screen;
    double scale; // of the desktop's interface, against a 1920 px wide screen
    TerminalTheme theme;
    TerminalFont font;
    bool ansi;  // printed with ANSIUTF8: white on black whatever the theme
    int margin; // qrencode's quiet zone, in modules
};

TerminalLook randomLook(Random& random) {
    // Three of the five entries are 1920×1080, so 60% of terminals use it.
    const std::vector<QSize> sizes{{1920, 1080}, {1920, 1080}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    TerminalLook look;
    look.screen = random.pick(sizes);
    // Width over 1920: 1.333 at 2560 and 2 at 3840.
    look.scale = look.screen.width() / 1920.0;
    look.theme = random.pick(terminalThemes());
    // Font size is 10 to 18 px before scaling, so 14 at scale 2 gives 28 px; extra line spacing is
    // 0 or 1 times the scale, and a quarter of looks add 1 px of letter spacing.
    look.font = {random.pick(std::vector<QString>{"DejaVu Sans Mono", "Liberation Mono"}),
                 int(std::lround(random.between(10, 18) * look.scale)),
                 int(std::lround(random.between(0, 1) * look.scale)), random.chance(0.25) ? 1 : 0};
    // 40% of terminals print with ANSIUTF8.
    look.ansi = random.chance(0.4);
    // A quiet zone of 1 module half the time, otherwise 2 or 4.
    look.margin = random.pick(std::vector<int>{1, 1, 2, 4});
    return look;
}

// The wallpaper gradient ignores the terminal theme; its values run from 160 to 60.
void paintWallpaper(QPainter& painter, QSize size, Random& random) {
    QLinearGradient wallpaper(0, 0, size.width(), size.height());
    wallpaper.setColorAt(0, QColor::fromHsv(random.between(0, 359), 120, 160));
    wallpaper.setColorAt(1, QColor::fromHsv(random.between(0, 359), 160, 60));
    painter.fillRect(QRect(QPoint(0, 0), size), wallpaper);
}

// A terminal window somewhere on the screen: the command's line, the printed code and a new prompt.
void paintTerminal(QPainter& painter, const TerminalLook& look, const QStringList& printed, Random& random) {
    const QFont font = terminalFont(look.font);
    const QFontMetrics metrics(font);
    // The row pitch is the font height plus the extra spacing.
    const int lineHeight = metrics.height() + look.font.extraLineSpacing;
    const int titleHeight = int(28 * look.scale);
    // The window is 100 M-widths wide and tall enough for the title bar, the printed rows and four
    // more, clipped to the screen; 31 printed rows need the title bar plus 35 rows.
    const QSize window(std::min(look.screen.width(), metrics.horizontalAdvance(QLatin1Char('M')) * 100),
                       std::min(look.screen.height(), titleHeight + lineHeight * int(printed.size() + 4)));
    // The window's size was clipped to the screen first, so these ranges keep it fully on screen.
    const QPoint corner(random.between(0, look.screen.width() - window.width()),
                        random.between(0, look.screen.height() - window.height()));
    const TerminalTheme& theme = look.theme;
    painter.fillRect(QRect(corner, window), theme.background);
    painter.fillRect(QRect(corner, QSize(window.width(), titleHeight)),
                     theme.dark ? QColor("#3c3c3c") : QColor("#d6d6d6"));
    // Text starts 4 px per scale in from the left and 2 px per scale below the title bar.
    const QPoint text = corner + QPoint(int(4 * look.scale), titleHeight + int(2 * look.scale));
    const QString command = QStringLiteral("kisi@makine:~$ qrencode -t %1 -m %2 < kod.txt")
                                .arg(look.ansi ? "ANSIUTF8" : "UTF8")
                                .arg(look.margin);
    // The command takes row 0, the code starts at row 1, and the new prompt follows the last
    // printed row at printed.size() + 1.
    paintLines(painter, text, {command}, font, lineHeight, theme.prompt, theme.background);
    paintLines(painter, text + QPoint(0, lineHeight), printed, font, lineHeight,
               look.ansi ? QColor(Qt::white) : theme.text, look.ansi ? QColor(Qt::black) : theme.background);
    paintLines(painter, text + QPoint(0, lineHeight * int(printed.size() + 1)),
               {QStringLiteral("kisi@makine:~$ ")}, font, lineHeight, theme.prompt, theme.background);
}

ScreenFrame terminalFrame(int index) {
    // The seed depends only on index, so each terminal frame is fixed by its index alone.
    Random random(104729u * unsigned(index) + 31u);
    const TerminalLook look = randomLook(random);
    // UTF8 draws the light modules in the text colour: on a light theme the code comes out light on dark.
    PlacedCode code{terminalPayload(random, index),
                    terminal | (!look.ansi && !look.theme.dark ? lightOnDark : 0u)};
    // Only the 2560 and 3840 px wide screens count as reduced from larger.
    if (look.screen.width() > 1920)
        code.traits |= reducedFromLarger;

    QImage native(look.screen, QImage::Format_RGB32);
    QPainter painter(&native);
    paintWallpaper(painter, look.screen, random);
    // qrencode runs here, so a failure throws before the frame is finished.
    paintTerminal(painter, look, printedCode(code.payload, look.ansi, look.margin), random);
    painter.end();

    ScreenFrame frame;
    // For example, terminal5-2560x1440-DejaVuSansMono-19px-utf8-dark; spaces are removed from the
    // family name.
    frame.name = QStringLiteral("terminal%1-%2x%3-%4-%5px%6%7")
                     .arg(index)
                     .arg(look.screen.width())
                     .arg(look.screen.height())
                     .arg(QString(look.font.family).remove(QLatin1Char(' ')))
                     .arg(look.font.pixelSize)
                     .arg(look.ansi ? "-ansi" : "-utf8")
                     .arg(look.theme.dark ? "-dark" : "-light");
    frame.codes.push_back(code);
    // Only the reduced image and the native size are kept.
    frame.image = reducedScreen(native);
    frame.nativeSize = native.size();
    return frame;
}

} // namespace

std::vector<ScreenFrame> terminalFrames() {
    std::vector<ScreenFrame> frames;
    // Frames are built in index order, each one independent through its own seed.
    for (int i = 0; i < frameCount; ++i)
        frames.push_back(terminalFrame(i));
    return frames;
}

} // namespace ScreenFrames
