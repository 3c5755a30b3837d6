/*
 * Turns the host text of a web address into the ASCII host a browser would request, or refuses it.
 * A bracketed host must be a valid IPv6 address and comes back in its shortest form. Any other
 * host is checked for characters that pass for separators, run through ICU's UTS #46 processing
 * and checked again label by label in Unicode. When its last label reads as a number, it is parsed
 * as an IPv4 address and given in dotted decimal. The ICU IDNA object is made once and shared by
 * every call.
 */
#include "Models/WebHost.h"

#include "Models/SpoofChecker.h"

#include <QStringList>
#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <memory>
#include <unicode/uchar.h>
#include <unicode/uidna.h>

namespace WebHost {
namespace {

// UTS #46 as the URL Standard applies it: nontransitional, bidi and joiner rules on, STD3 rules off.
const UIDNA* idna() {
    // Made on the first call, and the process stops if ICU cannot open it, so callers never get a
    // null object.
    static const std::unique_ptr<UIDNA, decltype(&uidna_close)> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* opened = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                            UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                        &status);
        if (U_FAILURE(status))
            qFatal("ICU's IDNA cannot be opened: %s", u_errorName(status));
        return std::unique_ptr<UIDNA, decltype(&uidna_close)>(opened, uidna_close);
    }();
    return instance.get();
}

// What the URL Standard lets pass: it checks neither hyphens nor lengths.
constexpr uint32_t toleratedErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                     UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                     UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

using IdnaFunction = int32_t (*)(const UIDNA*, const UChar*, int32_t, UChar*, int32_t, UIDNAInfo*,
                                 UErrorCode*);

std::optional<QString> processed(IdnaFunction function, const QString& input) {
    if (input.isEmpty()) // an empty label, as between two dots or after a final one
        return QString();
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    // This preflight call has no buffer: ICU returns the needed length with a buffer-overflow
    // status. Status and info are reset before the real call for that reason.
    const int32_t length = function(idna(), reinterpret_cast<const UChar*>(input.utf16()),
                                    int32_t(input.size()), nullptr, 0, &info, &status);
    QString output(length, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    info = UIDNA_INFO_INITIALIZER;
    function(idna(), reinterpret_cast<const UChar*>(input.utf16()), int32_t(input.size()),
             reinterpret_cast<UChar*>(output.data()), length, &info, &status);
    // Errors in toleratedErrors are ignored; any other error, such as a disallowed character or a
    // broken bidi rule, refuses the input.
    if (U_FAILURE(status) || (info.errors & ~toleratedErrors) != 0)
        return std::nullopt;
    return output;
}

bool isAsciiLetterOrDigit(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A character whose skeleton holds punctuation, a symbol or white space reads as a separator.
bool skeletonHoldsSeparator(char32_t c) {
    const QString skeleton = SpoofChecker::skeleton(QString::fromUcs4(&c, 1));
    return std::any_of(skeleton.begin(), skeleton.end(), [](QChar s) {
        // U+00B7, the middle dot, counts as a separator although it is outside ASCII.
        return s == QChar(0x00B7) || s.isSpace() ||
               (s.unicode() < 0x80 && !isAsciiLetterOrDigit(s.unicode()));
    });
}

bool isLetterMarkNumberOrFormat(char32_t c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_CF_MASK)) != 0;
}

// Any punctuation, symbol or space outside ASCII imitates a separator; so does a letter or mark whose
// skeleton is one when it stands beside ASCII letters or digits ("ノ" or "丶" between Latin letters).
bool labelImitatesSeparator(const QString& label) {
    const QList<uint> codePoints = label.toUcs4();
    const bool besideLatin = std::any_of(codePoints.begin(), codePoints.end(), isAsciiLetterOrDigit);
    return std::any_of(codePoints.begin(), codePoints.end(), [&](char32_t c) {
        if (c < 0x80)
            return false;
        // A non-ASCII character that is not a letter, mark, number or format character is refused
        // wherever it stands. One whose skeleton holds a separator is refused only in a label that
        // also has ASCII letters or digits.
        return !isLetterMarkNumberOrFormat(c) || (besideLatin && skeletonHoldsSeparator(c));
    });
}

bool imitatesSeparator(const QString& host) {
    // The host is split on ASCII dots only, so each label is judged on its own.
    const QStringList labels = host.split(QLatin1Char('.'));
    return std::any_of(labels.begin(), labels.end(), labelImitatesSeparator);
}

bool isHostAscii(QChar c) {
    return c.unicode() < 0x80 && (isAsciiLetterOrDigit(c.unicode()) || QStringView(u"-_.").contains(c));
}

// An IPv4 number of the URL Standard: decimal, octal after "0", hexadecimal after "0x". `tooLarge` for
// any value above 32 bits.
struct Ipv4Number {
    quint64 value = 0;
    bool tooLarge = false;
};

int hexadecimalDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    // OR-ing with 0x20 folds upper-case letters to lower case, so "A" and "a" both give 10.
    if ((u | 0x20) >= 'a' && (u | 0x20) <= 'f')
        return (u | 0x20) - 'a' + 10;
    return -1;
}

std::optional<Ipv4Number> ipv4Number(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    int radix = 10;
    // "0x12" is hexadecimal 18 and "012" is octal 10. A lone "0" stays decimal zero, and a bare
    // "0x" leaves no digits and reads as zero.
    if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        radix = 16;
        text = text.sliced(2);
    } else if (text.size() > 1 && text.startsWith(u'0')) {
        radix = 8;
        text = text.sliced(1);
    }
    Ipv4Number number;
    for (const QChar c : text) {
        const int value = hexadecimalDigit(c);
        if (value < 0 || value >= radix)
            return std::nullopt;
        number.value = number.value * radix + value;
        // Past 32 bits the value is pinned just above the limit, so a long run of digits cannot
        // overflow 64 bits, and tooLarge records that the limit was passed.
        if (number.value > 0xFFFFFFFFu) {
            number.tooLarge = true;
            number.value = 0xFFFFFFFFu + 1;
        }
    }
    return number;
}

QList<QStringView> dottedParts(const QString& host) {
    QList<QStringView> parts = QStringView(host).split(u'.');
    // A single final dot is ignored, as in "1.2.3.4.". An empty host still gives one empty part,
    // so last() always has a part to return.
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

// Whether a browser reads the host as an IPv4 address (and refuses it when it is not a valid one).
bool endsInANumber(const QString& host) {
    const QStringView last = dottedParts(host).last();
    // The last label decides. "example.123" ends in a number and is then refused because "example"
    // is no IPv4 number. "123.example" is treated as a domain.
    return !last.isEmpty() &&
           (std::all_of(last.begin(), last.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }) ||
            ipv4Number(last).has_value());
}

std::optional<QString> ipv4Address(const QString& host) {
    const QList<QStringView> parts = dottedParts(host);
    // More than four parts cannot form an IPv4 address.
    if (parts.size() > 4)
        return std::nullopt;
    quint64 address = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<Ipv4Number> number = ipv4Number(parts[i]);
        const bool last = i == parts.size() - 1;
        const quint64 limit = last ? quint64(1) << (8 * (5 - parts.size())) : 256;
        if (!number || number->tooLarge || number->value >= limit)
            return std::nullopt;
        address += last ? number->value : number->value << (8 * (3 - i));
    }
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

// The shortest form: lowercase hexadecimal, the first longest run of two or more zero pieces as "::".
std::optional<QString> ipv6Address(const QString& bracketed) {
    if (!bracketed.endsWith(QLatin1Char(']')))
        return std::nullopt;
    std::array<quint8, 16> bytes{};
    // inet_pton rejects text that is not IPv6 and otherwise fills the 16 bytes in network order;
    // any result other than 1 refuses the host.
    if (inet_pton(AF_INET6, bracketed.sliced(1, bracketed.size() - 2).toLatin1().constData(), bytes.data()) !=
        1)
        return std::nullopt;
    std::array<quint16, 8> pieces{};
    for (size_t i = 0; i < pieces.size(); ++i)
        pieces[i] = quint16(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    // Because runLength starts at 1, only a run of two or more zero pieces is compressed. A run
    // replaces the current one only when it is strictly longer, so the first of two equal runs
    // wins.
    size_t runStart = pieces.size(), runLength = 1;
    for (size_t i = 0; i < pieces.size();) {
        size_t end = i;
        while (end < pieces.size() && pieces[end] == 0)
            ++end;
        if (end - i > runLength) {
            runStart = i;
            runLength = end - i;
        }
        // Steps past a whole zero run at once, or by one past a nonzero piece.
        i = std::max(end, i + 1);
    }
    QString text = QStringLiteral("[");
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i == runStart) {
            // At the start the run needs "::". Elsewhere the previous piece already ended in ":",
            // so one more makes "::". A run reaching the end gives "[1::]", and all zeros give
            // "[::]".
            text += i == 0 ? QStringLiteral("::") : QStringLiteral(":");
            i += runLength - 1;
            continue;
        }
        text += QString::number(pieces[i], 16) + (i + 1 < pieces.size() ? QStringLiteral(":") : QString());
    }
    return text + QLatin1Char(']');
}

std::optional<QString> domain(const QString& hostText) {
    // A "%" is refused outright, so percent-encoded host text never reaches IDNA.
    if (hostText.contains(QLatin1Char('%')) || imitatesSeparator(hostText))
        return std::nullopt;
    const std::optional<QString> ascii = processed(uidna_nameToASCII, hostText);
    // The ASCII result may hold only letters, digits, "-", "_" and ".". With STD3 rules off, ICU
    // alone would let other ASCII through.
    if (!ascii || ascii->isEmpty() || !std::all_of(ascii->begin(), ascii->end(), isHostAscii))
        return std::nullopt;
    const QStringList labels = ascii->split(QLatin1Char('.'));
    for (const QString& label : labels) {
        // Each label is decoded back and checked again, so an xn-- label written into the payload
        // meets the same separator rule as one written in Unicode.
        const std::optional<QString> unicode = unicodeLabel(label);
        if (!unicode || labelImitatesSeparator(*unicode))
            return std::nullopt;
    }
    // A host ending in a number is replaced by its dotted-decimal form, or refused when it is no
    // valid IPv4 address.
    return endsInANumber(*ascii) ? ipv4Address(*ascii) : ascii;
}

} // namespace

std::optional<QString> asciiHost(const QString& hostText) {
    if (hostText.startsWith(QLatin1Char('[')))
        return ipv6Address(hostText);
    return domain(hostText);
}

std::optional<QString> unicodeLabel(const QString& asciiLabel) {
    // An empty label decodes to an empty string rather than failing.
    return processed(uidna_labelToUnicode, asciiLabel);
}

} // namespace WebHost
