#pragma once

#include <QByteArray>

// What an SVG picture draws from elsewhere. The SVG renderer loads the files and pictures that an
// `<image>` or `<use>` names (a FIFO among them blocks it for good), so a picture is rendered only when
// everything it refers to lies inside it.
namespace SvgReferences {

// True when the picture refers to anything but its own elements ("#id"): a link to a file, an address or
// embedded data, a `url(…)` that is not "#id", a style sheet instruction or an external entity; also when
// it is not well-formed XML, so that nothing unread slips through.
bool reachesOutside(const QByteArray& svg);

} // namespace SvgReferences
