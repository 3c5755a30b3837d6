#pragma once

#include <QString>

// Unicode's security data (UTS #39) through ICU's spoof checker, configured once for host names.
namespace SpoofChecker {

// The UTS #39 skeleton: the string that text confusable with `text` shares with it.
QString skeleton(const QString& text);

// Whether a label passes the identifier checks: the highly restrictive level (one script, or Han with
// Hiragana and Katakana, with Bopomofo or with Hangul, each also with Latin), no digits of two numbering
// systems, no repeated or stacked invisible marks, and only characters that Unicode recommends for
// identifiers.
bool passesIdentifierChecks(const QString& label);

} // namespace SpoofChecker
