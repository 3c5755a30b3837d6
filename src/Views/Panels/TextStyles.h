#pragma once

#include <QFont>

// The named text styles of the interface, all derived from the application font so that they follow the
// desktop's font and size settings.
enum class TextStyle { title2, title3, headline, body, callout, caption };

namespace TextStyles {

QFont font(TextStyle style);

} // namespace TextStyles
