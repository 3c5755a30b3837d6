#pragma once

#include <QStringList>

// `sorvane watch [--json]`: watches the screen as the application does and prints every new code as it
// arrives, one flushed line each (the forms of `sorvane scan`, without the file). SIGINT or SIGTERM stops
// watching and exits 0; a capture that cannot start is reported and exits 1; a usage error exits 2.
namespace WatchCommand {

int run(const QStringList& arguments); // the arguments after "watch"

} // namespace WatchCommand
