/*
 * Formats one detected code as a line. plain() joins the kind name and escaped payload with tabs,
 * prefixed by the escaped file name. json() assembles a compact object member by member, each
 * string passing through jsonString so that no character in it acts on a terminal.
 */
#include "CommandLine/CodeLineFormatter.h"

#include "Utilities/LineEscaping.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace CodeLineFormatter {
namespace {

// A JSON string literal in which no character acts on a terminal: JSON's own escapes for the C0 controls,
// and \u escapes for DEL, the C1 controls and the bidirectional controls, which JSON would keep raw.
QString jsonString(const QString& text) {
    // QJsonDocument holds only arrays and objects, so the text is wrapped in a one-element array:
    // "a" becomes ["a"], and slicing off the first and last bytes leaves the literal "a" with its
    // quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    const QString literal = QString::fromUtf8(array.sliced(1, array.size() - 2));
    QString inert;
    inert.reserve(literal.size());
    for (const QChar character : literal) {
        if (character.unicode() == 0x7F || LineEscaping::isUnicodeEscaped(character))
            inert += QStringLiteral("\\u%1").arg(uint(character.unicode()), 4, 16, QLatin1Char('0'));
        else
            inert += character;
    }
    return inert;
}

QString jsonNumber(double value) {
    // Seventeen significant digits give back the same double when read; 0.1, for example, prints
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
    if (!file.isEmpty())
        members << QStringLiteral("\"file\":") + jsonString(QFile::decodeName(file));
    if (!LineEscaping::isValidUtf8(file))
        members << QStringLiteral("\"fileEscaped\":") + jsonString(LineEscaping::escapedBytes(file));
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
