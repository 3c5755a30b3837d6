/*
 * Streams the SVG through QXmlStreamReader and stops at the first token that could bring in
 * outside content. It checks the attributes of each start element, character data such as style
 * sheets, entity declarations in the DTD, and processing instructions. A parse error left at the
 * end also counts, so a document that was not read to its end is never passed.
 */
#include "CommandLine/SvgReferences.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace SvgReferences {
namespace {

// Leading spaces are allowed, as in " #a". An empty reference is not an element of the picture, so
// an empty url() counts as outside.
bool isOwnElement(QStringView reference) {
    return reference.trimmed().startsWith(QLatin1Char('#'));
}

// Every url(…) in a style value or a style sheet must name an element of the picture itself.
bool urlsReachOutside(QStringView text) {
    // Captures what follows "url(" and an optional quote, up to a quote or ")". For example,
    // url('#g') gives "#g", which stays inside; url(p.png) gives "p.png", which reaches outside.
    static const QRegularExpression url(QStringLiteral(R"(url\s*\(\s*['"]?([^'")]*))"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpressionMatch& match : url.globalMatch(text.toString())) {
        if (!isOwnElement(match.capturedView(1)))
            return true;
    }
    // Any @import counts, even one with no url().
    return text.contains(QLatin1String("@import"), Qt::CaseInsensitive);
}

// name() is the local name, so "href" with any prefix, xlink:href among them, is checked. Every
// attribute value, style included, is also searched for url().
bool elementReachesOutside(const QXmlStreamReader& reader) {
    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
        if (attribute.name() == QLatin1String("href") && !isOwnElement(attribute.value()))
            return true;
        if (urlsReachOutside(attribute.value()))
            return true;
    }
    return false;
}

// Only entities with a system or public identifier are refused; entities that hold their own value
// are allowed.
bool declaresExternalEntities(const QXmlStreamReader& reader) {
    for (const QXmlStreamEntityDeclaration& entity : reader.entityDeclarations()) {
        if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
            return true;
    }
    return false;
}

} // namespace

bool reachesOutside(const QByteArray& svg) {
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (elementReachesOutside(reader))
                return true;
            break;
        case QXmlStreamReader::Characters:
            if (urlsReachOutside(reader.text()))
                return true;
            break;
        case QXmlStreamReader::DTD:
            if (declaresExternalEntities(reader))
                return true;
            break;
        case QXmlStreamReader::ProcessingInstruction:
            // Any target but "xml", xml-stylesheet for example, counts as outside.
            if (reader.processingInstructionTarget() != QLatin1String("xml"))
                return true;
            break;
        default:
            break;
        }
    }
    // Malformed or truncated XML ends the loop with an error, which is reported as reaching
    // outside.
    return reader.hasError();
}

} // namespace SvgReferences
