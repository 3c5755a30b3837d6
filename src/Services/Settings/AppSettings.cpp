#include "Services/Settings/AppSettings.h"

#include "Utilities/Log.h"

#include <QStandardPaths>

namespace {

const QString hotKeyEnabledKey = QStringLiteral("hotKeyEnabled");
const QString toggleHotKeyKey = QStringLiteral("toggleHotKey");
const QString autoStartWatchingKey = QStringLiteral("autoStartWatching");

const QString approvalAdvice =
    QStringLiteral("Sistem Ayarları › Genel › Giriş Öğeleri'nden Sorvane'a izin ver.");

// A stored boolean counts only when it reads "true" or "false"; anything else is the fallback.
bool readBool(const QSettings& store, const QString& key, bool fallback) {
    const QVariant value = store.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return fallback;
    const QString text = value.toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return fallback;
}

KeyCombo readCombo(const QSettings& store, const QString& key) {
    const QVariant value = store.value(key);
    if (value.typeId() != QMetaType::QByteArray)
        return KeyCombo::defaultToggle();
    return KeyCombo::fromJson(value.toByteArray()).value_or(KeyCombo::defaultToggle());
}

} // namespace

AppSettings::AppSettings(const QString& filePath, std::shared_ptr<LoginItemService> loginItems)
    : m_store(filePath, QSettings::IniFormat)
    , m_loginItems(std::move(loginItems)) {
    readStoredValues();
    installWriteThrough();
}

QString AppSettings::standardFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Sorvane/Sorvane.conf");
}

void AppSettings::readStoredValues() {
    hotKeyEnabled.set(readBool(m_store, hotKeyEnabledKey, true));
    toggleHotKey.set(readCombo(m_store, toggleHotKeyKey));
    autoStartWatching.set(readBool(m_store, autoStartWatchingKey, false));
    launchAtLogin.set(m_loginItems->status() == LoginItemService::Status::enabled);
}

void AppSettings::installWriteThrough() {
    hotKeyEnabled.setAfterStore([this](bool value) { write(hotKeyEnabledKey, value); });
    autoStartWatching.setAfterStore([this](bool value) { write(autoStartWatchingKey, value); });
    toggleHotKey.setAfterStore([this](const KeyCombo& value) { write(toggleHotKeyKey, value.toJson()); });
}

void AppSettings::write(const QString& key, const QVariant& value) {
    // QSettings keeps the first error it meets: a format error from reading a damaged file would stay in
    // m_store and hide the outcome of every later write. Each write goes through a store of its own, which
    // shares m_store's parsed file, and only an access error means that the value did not reach the disk.
    QSettings store(m_store.fileName(), QSettings::IniFormat);
    store.setValue(key, value);
    store.sync();
    if (store.status() != QSettings::AccessError) {
        m_lastWriteError.reset();
        return;
    }
    m_lastWriteError =
        Error{errorCannotWrite, QStringLiteral("%1 → %2: dosyaya yazılamadı").arg(key, store.fileName())};
    qCCritical(Log::app()).noquote() << "Ayar kaydedilemedi:" << m_lastWriteError->localizedDescription;
}

void AppSettings::setLaunchAtLogin(bool enable) {
    const std::optional<Error> error = enable ? m_loginItems->registerItem() : m_loginItems->unregisterItem();
    if (error)
        launchAtLoginMessage.set(QStringLiteral("Değiştirilemedi: ") + error->localizedDescription);
    else
        launchAtLoginMessage.set(std::nullopt);
    refreshLaunchAtLogin();
}

void AppSettings::refreshLaunchAtLogin() {
    const LoginItemService::Status status = m_loginItems->status();
    launchAtLogin.set(status == LoginItemService::Status::enabled);
    if (status == LoginItemService::Status::requiresApproval)
        launchAtLoginMessage.set(approvalAdvice);
}

std::vector<Subscription> AppSettings::subscribeToHotKey(
    std::function<void(bool enabled, const KeyCombo& combo, bool recording)> observer) {
    return combineLatest(hotKeyEnabled, toggleHotKey, isRecordingShortcut, std::move(observer));
}
