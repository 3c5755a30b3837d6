/*
 * Grabs one key combination on the root window and picks its presses out of Qt's native event
 * stream. registerHotKey turns the combination into a keycode and a modifier mask and grabs it
 * once for each Caps Lock and Num Lock state. nativeEventFilter consumes the matching events and
 * calls onHotKey once per physical press. unregisterHotKey, which each registration and the
 * destructor also run, releases the grabs and disarms the filter.
 */
#include "Platform/X11/X11HotKeyGrabber.h"

#include "Services/HotKey/KeyPositions.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr xcb_keysym_t numLockKeysym = 0xff7f;

// Frees xcb replies, which come from malloc, when the Reply goes out of scope.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

std::vector<xcb_keycode_t> keycodesOf(xcb_connection_t* connection, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // The mapping is one flat table with keysyms_per_keycode entries per keycode: with min_keycode
    // 8 and 4 entries each, keycode 10's row starts at entry 8.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
    std::vector<xcb_keycode_t> keycodes;
    if (!mapping)
        return keycodes;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    for (int key = 0; key < count; ++key) {
        const xcb_keysym_t* first = keysyms + key * perKeycode;
        if (std::find(first, first + perKeycode, keysym) != first + perKeycode)
            keycodes.push_back(xcb_keycode_t(setup->min_keycode + key));
    }
    return keycodes;
}

} // namespace

X11HotKeyGrabber::X11HotKeyGrabber(xcb_connection_t* connection, xcb_window_t root)
    : m_connection(connection)
    , m_root(root) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeyGrabber::~X11HotKeyGrabber() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    unregisterHotKey();
}

uint16_t X11HotKeyGrabber::x11Modifiers(quint32 carbonModifiers) {
    uint16_t mask = 0;
    // Command maps to Mod4 and Option to Mod1; Shift and Control map to their own bits.
    if (carbonModifiers & KeyCombo::cmdKey)
        mask |= XCB_MOD_MASK_4;
    if (carbonModifiers & KeyCombo::shiftKey)
        mask |= XCB_MOD_MASK_SHIFT;
    if (carbonModifiers & KeyCombo::optionKey)
        mask |= XCB_MOD_MASK_1;
    if (carbonModifiers & KeyCombo::controlKey)
        mask |= XCB_MOD_MASK_CONTROL;
    return mask;
}

// The modifier bit that the server's modifier map gives the Num Lock key (usually Mod2), 0 if none.
uint16_t X11HotKeyGrabber::numLockMask() const {
    const std::vector<xcb_keycode_t> numLockKeys = keycodesOf(m_connection, numLockKeysym);
    const Reply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!map || numLockKeys.empty())
        return 0;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    // The map has eight rows (Shift, Lock, Control, Mod1 to Mod5) of keycodes_per_modifier
    // keycodes each; finding Num Lock in row 4 gives 1 << 4, which is Mod2.
    for (int modifier = 0; modifier < 8; ++modifier) {
        const xcb_keycode_t* first = keycodes + modifier * perModifier;
        for (const xcb_keycode_t key : numLockKeys) {
            if (std::find(first, first + perModifier, key) != first + perModifier)
                return uint16_t(1u << modifier);
        }
    }
    return 0;
}

int X11HotKeyGrabber::registerHotKey(const KeyCombo& combo, HotKeyIdentity identity) {
    // The old grabs are released first, so a refused registration leaves no hot key at all.
    unregisterHotKey();
    const std::optional<quint32> keycode = KeyPositions::toX11Keycode(combo.keyCode);
    // X protocol keycodes are one byte, so a larger keycode cannot be grabbed.
    if (!keycode || *keycode > 255)
        return keyWithoutKeycode;
    const uint16_t modifiers = x11Modifiers(combo.carbonModifiers);
    const uint16_t numLock = numLockMask();
    std::vector<Grab> variants;
    // Duplicates are dropped: with no Num Lock bit, 0 and Lock each appear twice, which leaves two
    // grabs instead of four.
    for (const uint16_t extra :
         {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock, uint16_t(numLock | XCB_MOD_MASK_LOCK)}) {
        const Grab grab{xcb_keycode_t(*keycode), uint16_t(modifiers | extra)};
        if (std::none_of(variants.begin(), variants.end(),
                         [&](const Grab& other) { return other.modifiers == grab.modifiers; }))
            variants.push_back(grab);
    }
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(variants.size());
    // Every grab is sent before any is checked, so the requests go out together.
    for (const Grab& grab : variants) {
        cookies.push_back(xcb_grab_key_checked(m_connection, 0, m_root, grab.modifiers, grab.keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool grabbed = true;
    for (const xcb_void_cookie_t cookie : cookies) {
        const Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
        // Every cookie is still checked, so that each error reply is collected and freed.
        grabbed = grabbed && !error;
    }
    if (!grabbed) {
        ungrab(variants); // releases only our own grabs; another client's stay
        return taken;
    }
    m_grabs = std::move(variants);
    m_keycode = xcb_keycode_t(*keycode);
    m_modifiers = modifiers;
    // Caps Lock and Num Lock bits are masked out of each event's state before the comparison,
    // which matches the grabbed variants.
    m_ignoredModifiers = uint16_t(XCB_MOD_MASK_LOCK | numLock);
    m_identity = identity;
    return 0;
}

void X11HotKeyGrabber::unregisterHotKey() {
    // The exchange leaves m_grabs empty, so a second call ungrabs nothing; a zero keycode then
    // lets every event pass the filter.
    ungrab(std::exchange(m_grabs, {}));
    m_keycode = 0;
    m_keyDown = false;
}

void X11HotKeyGrabber::ungrab(const std::vector<Grab>& grabs) {
    if (grabs.empty())
        return;
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(grabs.size());
    for (const Grab& grab : grabs)
        cookies.push_back(xcb_ungrab_key_checked(m_connection, grab.keycode, m_root, grab.modifiers));
    for (const xcb_void_cookie_t cookie : cookies)
        std::free(xcb_request_check(m_connection, cookie));
}

// A held key repeats: as further presses, or as release-press pairs with one timestamp. Only the first
// press counts.
bool X11HotKeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // The filter sees every native event of the application; it passes on anything that is not an
    // xcb event, and everything while no key is registered.
    if (m_keycode == 0 || eventType != "xcb_generic_event_t")
        return false;
    // The top bit marks events that another client sent through SendEvent; masking it handles
    // those like events from the server.
    const uint8_t type = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if (key->event != m_root || key->detail != m_keycode)
        return false;
    if (type == XCB_KEY_RELEASE) {
        m_keyDown = false;
        m_releasedAt = key->time;
        // The release is consumed and its time is kept, so that a repeat's release-press pair can
        // be recognised.
        return true;
    }
    // Only the eight modifier bits count: where Num Lock is Mod2, holding Super and Num Lock gives
    // state 0x50, and removing the ignored 0x12 leaves 0x40, Mod4, which matches Super alone.
    const uint16_t held = key->state & 0xff & ~m_ignoredModifiers;
    if (held != m_modifiers)
        return false;
    // A press while the key is already down, or one at exactly the time of the last release, is a
    // repeat; it is still consumed, so other handlers never see it.
    const bool repeat = std::exchange(m_keyDown, true) || key->time == m_releasedAt;
    if (!repeat && onHotKey)
        onHotKey(m_identity);
    return true;
}
