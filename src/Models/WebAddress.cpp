/*
 * Turns a trimmed payload with a web scheme into a Link. It splits the authority by hand as a
 * browser does, then checks that Qt's parse of the rebuilt address agrees on host and port. The
 * host goes through WebHost to its ASCII form, and the port loses its leading zeros and is dropped
 * when it is the scheme's default. The shown form turns readable xn-- labels back into Unicode and
 * decodes path, query and fragment, except for invisible characters.
 */
#include "Models/WebAddress.h"

#include "Models/ReadableLabel.h"
#include "Models/WebHost.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>

namespace WebAddress {
namespace {

// Browsers drop tabs and line breaks anywhere and read "\" as "/"; Qt does neither.
bool readsAlike(const QString& text) {
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        // Covers the C0 controls, including tab and the line breaks, as well as DEL.
        return c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('\\');
    });
}

struct Authority {
    QString host;
    QString port; // the digits after ":", if any
};

bool isDecimal(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// "host[:port]"; nothing when the port holds anything but digits.
std::optional<Authority> splitAuthority(const QString& authority) {
    qsizetype hostEnd = authority.size();
    // A bracketed IPv6 host keeps its brackets, and the colons inside them are not port
    // separators.
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        hostEnd = close + 1;
    } else if (const qsizetype colon = authority.indexOf(QLatin1Char(':')); colon >= 0) {
        hostEnd = colon;
    }
    Authority parts{authority.left(hostEnd), {}};
    // With no port part, "example.com" gives host "example.com" and an empty port.
    if (hostEnd == authority.size())
        return parts;
    parts.port = authority.mid(hostEnd + 1);
    // After a bracketed host the next character must be ":", so "[::1]x" is refused. An empty port
    // after ":" passes isDecimal and is then read as no port.
    if (authority.at(hostEnd) != QLatin1Char(':') || !isDecimal(parts.port))
        return std::nullopt;
    return parts;
}

// ":port", empty for none or for the scheme's own; nothing above 65535.
std::optional<QString> portSuffix(const QString& scheme, const QString& digits) {
    if (digits.isEmpty())
        return QString();
    qsizetype firstSignificant = 0;
    // Leading zeros are dropped but one digit always stays: "00080" becomes "80" and "000" becomes
    // "0".
    while (firstSignificant < digits.size() - 1 && digits.at(firstSignificant) == QLatin1Char('0'))
        ++firstSignificant;
    const QString significant = digits.mid(firstSignificant);
    // More than five significant digits are out of range at once. toInt would return 0 for a
    // number too large for int, and 0 would pass as a port.
    const int port = significant.size() > 5 ? 65536 : significant.toInt();
    if (port > 65535)
        return std::nullopt;
    // Only https takes 443 as its default; any other scheme takes 80. For "http", the digits "80"
    // give "" and "8080" give ":8080".
    const int schemePort = scheme == QLatin1String("https") ? 443 : 80;
    return port == schemePort ? QString() : QLatin1Char(':') + QString::number(port);
}

bool isInvisibleOrControl(uint c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Path, query and fragment as a browser shows them: decoded, except what cannot be seen or moves text.
QString shownRest(const QUrl& address) {
    QString shown;
    // With scheme and authority removed, Qt's default pretty-decoded form leaves path, query and
    // fragment decoded.
    for (const uint c : address.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toUcs4()) {
        const char32_t character = c;
        const QString text = QString::fromUcs4(&character, 1);
        if (!isInvisibleOrControl(c)) {
            shown += text;
            continue;
        }
        // A hidden character goes back to its UTF-8 bytes, percent-encoded, so U+200B becomes
        // "%E2%80%8B".
        for (const char byte : text.toUtf8())
            shown += QLatin1Char('%') + QString::number(uchar(byte), 16).toUpper().rightJustified(2, u'0');
    }
    return shown;
}

QString shownHost(const QString& asciiHost) {
    // `labels` keeps empty parts, so join restores every dot. `named` skips them, so a final dot
    // does not leave the top-level label empty.
    QStringList labels = asciiHost.split(QLatin1Char('.'));
    const QStringList named = asciiHost.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const QString topLevelLabel =
        named.isEmpty() ? QString() : WebHost::unicodeLabel(named.last()).value_or(QString());
    for (QString& label : labels) {
        // Only xn-- labels can change. A label that fails to decode or is not readable stays in
        // its ASCII form.
        if (!label.startsWith(QLatin1String("xn--")))
            continue;
        const std::optional<QString> unicode = WebHost::unicodeLabel(label);
        if (unicode && ReadableLabel::isReadable(*unicode, topLevelLabel))
            label = *unicode;
    }
    return labels.join(QLatin1Char('.'));
}

// Whether Qt reads the address with the same host and port as the browser.
bool qtReadsAlike(const QUrl& address, const QString& asciiHost, const QString& port) {
    QString host = asciiHost;
    // QUrl::host gives an IPv6 address without its brackets.
    if (host.startsWith(QLatin1Char('[')))
        host = host.sliced(1, host.size() - 2);
    // The port holds ":digits" from portSuffix, so the colon is sliced off. -1 is what QUrl::port
    // returns when no port is set.
    const int expectedPort = port.isEmpty() ? -1 : port.sliced(1).toInt();
    return address.isValid() && address.host(QUrl::EncodeUnicode) == host && address.port() == expectedPort;
}

} // namespace

std::optional<Link> link(const QString& trimmed) {
    // The scheme is whatever comes before the first "://". Through classify this is only reached
    // for http or https.
    const qsizetype schemeEnd = trimmed.indexOf(QLatin1String("://"));
    if (schemeEnd < 0 || !readsAlike(trimmed))
        return std::nullopt;
    const QString scheme = trimmed.left(schemeEnd).toLower();
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = authorityStart;
    // The authority ends at the first "/", "?" or "#", where a browser ends it.
    while (authorityEnd < trimmed.size() && !QStringView(u"/?#").contains(trimmed.at(authorityEnd)))
        ++authorityEnd;
    const QString authority = trimmed.mid(authorityStart, authorityEnd - authorityStart);
    if (authority.contains(QLatin1Char('@')))
        return std::nullopt;
    const std::optional<Authority> parts = splitAuthority(authority);
    if (!parts)
        return std::nullopt;
    const std::optional<QString> host = WebHost::asciiHost(parts->host);
    const std::optional<QString> port = portSuffix(scheme, parts->port);
    if (!host || !port)
        return std::nullopt;
    QString rest = trimmed.mid(authorityEnd);
    if (!rest.startsWith(QLatin1Char('/')))
        rest.prepend(QLatin1Char('/'));
    // Qt parses the address rebuilt from the browser-normalised host and port, not the raw text.
    const QUrl address(scheme + QLatin1String("://") + *host + *port + rest, QUrl::StrictMode);
    if (!qtReadsAlike(address, *host, *port))
        return std::nullopt;
    const QString origin = scheme + QLatin1String("://") + shownHost(*host) + *port;
    // originLength counts the shown origin, whose Unicode labels can differ in length from the
    // ASCII ones in `opened`.
    return Link{QString::fromLatin1(address.toEncoded()), origin + shownRest(address), origin.size()};
}

} // namespace WebAddress
