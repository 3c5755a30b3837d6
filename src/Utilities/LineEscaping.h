#pragma once

#include <QByteArray>
#include <QString>

// Text made safe to print as one line of a terminal: whatever a code or a file name holds, the line shows it
// and nothing in it acts on the terminal, moves the text around it or ends the line.
namespace LineEscaping {

// Escapes the backslash as \\, line feed, carriage return and tab as \n, \r and \t, every other C0
// control and DEL as \xHH, and the C1 controls (U+0080–U+009F) and the bidirectional embeddings,
// overrides and isolates (U+202A–U+202E, U+2066–U+2069) as \uHHHH, with lower-case hexadecimal digits.
// Everything else is kept.
QString escaped(const QString& text);

// Whether `character` is one that escaped() writes as \uHHHH: a C1 control or a bidirectional control.
bool isUnicodeEscaped(QChar character);

// Whether the bytes are valid UTF-8 throughout (shortest forms, no surrogates, at most U+10FFFF).
bool isValidUtf8(const QByteArray& bytes);

// Bytes as given (a file name), read as UTF-8 and escaped as above; a byte that is no part of valid UTF-8
// is written as \xHH.
QString escapedBytes(const QByteArray& bytes);

} // namespace LineEscaping
