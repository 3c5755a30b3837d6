/*
 * Builds the launch notice's texts from plain string templates: firstStart picks one of two hints
 * by whether a working key exists, and keyTrouble turns a refusal code into a reason, filling in
 * the key's display string.
 */
#include "App/LaunchNotice.h"

#include "Services/HotKey/HotKeyBackEnd.h"

namespace LaunchNotice {

QString firstStart(const std::optional<QString>& workingKey) {
    if (!workingKey)
        return QStringLiteral("Sorvane tepside: izlemeyi başlatmak için tepsi menüsündeki Start Watching.");
    return QStringLiteral(
               "Sorvane tepside: izlemeyi başlatmak için %1 ya da tepsi menüsündeki Start Watching.")
        .arg(*workingKey);
}

QString keyTrouble(const KeyCombo& combo, int refusal) {
    const QString otherKey = QStringLiteral("Tercihler'den başka bir kısayol seç.");
    // Any code other than the three named refusals, a service's own codes included, falls to the
    // default branch and reads as the key being taken by another application.
    switch (refusal) {
    case HotKeyBackEnd::shortcutsUnavailable:
        return QStringLiteral("Bu masaüstü genel kısayolları desteklemiyor; masaüstünün klavye ayarlarından "
                              "“sorvane toggle” komutuna bir kısayol ata.");
    case HotKeyBackEnd::keyWithoutKeycode:
        return QStringLiteral("%1 kısayolunun tuşu bu klavyede yok; %2").arg(combo.displayString(), otherKey);
    case HotKeyBackEnd::declined:
        return QStringLiteral("%1 kısayolunu masaüstü reddetti; %2").arg(combo.displayString(), otherKey);
    default:
        return QStringLiteral("%1 kısayolu başka bir uygulamada; %2").arg(combo.displayString(), otherKey);
    }
}

} // namespace LaunchNotice
