#pragma once

#include "Models/WebAddress.h"

#include <QString>
#include <QUrl>

// What a QR payload holds, decided from its text alone. Only `url` carries a value: the address as the
// browser reads it (WebAddress::Link) together with the exact trimmed text it was read from, which is what
// equality compares.
class CodeType {
public:
    enum class Kind { url, wifi, phone, email, vCard, text };

    // By prefix alone, except that a web address is `url` only when a browser's reading of it leaves no
    // doubt about where it leads (see WebAddress::link); any other text beginning with a web scheme is
    // `text`.
    static CodeType classify(const QString& payload);

    static CodeType wifi() { return CodeType(Kind::wifi); }
    static CodeType phone() { return CodeType(Kind::phone); }
    static CodeType email() { return CodeType(Kind::email); }
    static CodeType vCard() { return CodeType(Kind::vCard); }
    static CodeType text() { return CodeType(Kind::text); }

    Kind kind() const { return m_kind; }
    bool isUrl() const { return m_kind == Kind::url; }
    // The address of a `url` value as the browser is given it (WebAddress::Link::opened); empty for every
    // other kind.
    QUrl address() const;
    // How a `url` value opens and is shown; empty for every other kind.
    const WebAddress::Link& link() const { return m_link; }
    // The exact trimmed payload the address came from; empty for every other kind.
    const QString& urlString() const { return m_urlString; }

    bool operator==(const CodeType& other) const = default;

private:
    explicit CodeType(Kind kind, QString urlString = {}, WebAddress::Link link = {})
        : m_kind(kind)
        , m_urlString(std::move(urlString))
        , m_link(std::move(link)) {}

    Kind m_kind;
    QString m_urlString;
    WebAddress::Link m_link;
};

// The stable name of a kind: "url", "wifi", "phone", "email", "vCard", "text".
QString codeKindName(CodeType::Kind kind);
