#include "Models/WebAddress.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <set>

namespace WebAddress {
namespace {

// Characters that read as "/", "\", ".", "@" or ":" (Unicode's confusables and compatibility forms of
// them) and are no letter of a script that domain names are written in.
constexpr std::array<char32_t, 45> imitators{
    // "/" and "\"
    0x1735, 0x2041, 0x2044, 0x2215, 0x2216, 0x2571, 0x27CB, 0x29F5, 0x29F8, 0x29F9, 0x2CC6, 0x2F03, 0x3033,
    0x31D3, 0xFE68, 0xFF0F, 0xFF3C, 0x1D23A,
    // "."
    0x0701, 0x0702, 0x2024, 0x3002, 0xA60E, 0xFE52, 0xFF0E, 0xFF61, 0x10A50, 0x1D16D,
    // "@"
    0xFE6B, 0xFF20,
    // ":"
    0x02D0, 0x02F8, 0x0589, 0x05C3, 0x0703, 0x0704, 0x16EC, 0x1803, 0x1809, 0x205A, 0x2236, 0xA789, 0xFE13,
    0xFE30, 0xFE55};

// Letters of Japanese and Chinese that look like "/" in a label that also holds Latin letters or digits
// (ノ, 丿).
constexpr std::array<char32_t, 2> slashLikeIdeographs{0x30CE, 0x4E3F};

// Cyrillic letters that read as Latin ones (а с ԁ е һ і ј ӏ о р ԛ ѕ ԝ х у ү ѵ ь ҽ г п ѡ).
constexpr std::array<char32_t, 22> cyrillicLatinLookAlikes{
    0x0430, 0x0441, 0x0501, 0x0435, 0x04BB, 0x0456, 0x0458, 0x04CF, 0x043E, 0x0440, 0x051B,
    0x0455, 0x051D, 0x0445, 0x0443, 0x04AF, 0x0475, 0x044C, 0x04BD, 0x0433, 0x043F, 0x0461};

bool isIn(const auto& characters, uint c) {
    return std::find(characters.begin(), characters.end(), c) != characters.end();
}

// A name made of such letters alone reads as a Latin name ("аррӏе" as "apple").
bool readsAsLatin(const QString& label) {
    bool lookAlike = false;
    for (const uint c : label.toUcs4()) {
        const QChar::Script script = QChar::script(c);
        if (script == QChar::Script_Common || script == QChar::Script_Inherited)
            continue;
        if (!isIn(cyrillicLatinLookAlikes, c))
            return false;
        lookAlike = true;
    }
    return lookAlike;
}

bool holdsAsciiLetterOrDigit(const QList<uint>& codePoints) {
    return std::any_of(codePoints.begin(), codePoints.end(),
                       [](uint c) { return c < 0x80 && QChar::isLetterOrNumber(c); });
}

bool labelImitatesSeparators(QStringView label) {
    const QList<uint> codePoints = label.toUcs4();
    const bool besideLatin = holdsAsciiLetterOrDigit(codePoints);
    return std::any_of(codePoints.begin(), codePoints.end(), [&](uint c) {
        return isIn(imitators, c) || (besideLatin && isIn(slashLikeIdeographs, c));
    });
}

bool imitatesSeparators(const QString& hostText) {
    const QList<QStringView> labels = QStringView(hostText).split(QLatin1Char('.'));
    return std::any_of(labels.begin(), labels.end(), labelImitatesSeparators);
}

// The text between "scheme://" and the first "/", "?", "#" or "\" that follows.
QString authorityText(const QString& text) {
    const qsizetype start = text.indexOf(QLatin1String("://")) + 3;
    qsizetype end = start;
    while (end < text.size() && !QStringView(u"/?#\\").contains(text.at(end)))
        ++end;
    return text.mid(start, end - start);
}

// The host's labels as written in ASCII ("xn--" for the others).
QStringList asciiLabels(const QUrl& address) {
    return address.host(QUrl::EncodeUnicode).split(QLatin1Char('.'));
}

QString unicodeOf(const QString& asciiLabel) {
    return QUrl::fromAce(asciiLabel.toLatin1(), QUrl::IgnoreIDNWhitelist);
}

// Whether the scripts of a label's letters are one, or one of the mixes that Japanese, Chinese and Korean
// names are written in; digits, hyphens and combining marks belong to none.
bool isSingleScript(const QString& label) {
    std::set<QChar::Script> scripts;
    for (const uint c : label.toUcs4()) {
        const QChar::Script script = QChar::script(c);
        if (script != QChar::Script_Common && script != QChar::Script_Inherited)
            scripts.insert(script);
    }
    if (scripts.size() <= 1)
        return true;
    using S = std::set<QChar::Script>;
    const std::array<S, 3> mixes{
        S{QChar::Script_Latin, QChar::Script_Han, QChar::Script_Hiragana, QChar::Script_Katakana},
        S{QChar::Script_Latin, QChar::Script_Han, QChar::Script_Bopomofo},
        S{QChar::Script_Latin, QChar::Script_Han, QChar::Script_Hangul}};
    return std::any_of(mixes.begin(), mixes.end(), [&](const S& mix) {
        return std::includes(mix.begin(), mix.end(), scripts.begin(), scripts.end());
    });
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

// A label in Unicode when it reads as what it is, else in ASCII. `underLatinDomain`: the top-level domain
// is written in Latin letters, so that a Cyrillic name that looks Latin passes for a Latin one.
QString shownLabel(const QString& asciiLabel, bool underLatinDomain) {
    const QString unicode = unicodeOf(asciiLabel);
    const QList<uint> codePoints = unicode.toUcs4();
    const bool readable = isSingleScript(unicode) && !imitatesSeparators(unicode) &&
                          std::none_of(codePoints.begin(), codePoints.end(), isInvisibleOrControl) &&
                          !(underLatinDomain && readsAsLatin(unicode));
    return readable ? unicode : asciiLabel;
}

QString shownHost(const QUrl& address) {
    const QString host = address.host(QUrl::EncodeUnicode);
    if (host.contains(QLatin1Char(':'))) // an IPv6 address
        return QLatin1Char('[') + host + QLatin1Char(']');
    QStringList labels = asciiLabels(address);
    const bool underLatinDomain = !labels.last().startsWith(QLatin1String("xn--"), Qt::CaseInsensitive);
    for (QString& label : labels)
        label = shownLabel(label, underLatinDomain);
    return labels.join(QLatin1Char('.'));
}

// Path, query and fragment as a browser shows them: decoded, except what cannot be seen or moves text.
QString shownRest(const QUrl& address) {
    QString shown;
    for (const uint c : address.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toUcs4()) {
        const char32_t character = c;
        const QString text = QString::fromUcs4(&character, 1);
        if (!isInvisibleOrControl(c)) {
            shown += text;
            continue;
        }
        for (const char byte : text.toUtf8())
            shown += QLatin1Char('%') + QString::number(uchar(byte), 16).toUpper().rightJustified(2, u'0');
    }
    return shown;
}

} // namespace

bool isHonest(const QString& text, const QUrl& address) {
    const QString authority = authorityText(text);
    if (authority.contains(QLatin1Char('@')) || !address.userInfo().isEmpty())
        return false;
    if (imitatesSeparators(authority))
        return false;
    const QStringList labels = asciiLabels(address);
    return std::none_of(labels.begin(), labels.end(),
                        [](const QString& label) { return imitatesSeparators(unicodeOf(label)); });
}

Shown shown(const QUrl& address) {
    QString origin = address.scheme() + QLatin1String("://") + shownHost(address);
    if (address.port() != -1)
        origin += QLatin1Char(':') + QString::number(address.port());
    return {origin + shownRest(address), origin.size()};
}

} // namespace WebAddress
