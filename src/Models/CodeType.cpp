/*
 * Classifies a QR payload from its trimmed, lower-cased text. A web scheme that WebAddress accepts
 * makes a url, otherwise the first matching prefix in a fixed table decides, and anything else is
 * text. Also gives the opened address of a url and the stable name of each kind.
 */
#include "Models/CodeType.h"

#include <array>

namespace {

struct PrefixRule {
    QLatin1String prefix;
    CodeType::Kind kind;
};

// Tested in this order after the web schemes; the first prefix that matches decides.
constexpr std::array prefixRules{
    PrefixRule{QLatin1String("wifi:"), CodeType::Kind::wifi},
    PrefixRule{QLatin1String("tel:"), CodeType::Kind::phone},
    PrefixRule{QLatin1String("mailto:"), CodeType::Kind::email},
    PrefixRule{QLatin1String("matmsg:"), CodeType::Kind::email},
    PrefixRule{QLatin1String("begin:vcard"), CodeType::Kind::vCard},
};

bool hasWebScheme(const QString& lowered) {
    return lowered.startsWith(QLatin1String("http://")) || lowered.startsWith(QLatin1String("https://"));
}

} // namespace

CodeType CodeType::classify(const QString& payload) {
    // QString::trimmed removes exactly Zs, Zl, Zp, U+0009..U+000D and U+0085; toLower is locale-independent.
    const QString trimmed = payload.trimmed();
    const QString lowered = trimmed.toLower();
    if (hasWebScheme(lowered)) {
        // The link is built from the trimmed text, not the lowered one, so the case of the path is
        // kept.
        if (std::optional<WebAddress::Link> link = WebAddress::link(trimmed))
            return CodeType(Kind::url, trimmed, std::move(*link));
    }
    for (const PrefixRule& rule : prefixRules) {
        if (lowered.startsWith(rule.prefix))
            return CodeType(rule.kind);
    }
    return text();
}

QUrl CodeType::address() const {
    // `opened` comes from QUrl::toEncoded and holds ASCII only, so toLatin1 loses no character.
    return isUrl() ? QUrl::fromEncoded(m_link.opened.toLatin1(), QUrl::StrictMode) : QUrl();
}

QString codeKindName(CodeType::Kind kind) {
    switch (kind) {
    case CodeType::Kind::url:
        return QStringLiteral("url");
    case CodeType::Kind::wifi:
        return QStringLiteral("wifi");
    case CodeType::Kind::phone:
        return QStringLiteral("phone");
    case CodeType::Kind::email:
        return QStringLiteral("email");
    case CodeType::Kind::vCard:
        return QStringLiteral("vCard");
    case CodeType::Kind::text:
        return QStringLiteral("text");
    }
    // Reached only for a value that is none of the named kinds.
    return QStringLiteral("text");
}
