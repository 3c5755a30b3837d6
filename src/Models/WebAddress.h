#pragma once

#include <QString>
#include <QUrl>

// A web address as a person reads it. Whoever made a code chooses its text, so an address is offered as a
// link only when its text cannot point one way and lead another, and it is shown the way a browser's
// address bar shows it.
namespace WebAddress {

// Whether the address parsed from `text` (the trimmed payload that begins with a web scheme) may be
// offered as a link: its authority holds no user part ("user@host") and its host no character that
// imitates "/", ".", "@" or ":", neither as written nor in a label written in its ASCII (punycode) form.
bool isHonest(const QString& text, const QUrl& address);

// The address as shown: the scheme, the host (each label in Unicode when it is written in one script,
// imitates nothing and, under a Latin top-level domain, is no Cyrillic name that reads as a Latin one; else
// in its ASCII form), the port, then path, query and fragment with control, format and white-space
// characters percent-encoded.
struct Shown {
    QString text;
    qsizetype originLength; // of "scheme://host[:port]" at the start of `text`
};
Shown shown(const QUrl& address);

} // namespace WebAddress
