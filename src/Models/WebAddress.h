#pragma once

#include <QString>
#include <optional>

// A web address as a browser reads it and as a person reads it. Whoever made a code chooses its text, so an
// address is offered as a link only when the browser's reading of it leaves no doubt, and it is shown with
// the very host the browser will ask for.
namespace WebAddress {

struct Link {
    // What the browser is handed: the lower-case scheme, the host in its ASCII form as the WHATWG URL
    // Standard reads it (UTS #46 processing, IPv4 numbers in dotted decimal, IPv6 in its shortest form),
    // the port unless it is the scheme's own, then path ("/" at least), query and fragment percent-encoded.
    QString opened;
    // What the popup shows: the same address, each "xn--" label in Unicode when ReadableLabel lets it, the
    // path, query and fragment decoded except for control, format and white-space characters.
    QString shown;
    qsizetype originLength = 0; // of "scheme://host[:port]" at the start of `shown`

    bool operator==(const Link&) const = default;
};

// The link of a trimmed payload that begins with a web scheme; nothing when Qt's parse and a browser's
// could differ: a control character or "\" anywhere, an empty authority ("https:///..."), user
// information, a port that is not a number, a host that WebHost refuses or that Qt reads otherwise.
std::optional<Link> link(const QString& trimmed);

} // namespace WebAddress
