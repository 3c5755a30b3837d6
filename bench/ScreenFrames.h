#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

// Screen-like frames with QR codes pasted in (made by `qrencode`), for measuring the detector: desktops
// with windows, pages, editors and terminals in light and dark themes, at the screen's own resolution
// and then reduced exactly as a captured frame is.
namespace ScreenFrames {

// What was done to a code before it was pasted in; a code may carry several traits.
enum Trait : unsigned {
    smallModules = 1u << 0, // 2–2.5 px per module in the reduced frame
    lightOnDark = 1u << 1,
    blurred = 1u << 2,
    jpeg = 1u << 3,              // the code or the whole frame recompressed as JPEG
    rotated = 1u << 4,           // by 90°
    skewed = 1u << 5,            // scaled by a fraction, sheared or turned a few degrees
    portrait = 1u << 6,          // on a portrait screen
    reducedFromLarger = 1u << 7, // the screen was larger than 1920 px and reduced
    terminal = 1u << 8,          // printed with block characters in a terminal
    mirrored = 1u << 9,
    noQuietZone = 1u << 10,
    tinyOnceReduced = 1u << 11, // modules of about 1.1 px or less once a 1440p or 4K screen is reduced
};
constexpr unsigned traitCount = 12;
const char* traitName(unsigned traitIndex);

struct PlacedCode {
    QString payload;
    unsigned traits = 0;
};

struct ScreenFrame {
    QString name;
    QImage image;     // RGB32 (BGRX in memory), reduced to at most 1920 px on its longer side
    QImage native;    // the screen before the reduction, kept only where a closer look may need it
    QSize nativeSize; // the screen's size before the reduction
    std::vector<PlacedCode> codes;
};

// A part of the reference set made one way, under a short name ("desktops", "tiny codes", ...).
struct FrameSet {
    const char* name;
    std::vector<ScreenFrame> frames;
};

// The reference set, part by part: the same frames on every run.
std::vector<FrameSet> referenceSets();

// The reference set's frames in one list.
std::vector<ScreenFrame> referenceSet();

// 1440p and 4K desktops with codes too small to read once reduced (their native screens kept), and
// without codes.
std::vector<ScreenFrame> tinyCodeFrames();

// A 1920×1080 desktop in a light or dark theme with `codeCount` plain codes of 3 px modules.
ScreenFrame desktopWithCodes(int codeCount, bool dark = false);

// An uncompressed-looking 3840×2160 desktop, for the reduction benchmark.
QImage desktop4K();

// A screen of `size` painted as the reference set's are (wallpaper, windows of text, widgets or photos),
// in a dark or a light theme chosen by `seed`.
QImage paintedScreen(QSize size, unsigned seed, bool dark);

// The screen reduced exactly as a captured frame is.
QImage reducedScreen(const QImage& native);

// Codes that ask more of the detector than plain ones: mirrored, without a quiet zone, of 1.5 px modules,
// or blurred at 2.25 px modules (AwkwardCodeFrames.cpp).
std::vector<ScreenFrame> awkwardCodeFrames();

} // namespace ScreenFrames
