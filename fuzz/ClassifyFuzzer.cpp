// Classifies arbitrary text: the input once as UTF-8 and once as raw UTF-16 code units (lone surrogates
// included). A web address must parse, its text must be exactly the trimmed payload, the address opened
// must be ASCII, the text shown for it must begin with the scheme opened and hold nothing invisible or
// controlling, and its origin, read again, must lead to the origin opened.
#include "Models/CodeType.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void checkLink(const CodeType& type) {
    const WebAddress::Link& link = type.link();
    if (link.originLength > link.shown.size() || !link.shown.startsWith(type.address().scheme()))
        std::abort();
    if (std::any_of(link.opened.begin(), link.opened.end(), [](QChar c) { return c.unicode() >= 0x80; }))
        std::abort();
    const QString shownOrigin = link.shown.left(link.originLength);
    const CodeType again = CodeType::classify(shownOrigin + QLatin1Char('/'));
    if (!again.isUrl() || !link.opened.startsWith(again.link().opened))
        std::abort();
    for (const QChar c : link.shown) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            std::abort();
    }
}

void classifyAndCheck(const QString& payload) {
    const CodeType type = CodeType::classify(payload);
    if (type.isUrl() && (type.urlString() != payload.trimmed() || !type.address().isValid()))
        std::abort();
    if (!type.isUrl() && !type.urlString().isEmpty())
        std::abort();
    if (!(CodeType::classify(payload) == type))
        std::abort();
    if (type.isUrl())
        checkLink(type);
}

QString fromRawUtf16(const std::uint8_t* data, std::size_t size) {
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    return QString::fromStdU16String(units);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    classifyAndCheck(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    classifyAndCheck(fromRawUtf16(data, size));
    return 0;
}
