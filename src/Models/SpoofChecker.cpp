/*
 * Wraps one process-wide ICU spoof checker, made on first use, for skeletons and identifier
 * checks. Its allowed characters are the union of Unicode's recommended and inclusion sets. It
 * runs the restriction-level, mixed-number, invisible and character-limit checks at the highly
 * restrictive level.
 */
#include "Models/SpoofChecker.h"

#include <memory>
#include <unicode/uset.h>
#include <unicode/uspoof.h>

namespace SpoofChecker {
namespace {

// One deleter type serves both ICU handles, chosen by overload.
struct Closer {
    void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
    void operator()(USet* set) const { uset_close(set); }
};

std::unique_ptr<USpoofChecker, Closer> configuredChecker() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<USpoofChecker, Closer> checker(uspoof_open(&status));
    // ICU keeps its own copy of the allowed set, so closing this one on return leaves the
    // checker's set in place.
    const std::unique_ptr<USet, Closer> allowed(uset_openEmpty());
    uset_addAll(allowed.get(), uspoof_getRecommendedSet(&status));
    uset_addAll(allowed.get(), uspoof_getInclusionSet(&status));
    uspoof_setAllowedChars(checker.get(), allowed.get(), &status);
    uspoof_setChecks(checker.get(),
                     USPOOF_RESTRICTION_LEVEL | USPOOF_MIXED_NUMBERS | USPOOF_INVISIBLE | USPOOF_CHAR_LIMIT,
                     &status);
    uspoof_setRestrictionLevel(checker.get(), USPOOF_HIGHLY_RESTRICTIVE);
    // ICU calls do nothing once status has failed, so this one test after every step catches the
    // first error. A checker that cannot be configured ends the process.
    if (U_FAILURE(status))
        qFatal("ICU's spoof checker cannot be configured: %s", u_errorName(status));
    return checker;
}

// Made once, then only read: ICU's checks and skeletons may run on any number of threads at once.
const USpoofChecker* checker() {
    static const std::unique_ptr<USpoofChecker, Closer> instance = configuredChecker();
    return instance.get();
}

} // namespace

QString skeleton(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    // The first call has no buffer and only asks for the length. It leaves a buffer-overflow
    // status, which is why status is reset before the real call.
    const int32_t length = uspoof_getSkeleton(checker(), 0, reinterpret_cast<const UChar*>(text.utf16()),
                                              int32_t(text.size()), nullptr, 0, &status);
    QString result(length, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    uspoof_getSkeleton(checker(), 0, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                       reinterpret_cast<UChar*>(result.data()), length, &status);
    // When no skeleton can be made, the text stands as its own skeleton.
    return U_SUCCESS(status) ? result : text;
}

bool passesIdentifierChecks(const QString& label) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t failed = uspoof_check2(checker(), reinterpret_cast<const UChar*>(label.utf16()),
                                         int32_t(label.size()), nullptr, &status);
    // A failed call counts as failing the checks.
    return U_SUCCESS(status) && failed == 0;
}

} // namespace SpoofChecker
