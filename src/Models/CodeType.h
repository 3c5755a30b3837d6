#pragma once

#include <QString>
#include <QUrl>

// What a QR payload holds, decided from its text alone. Only `url` carries a value: the parsed address
// together with the exact trimmed text it was parsed from, which is what equality compares.
class CodeType {
public:
    enum class Kind { url, wifi, phone, email, vCard, text };

    // By prefix alone, except that a web address is `url` only when it parses and is honest about where it
    // leads (see WebAddress::isHonest); any other text beginning with a web scheme is `text`.
    static CodeType classify(const QString& payload);

    static CodeType url(const QString& trimmedText);
    static CodeType wifi() { return CodeType(Kind::wifi); }
    static CodeType phone() { return CodeType(Kind::phone); }
    static CodeType email() { return CodeType(Kind::email); }
    static CodeType vCard() { return CodeType(Kind::vCard); }
    static CodeType text() { return CodeType(Kind::text); }

    Kind kind() const { return m_kind; }
    bool isUrl() const { return m_kind == Kind::url; }
    // The address of a `url` value, as parsed in strict mode; empty for every other kind.
    QUrl address() const;
    // The exact trimmed payload the address came from; empty for every other kind.
    const QString& urlString() const { return m_urlString; }

    bool operator==(const CodeType& other) const = default;

private:
    explicit CodeType(Kind kind, QString urlString = {})
        : m_kind(kind)
        , m_urlString(std::move(urlString)) {}

    Kind m_kind;
    QString m_urlString;
};

// The stable name of a kind: "url", "wifi", "phone", "email", "vCard", "text".
QString codeKindName(CodeType::Kind kind);
