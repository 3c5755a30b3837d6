/*
 * Escapes text per UTF-16 unit, and raw bytes per UTF-8 sequence, into one printable line.
 * escapedBytes checks each sequence with sequenceLength, decodes a valid one and passes it through
 * the same per-character escaping as escaped, and writes any byte that starts no valid sequence as
 * \xHH. Because the backslash itself is doubled, an escape written here cannot be mistaken for
 * text the input already held.
 */
#include "Utilities/LineEscaping.h"

namespace LineEscaping {
namespace {

// Lower-case, zero-padded: 0x1B with 2 digits gives "1b".
QString hex(uint value, int digits) {
    return QString::number(value, 16).rightJustified(digits, QLatin1Char('0'));
}

void append(QString& line, QChar character) {
    const char16_t c = character.unicode();
    // The named escapes come first, so a line feed is written "\n", not "\x0a".
    switch (c) {
    case u'\\':
        line += QLatin1String("\\\\");
        return;
    case u'\n':
        line += QLatin1String("\\n");
        return;
    case u'\r':
        line += QLatin1String("\\r");
        return;
    case u'\t':
        line += QLatin1String("\\t");
        return;
    default:
        break;
    }
    // Units matching neither test, including each half of a surrogate pair for a character beyond
    // U+FFFF, are kept as they are.
    if (c < 0x20 || c == 0x7F)
        line += QLatin1String("\\x") + hex(c, 2);
    else if (isUnicodeEscaped(character))
        line += QLatin1String("\\u") + hex(c, 4);
    else
        line += character;
}

bool isContinuation(uchar byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at` (shortest form, no surrogates, at most U+10FFFF), or 0.
qsizetype sequenceLength(const QByteArray& bytes, qsizetype at) {
    const uchar lead = uchar(bytes.at(at));
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    // Narrowed below by lead byte, so the second byte alone rules out the forbidden forms.
    uchar low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 needs A0 or more (no overlong form), ED at most 9F (no surrogates), F0 90 or more (no
        // overlong form), F4 at most 8F (nothing above U+10FFFF).
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    // A sequence cut off by the end of the bytes is invalid.
    if (at + length > bytes.size())
        return 0;
    const uchar second = uchar(bytes.at(at + 1));
    if (second < low || second > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (!isContinuation(uchar(bytes.at(at + i))))
            return 0;
    }
    return length;
}

} // namespace

bool isUnicodeEscaped(QChar character) {
    const char16_t c = character.unicode();
    const bool movesText = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    return (c >= 0x80 && c <= 0x9F) || movesText;
}

bool isValidUtf8(const QByteArray& bytes) {
    // An empty array is valid.
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = sequenceLength(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

QString escaped(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (const QChar character : text)
        append(line, character);
    return line;
}

QString escapedBytes(const QByteArray& bytes) {
    QString line;
    line.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = sequenceLength(bytes, at);
        // Bad bytes go one at a time: a trailing E2 82 is written "\xe2\x82", since E2 lacks its
        // third byte and 82 starts no sequence.
        if (length == 0) {
            line += QLatin1String("\\x") + hex(uchar(bytes.at(at)), 2);
            ++at;
            continue;
        }
        line += escaped(QString::fromUtf8(bytes.constData() + at, length));
        at += length;
    }
    return line;
}

} // namespace LineEscaping
