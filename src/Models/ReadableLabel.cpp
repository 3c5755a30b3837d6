#include "Models/ReadableLabel.h"

#include "Models/SpoofChecker.h"

#include <QList>
#include <algorithm>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace ReadableLabel {
namespace {

constexpr char32_t dotlessI = 0x0131;
constexpr char32_t combiningDotAbove = 0x0307;

UScriptCode scriptOf(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(UChar32(c), &status);
}

bool isLatinOrShared(char32_t c) {
    const UScriptCode script = scriptOf(c);
    return script == USCRIPT_LATIN || script == USCRIPT_COMMON || script == USCRIPT_INHERITED;
}

bool isAsciiLetterOrDigit(char32_t c) {
    return c < 0x80 && u_isalnum(UChar32(c));
}

bool isEastAsian(char32_t c) {
    switch (scriptOf(c)) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_BOPOMOFO:
    case USCRIPT_HANGUL:
        return true;
    default:
        return false;
    }
}

bool isAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool holdsDefaultIgnorable(const QList<uint>& codePoints) {
    return std::any_of(codePoints.begin(), codePoints.end(), [](uint c) {
        return u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    });
}

bool mixesEastAsianWithAscii(const QList<uint>& codePoints) {
    return std::any_of(codePoints.begin(), codePoints.end(), isEastAsian) &&
           std::any_of(codePoints.begin(), codePoints.end(), isAsciiLetterOrDigit);
}

// A letter that reads as an ASCII one: its skeleton is ASCII ("ɡ" is "g"), or it is a dot above on a
// letter that has its dot already ("i̇").
bool imitatesAscii(const QList<uint>& codePoints, qsizetype i, bool underTurkishDomain) {
    const char32_t c = codePoints[i];
    if (c < 0x80)
        return false;
    if (c == combiningDotAbove) {
        const char32_t base = i > 0 ? codePoints[i - 1] : 0;
        const bool turkishCapitalI = underTurkishDomain && base == U'i';
        return !turkishCapitalI && u_hasBinaryProperty(UChar32(base), UCHAR_SOFT_DOTTED);
    }
    if (c == dotlessI && underTurkishDomain)
        return false;
    return isAscii(SpoofChecker::skeleton(QString::fromUcs4(&c, 1)));
}

bool holdsAsciiImitation(const QList<uint>& codePoints, bool underTurkishDomain) {
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        if (imitatesAscii(codePoints, i, underTurkishDomain))
            return true;
    }
    return false;
}

// A label of another script whose skeleton is written in Latin letters alone can pass for a Latin name.
bool isWholeScriptLatinConfusable(const QString& label) {
    const QList<uint> skeleton = SpoofChecker::skeleton(label).toUcs4();
    return std::all_of(skeleton.begin(), skeleton.end(), isLatinOrShared);
}

// The script of a label's letters (all of one script once the identifier checks have passed).
UScriptCode scriptOfLetters(const QList<uint>& codePoints) {
    for (const char32_t c : codePoints) {
        if (!isLatinOrShared(c))
            return scriptOf(c);
    }
    return USCRIPT_LATIN;
}

} // namespace

bool isReadable(const QString& label, const QString& topLevelLabel) {
    if (isAscii(label))
        return true;
    const QList<uint> codePoints = label.toUcs4();
    if (holdsDefaultIgnorable(codePoints) || !SpoofChecker::passesIdentifierChecks(label) ||
        mixesEastAsianWithAscii(codePoints))
        return false;
    const UScriptCode script = scriptOfLetters(codePoints);
    if (script == USCRIPT_LATIN)
        return !holdsAsciiImitation(codePoints, topLevelLabel == QLatin1String("tr"));
    return script == scriptOfLetters(topLevelLabel.toUcs4()) || !isWholeScriptLatinConfusable(label);
}

} // namespace ReadableLabel
