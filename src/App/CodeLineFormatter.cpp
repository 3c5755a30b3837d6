#include "App/CodeLineFormatter.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace CodeLineFormatter {
namespace {

QString escapedForLine(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar character : text) {
        switch (character.unicode()) {
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        case '\t':
            escaped += QLatin1String("\\t");
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

QString jsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}

QString jsonNumber(double value) {
    return QString::number(value, 'g', 17);
}

} // namespace

QString plain(const DetectedCode& code, const QString& file) {
    const QString line = codeKindName(code.type.kind()) + QLatin1Char('\t') + escapedForLine(code.payload);
    return file.isEmpty() ? line : escapedForLine(file) + QLatin1Char('\t') + line;
}

QString json(const DetectedCode& code, const QString& file) {
    QStringList members;
    if (!file.isEmpty())
        members << QStringLiteral("\"file\":") + jsonString(file);
    members << QStringLiteral("\"payload\":") + jsonString(code.payload);
    members << QStringLiteral("\"type\":") + jsonString(codeKindName(code.type.kind()));
    if (code.type.isUrl())
        members << QStringLiteral("\"url\":") + jsonString(code.type.urlString());
    const NormalizedRect& box = code.boundingBox;
    members << QStringLiteral("\"boundingBox\":{\"x\":%1,\"y\":%2,\"width\":%3,\"height\":%4}")
                   .arg(jsonNumber(box.x), jsonNumber(box.y), jsonNumber(box.width), jsonNumber(box.height));
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace CodeLineFormatter
