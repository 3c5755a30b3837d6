#pragma once

#include <QString>

// A failure handed back to a caller: the code identifies it, the description is what a person reads.
struct Error {
    int code = 0;
    QString localizedDescription;

    bool operator==(const Error&) const = default;
};
