// Web addresses read as a browser reads them. The table (data/web-addresses.json) holds, for each payload,
// the type it is given and, for a link, the text the popup shows and the host the browser is sent to:
// look-alikes of well-known names in every form, legitimate names in many scripts, and the corners where
// an RFC 3986 parser and the WHATWG URL Standard part ways. Node's `new URL()`, a WHATWG parser, is the
// judge of the host: the payload, the address shown and the address opened must all lead to it.
#include "Models/CodeType.h"
#include "support/QStringPrinting.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct AddressRow {
    QString name;
    QString payload;
    QString type;
    QString shown; // links only
    QString host;  // links only: host and port as the WHATWG URL Standard serialises them
};

QList<AddressRow> addressTable() {
    QFile file(QStringLiteral(SORVANE_SOURCE_DIR "/tests/unit/data/web-addresses.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<AddressRow> rows;
    for (const QJsonValue value : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject row = value.toObject();
        auto field = [&](const char* name) {
            return row.value(QLatin1String(name)).toString();
        };
        rows.append({field("case"), field("payload"), field("type"), field("shown"), field("host")});
    }
    return rows;
}

// "host[:port]" of an address that has no user part and whose path begins with "/".
QString authorityOf(const QString& address) {
    const qsizetype start = address.indexOf(QLatin1String("://")) + 3;
    return address.mid(start, address.indexOf(QLatin1Char('/'), start) - start);
}

// The host (with its port) that a WHATWG parser gives for each address; an empty string where it refuses
// one.
QStringList whatwgHosts(const QStringList& addresses) {
    static const char* const script = R"(
        const addresses = JSON.parse(require('fs').readFileSync(0, 'utf8'));
        const host = (address) => { try { return new URL(address).host; } catch (e) { return ''; } };
        process.stdout.write(JSON.stringify(addresses.map(host)));
    )";
    QProcess node;
    node.start(QStringLiteral("node"), {QStringLiteral("-e"), QLatin1String(script)});
    node.write(QJsonDocument(QJsonArray::fromStringList(addresses)).toJson());
    node.closeWriteChannel();
    if (!node.waitForFinished(60000) || node.exitCode() != 0)
        return {};
    QStringList hosts;
    for (const QJsonValue host : QJsonDocument::fromJson(node.readAllStandardOutput()).array())
        hosts << host.toString();
    return hosts;
}

TEST(WebAddressTest, EveryAddressOfTheTableIsTypedShownAndOpenedAsABrowserReadsIt) {
    const QList<AddressRow> rows = addressTable();
    ASSERT_GE(rows.size(), 150);
    QList<AddressRow> links;
    QStringList readByNode;
    for (const AddressRow& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const CodeType type = CodeType::classify(row.payload);
        EXPECT_EQ(codeKindName(type.kind()), row.type);
        if (!type.isUrl() || row.type != QLatin1String("url"))
            continue;
        const WebAddress::Link& link = type.link();
        EXPECT_EQ(link.shown, row.shown);
        EXPECT_EQ(authorityOf(link.opened), row.host);
        EXPECT_EQ(type.address().toEncoded(), link.opened.toLatin1());
        // The origin is the start of the text, up to the end of the host and port.
        EXPECT_EQ(link.shown.at(link.originLength), QLatin1Char('/'));
        links << row;
        readByNode << row.payload.trimmed() << link.shown << link.opened;
    }

    const QStringList hosts = whatwgHosts(readByNode);
    ASSERT_EQ(hosts.size(), readByNode.size()) << "node (Debian's nodejs) must be on PATH";
    for (qsizetype i = 0; i < links.size(); ++i) {
        SCOPED_TRACE(links[i].name.toStdString());
        EXPECT_EQ(hosts[3 * i], links[i].host) << "the payload";
        EXPECT_EQ(hosts[3 * i + 1], links[i].host) << "the address shown";
        EXPECT_EQ(hosts[3 * i + 2], links[i].host) << "the address opened";
    }
}

} // namespace
