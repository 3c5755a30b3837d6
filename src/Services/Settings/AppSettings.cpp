#include "Services/Settings/AppSettings.h"

#include "Utilities/Log.h"

#include <QStandardPaths>
#include <tuple>

namespace {

const QString approvalAdvice =
    QStringLiteral("Sistem Ayarları › Genel › Giriş Öğeleri'nden Sorvane'a izin ver.");

// A stored boolean counts only when it reads "true" or "false".
std::optional<bool> boolFrom(const QVariant& stored) {
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = stored.toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

QVariant storedBool(const bool& value) {
    return value;
}

// A stored combination is KeyCombo's JSON in a byte array. One that the recorder would refuse (set by
// hand, say Return alone) would take that key from every application: it is not used, and the file keeps
// it until the user chooses another key.
std::optional<KeyCombo> comboFrom(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    std::optional<KeyCombo> combo = KeyCombo::fromJson(stored.toByteArray());
    if (combo && !combo->isRecordable()) {
        qCWarning(Log::app()).noquote()
            << QStringLiteral("Kayıtlı kısayol kullanılamaz: %1, yerine %2")
                   .arg(combo->displayString(), KeyCombo::defaultToggle().displayString());
        return std::nullopt;
    }
    return combo;
}

QVariant storedCombo(const KeyCombo& value) {
    return value.toJson();
}

// A setting kept in the file: its property, its key, its value while the file holds none that reads, and
// how its value is read from and written to the file.
template <typename T> struct StoredSetting {
    Observable<T> AppSettings::*property;
    QString key;
    T fallback;
    std::optional<T> (*read)(const QVariant& stored);
    QVariant (*write)(const T& value);
};

// Every setting kept in the file: a new one is a row here and its property in AppSettings.h.
const auto& storedSettings() {
    static const std::tuple settings{
        StoredSetting<bool>{&AppSettings::hotKeyEnabled, QStringLiteral("hotKeyEnabled"), true, boolFrom,
                            storedBool},
        StoredSetting<KeyCombo>{&AppSettings::toggleHotKey, QStringLiteral("toggleHotKey"),
                                KeyCombo::defaultToggle(), comboFrom, storedCombo},
        StoredSetting<bool>{&AppSettings::autoStartWatching, QStringLiteral("autoStartWatching"), false,
                            boolFrom, storedBool},
        StoredSetting<bool>{&AppSettings::firstStartDone, QStringLiteral("firstStartDone"), false, boolFrom,
                            storedBool},
    };
    return settings;
}

// Calls `visit` with each setting kept in the file, in the table's order.
template <typename Visit> void forEachStoredSetting(Visit visit) {
    std::apply([&visit](const auto&... setting) { (visit(setting), ...); }, storedSettings());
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
    forEachStoredSetting([this](const auto& setting) {
        (this->*setting.property).set(setting.read(m_store.value(setting.key)).value_or(setting.fallback));
    });
    launchAtLogin.set(m_loginItems->status() == LoginItemService::Status::enabled);
}

void AppSettings::installWriteThrough() {
    forEachStoredSetting([this](const auto& setting) {
        (this->*setting.property).setAfterStore([this, &setting](const auto& value) {
            write(setting.key, setting.write(value));
        });
    });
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
