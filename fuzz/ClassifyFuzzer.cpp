// Classifies arbitrary text: the input once as UTF-8 and once as raw UTF-16 code units (lone surrogates
// included). A web address must parse, its text must be exactly the trimmed payload, and the text shown for
// it must begin with its scheme and hold nothing invisible or controlling.
#include "Models/CodeType.h"
#include "Models/WebAddress.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void checkShown(const CodeType& type) {
    const WebAddress::Shown shown = WebAddress::shown(type.address());
    if (shown.originLength > shown.text.size() || !shown.text.startsWith(type.address().scheme()))
        std::abort();
    for (const QChar c : shown.text) {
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
        checkShown(type);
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
