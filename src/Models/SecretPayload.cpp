/*
 * Decides whether a detected code carries a secret. A Wi-Fi code is split into its escaped fields
 * and holds a secret when it has a non-empty password field. Any other code holds one only when
 * its trimmed payload starts with an otpauth scheme, ignoring case.
 */
#include "Models/SecretPayload.h"

#include <QStringList>
#include <algorithm>
#include <utility>

namespace SecretPayload {
namespace {

// The fields of "WIFI:T:WPA;S:name;P:password;;": separated by ";", a backslash escaping the next character.
QStringList wifiFields(const QString& payload) {
    QStringList fields;
    QString field;
    // The prefix length is taken from "wifi:", which classify has already matched on the trimmed
    // payload, ignoring case.
    const QString body = payload.trimmed().mid(int(qstrlen("wifi:")));
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        // A backslash at the very end has nothing to escape and is kept as text.
        if (c == QLatin1Char('\\') && i + 1 < body.size())
            field += body.at(++i);
        else if (c == QLatin1Char(';'))
            fields << std::exchange(field, QString());
        else
            field += c;
    }
    // The last field is pushed even when it is empty, so the body "P:x;;" yields "P:x", "" and "".
    fields << field;
    return fields;
}

bool holdsWifiPassword(const QString& payload) {
    const QStringList fields = wifiFields(payload);
    return std::any_of(fields.begin(), fields.end(), [](const QString& field) {
        // The size test keeps a bare "P:", an empty password, from counting as a secret.
        return field.startsWith(QLatin1String("P:"), Qt::CaseInsensitive) && field.size() > 2;
    });
}

bool isOneTimePasswordKey(const QString& payload) {
    const QString lowered = payload.trimmed().toLower();
    return lowered.startsWith(QLatin1String("otpauth://")) ||
           lowered.startsWith(QLatin1String("otpauth-migration://"));
}

} // namespace

bool holdsSecret(const DetectedCode& code) {
    if (code.type.kind() == CodeType::Kind::wifi)
        return holdsWifiPassword(code.payload);
    return isOneTimePasswordKey(code.payload);
}

} // namespace SecretPayload
