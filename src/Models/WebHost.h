#pragma once

#include <QString>
#include <optional>

// The host of a web address as a browser reads it (the host parser of the WHATWG URL Standard for the http
// and https schemes), where that reading leaves no doubt.
namespace WebHost {

// The host a browser requests for `hostText` (the authority without port, as written): a domain in its
// ASCII form after UTS #46 processing, an IPv4 address in dotted decimal, or an IPv6 address in brackets
// in its shortest form. Nothing when a browser would refuse it, or when it holds a percent sign, an
// ASCII character other than letters, digits, "-", "_" and ".", or a character that imitates a separator
// ("/", "\", ".", "@", ":", white space, or any other punctuation or symbol), as written or in a label
// written in ASCII.
std::optional<QString> asciiHost(const QString& hostText);

// The Unicode form of one ASCII label ("xn--" labels decoded; others as they are); nothing when it is no
// valid label.
std::optional<QString> unicodeLabel(const QString& asciiLabel);

} // namespace WebHost
