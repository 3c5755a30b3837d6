/*
 * Formats a detected code as one output line. This is either tab-separated text or a compact JSON
 * object built member by member in a fixed order: file, payload, type, url and opens, then
 * boundingBox.
 */
#include "App/CodeLineFormatter.h"

#include "App/LineEscaping.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace CodeLineFormatter {
namespace {

// Lets QJsonDocument do the escaping by serialising a one-element array and cutting off its first
// and last bytes, the brackets. The text a"b becomes ["a\"b"] and then "a\"b", with the quotes
// kept.
QString jsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}

QString jsonNumber(double value) {
    // 17 significant digits let every finite double read back unchanged; for example, 0.1 prints
    // as 0.10000000000000001.
    return QString::number(value, 'g', 17);
}

} // namespace

QString plain(const DetectedCode& code, const QByteArray& file) {
    const QString line =
        codeKindName(code.type.kind()) + QLatin1Char('\t') + LineEscaping::escaped(code.payload);
    return file.isEmpty() ? line : LineEscaping::escapedBytes(file) + QLatin1Char('\t') + line;
}

QString json(const DetectedCode& code, const QByteArray& file) {
    QStringList members;
    // The file name is raw bytes, decoded with the local file-name encoding before it is escaped.
    if (!file.isEmpty())
        members << QStringLiteral("\"file\":") + jsonString(QFile::decodeName(file));
    members << QStringLiteral("\"payload\":") + jsonString(code.payload);
    members << QStringLiteral("\"type\":") + jsonString(codeKindName(code.type.kind()));
    if (code.type.isUrl()) {
        members << QStringLiteral("\"url\":") + jsonString(code.type.link().shown);
        members << QStringLiteral("\"opens\":") + jsonString(code.type.link().opened);
    }
    const NormalizedRect& box = code.boundingBox;
    members << QStringLiteral("\"boundingBox\":{\"x\":%1,\"y\":%2,\"width\":%3,\"height\":%4}")
                   .arg(jsonNumber(box.x), jsonNumber(box.y), jsonNumber(box.width), jsonNumber(box.height));
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace CodeLineFormatter
