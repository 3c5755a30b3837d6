#pragma once

#include <QString>

// Whether a label of a host name may be shown in Unicode: whether it reads as what it is, and as no other
// name. Every other label is shown in its ASCII ("xn--") form.
namespace ReadableLabel {

// `label` in Unicode, as UTS #46 maps it (lower case, compatibility forms folded). It is readable when it
// passes Unicode's identifier checks (SpoofChecker), holds no default-ignorable character, does not mix
// Han, Kana, Bopomofo or Hangul with ASCII letters or digits, and reads as no Latin name: a Latin label
// holds no letter whose skeleton is ASCII ("ɡ", "ɑ", "ǀ", "ı") and no dot above on a dotted letter ("i̇"),
// and a label in another script does not have a skeleton written in Latin alone ("кора", "ορτικ") unless
// the top-level domain is written in that script too ("москва.рф"). Under "tr" (`topLevelLabel`, in
// Unicode) the Turkish letters "ı" and "i̇" are letters of their own.
bool isReadable(const QString& label, const QString& topLevelLabel);

} // namespace ReadableLabel
