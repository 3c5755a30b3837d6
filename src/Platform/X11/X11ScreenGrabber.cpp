/*
 * Captures one monitor of an X server as BGRX rows. `open` connects, checks that pixels come as
 * 32-bit BGRX, picks the first RandR monitor, and then attaches one MIT-SHM segment the height of
 * a strip and starts watching DAMAGE and RandR. Each picture starts with `beginPicture`, which
 * clears the damage region, and is then read through `grabRows`, which uses the segment when the
 * rows fit and a plain GetImage otherwise. `readNotifications` turns pending events into the flags
 * `m_damaged` and `m_geometryChanged`. `hasChangedSinceLastGrab`, `waitUntilDrawn` and
 * `followGeometry` act on those flags. `close` tears everything down and reports a broken
 * connection.
 */
#include "Platform/X11/X11ScreenGrabber.h"

#include "Services/ScreenCapture/CaptureError.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/randr.h>

namespace {

// Rows per strip: 64 rows of a 2560-pixel monitor are 640 KB, against 14 MB for the whole picture.
constexpr int stripRowsWanted = 64;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* pointer) {
    return Reply<T>(pointer, &std::free);
}

// The root window's size now: the connection's setup keeps the size the screen had when it was opened.
QRect rootArea(const X11Connection& x) {
    const auto geometry =
        reply(xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), x.root()), nullptr));
    // If the geometry request fails, the size stored in the connection setup is the fallback.
    if (!geometry)
        return {0, 0, x.screen()->width_in_pixels, x.screen()->height_in_pixels};
    return {0, 0, geometry->width, geometry->height};
}

bool hasExtension(xcb_connection_t* connection, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
    return data && data->present;
}

// The first active monitor RandR (1.5 or later) lists (the primary one comes first), within the root
// window; the whole root where RandR knows no monitors; an empty rectangle when it lists none on the screen.
QRect firstMonitor(const X11Connection& x) {
    const QRect root = rootArea(x);
    if (!hasExtension(x.get(), &xcb_randr_id))
        return root;
    const auto version =
        reply(xcb_randr_query_version_reply(x.get(), xcb_randr_query_version(x.get(), 1, 5), nullptr));
    // GetMonitors exists only from RandR 1.5. A server that answers with 1.4 or lower, or gives no
    // answer, leads to capturing the whole root window.
    if (!version || (version->major_version == 1 && version->minor_version < 5))
        return root;
    const auto monitors =
        reply(xcb_randr_get_monitors_reply(x.get(), xcb_randr_get_monitors(x.get(), x.root(), 1), nullptr));
    if (!monitors)
        return root;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        // The monitor is clipped to the root window. For example, a monitor at x 1920 that is 1920
        // wide, on a root 2560 wide, gives an area 640 wide.
        const QRect monitor = QRect(it.data->x, it.data->y, it.data->width, it.data->height) & root;
        if (!monitor.isEmpty())
            return monitor;
    }
    // Reached only when RandR listed monitors but none overlaps the root, or when it listed none
    // at all. `open` and `followGeometry` treat this empty rectangle as "no monitor".
    return {};
}

Error noMonitorError(const X11Connection& x) {
    return captureError(CaptureError::noDisplay,
                        QStringLiteral("%1 ekranında monitör yok").arg(x.displayName()));
}

// Grabs give 32-bit little-endian pixels with red, green and blue in the usual places (BGRX in memory).
bool hasBgrxPixels(const X11Connection& x) {
    const xcb_setup_t* setup = xcb_get_setup(x.get());
    // The pixel bytes must come least significant first, so that a 0xff0000 red mask lands in the
    // third byte of each pixel.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool thirtyTwoBits = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        // Only the pixmap format of the root window's depth matters. That depth must be stored in
        // 32 bits per pixel; a 24-bit depth stored in 24 bits per pixel fails here.
        if (it.data->depth == x.screen()->root_depth)
            thirtyTwoBits = it.data->bits_per_pixel == 32;
    }
    for (auto depths = xcb_screen_allowed_depths_iterator(x.screen()); depths.rem > 0;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
             xcb_visualtype_next(&visuals)) {
            // The masks are those of the root window's visual, because grabs are taken from the
            // root.
            if (visuals.data->visual_id == x.screen()->root_visual)
                return thirtyTwoBits && visuals.data->red_mask == 0xff0000 &&
                       visuals.data->green_mask == 0xff00 && visuals.data->blue_mask == 0xff;
        }
    }
    // Also reached when the root visual does not appear in any of the screen's depths.
    return false;
}

} // namespace

std::unique_ptr<X11ScreenGrabber> X11ScreenGrabber::open(const QString& display, Error* error) {
    std::unique_ptr<X11Connection> connection = X11Connection::open(display, error);
    if (!connection)
        return nullptr;
    if (!connection->screen()) {
        *error = noDisplayError();
        return nullptr;
    }
    // Refused here rather than at the first grab, since every grab path assumes 4 bytes per pixel
    // in BGRX order.
    if (!hasBgrxPixels(*connection)) {
        *error =
            captureError(CaptureError::unsupportedFormat,
                         QStringLiteral("%1 ekranının piksel biçimi yakalamaya uygun değil (derinlik %2)")
                             .arg(connection->displayName())
                             .arg(connection->screen()->root_depth));
        return nullptr;
    }
    const QRect area = firstMonitor(*connection);
    if (area.isEmpty()) {
        *error = noMonitorError(*connection);
        return nullptr;
    }
    // The constructor sets `m_area` and `m_stripRows` before `attachSharedSegment` sizes the
    // segment from them. Each of the three setup steps may fail quietly, leaving the grabber with
    // the plain connection, no DAMAGE or no RandR.
    std::unique_ptr<X11ScreenGrabber> grabber(new X11ScreenGrabber(std::move(connection), area));
    grabber->attachSharedSegment();
    grabber->watchDamage();
    grabber->watchGeometry();
    return grabber;
}

X11ScreenGrabber::X11ScreenGrabber(std::unique_ptr<X11Connection> connection, QRect area)
    : m_connection(std::move(connection))
    , m_area(area)
    , m_stripRows(std::min(stripRowsWanted, area.height())) {}

X11ScreenGrabber::~X11ScreenGrabber() {
    close();
}

// Leaves m_shm empty (grabs go over the connection) when the server or the system offers no segment.
void X11ScreenGrabber::attachSharedSegment() {
    xcb_connection_t* c = m_connection->get();
    if (!hasExtension(c, &xcb_shm_id))
        return;
    const int id =
        shmget(IPC_PRIVATE, std::size_t(m_area.width()) * std::size_t(m_stripRows) * 4, IPC_CREAT | 0600);
    if (id < 0)
        return;
    void* address = shmat(id, nullptr, 0);
    xcb_generic_error_t* attachError = nullptr;
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    // The server is asked to attach only after the local attach worked. `xcb_request_check` waits
    // for its answer, so both attaches are settled before the removal below.
    if (address != reinterpret_cast<void*>(-1))
        attachError = xcb_request_check(c, xcb_shm_attach_checked(c, segment, std::uint32_t(id), 0));
    // Both sides have attached (or failed): from now on the segment disappears with its last user.
    shmctl(id, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1))
        return;
    // On any failure the local mapping is undone and `m_shm` keeps no address, so
    // `usesSharedMemory` is false and every grab goes over the connection.
    if (attachError || !m_connection->isUsable()) {
        std::free(attachError);
        shmdt(address);
        return;
    }
    m_shm = {segment, address};
}

void X11ScreenGrabber::detachSharedSegment() {
    if (!usesSharedMemory())
        return;
    // The checked detach waits for the server to let go of the segment before the local mapping is
    // removed. Any error it returns is just freed.
    std::free(xcb_request_check(m_connection->get(), xcb_shm_detach_checked(m_connection->get(), m_shm.id)));
    shmdt(m_shm.address);
    m_shm = {};
}

void X11ScreenGrabber::watchDamage() {
    xcb_connection_t* c = m_connection->get();
    if (!hasExtension(c, &xcb_damage_id))
        return;
    const auto version = reply(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    if (!version)
        return;
    m_damage = xcb_generate_id(c);
    // Events of an extension are numbered from its `first_event`, so DamageNotify's code is that
    // base plus the notify offset.
    m_damageNotify = xcb_get_extension_data(c, &xcb_damage_id)->first_event + XCB_DAMAGE_NOTIFY;
    // At the non-empty report level, the server sends one notify when the damage region goes from
    // empty to non-empty. It sends no more until `beginPicture` subtracts the region.
    xcb_damage_create(c, m_damage, m_connection->root(), XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(c);
}

// RandR tells when the screen's size, its CRTCs or its outputs change; a monitor set or deleted (RandR 1.5)
// is told only by a ConfigureNotify of the root window.
void X11ScreenGrabber::watchGeometry() {
    xcb_connection_t* c = m_connection->get();
    if (!hasExtension(c, &xcb_randr_id))
        return;
    // Version 1.2 is enough for the screen, CRTC and output notifications selected below.
    const auto version = reply(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 2), nullptr));
    if (!version)
        return;
    m_randrEvents = xcb_get_extension_data(c, &xcb_randr_id)->first_event;
    xcb_randr_select_input(c, m_connection->root(),
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    // StructureNotify on the root brings the ConfigureNotify that is the only sign of a RandR 1.5
    // monitor change.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, m_connection->root(), XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(c);
}

bool X11ScreenGrabber::hasChangedSinceLastGrab() {
    readNotifications();
    // Without DAMAGE there is no way to know, so every round reads the screen.
    if (!m_damage)
        return true;
    // A broken connection, or no monitor left, shows at the next picture.
    return m_damaged || m_geometryChanged || unusable();
}

void X11ScreenGrabber::readNotifications() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection->get())) {
        // The top bit only marks events sent by another client; clearing it lets those match too.
        const std::uint8_t type = event->response_type & 0x7f;
        if (m_damage && type == m_damageNotify)
            m_damaged = true;
        // RRNotify carries the CRTC and output changes. ConfigureNotify counts only when RandR was
        // set up, since only `watchGeometry` selects it.
        if (m_randrEvents && (type == m_randrEvents + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                              type == m_randrEvents + XCB_RANDR_NOTIFY || type == XCB_CONFIGURE_NOTIFY))
            m_geometryChanged = true;
        std::free(event);
    }
}

bool X11ScreenGrabber::followGeometry() {
    readNotifications();
    // `exchange` clears the flag, so one reported change is followed once. A grabber already
    // unusable is not re-examined and reports false.
    if (!std::exchange(m_geometryChanged, false) || unusable())
        return false;
    const QRect area = firstMonitor(*m_connection);
    // Setting this flag makes `unusable` report the missing monitor, and so also makes
    // `hasChangedSinceLastGrab` true.
    m_noMonitor = area.isEmpty();
    if (m_noMonitor)
        return true;
    // A change that leaves the chosen monitor as it was, for example a second monitor unplugged,
    // needs no new picture.
    if (area == m_area)
        return false;
    m_area = area;
    m_stripRows = std::min(stripRowsWanted, area.height());
    // The segment's size depends on the width and strip height, so it is replaced rather than
    // reused. Should the new attach fail, grabs fall back to the connection.
    detachSharedSegment();
    attachSharedSegment(); // sized for the new width
    // Forces the next round to read the screen at its new size, even if DAMAGE reported nothing.
    m_damaged = true;
    return true;
}

void X11ScreenGrabber::beginPicture() {
    if (!m_damage)
        return;
    // Notifications of drawing that this picture shows are no news afterwards; whatever is drawn from here
    // on raises a new one for the next round.
    readNotifications();
    // With no repair or parts region given, the whole damage region is cleared. The non-empty
    // report level can then send a new notify.
    xcb_damage_subtract(m_connection->get(), m_damage, XCB_NONE, XCB_NONE);
    m_damaged = false;
}

bool X11ScreenGrabber::waitUntilDrawn(int interrupt) {
    // The interrupt descriptor comes first, so its `revents` can be told apart from the X
    // connection's.
    pollfd descriptors[] = {{interrupt, POLLIN, 0},
                            {xcb_get_file_descriptor(m_connection->get()), POLLIN, 0}};
    while (!hasChangedSinceLastGrab()) {
        // An infinite timeout: only the interrupt or X traffic wakes the wait. A signal (EINTR)
        // just loops and rechecks.
        if (poll(descriptors, 2, -1) < 0 && errno != EINTR)
            return true; // the next grab tells what is wrong
        // When both descriptors are ready, the interrupt wins. A change already pending before the
        // wait, however, returns true without looking at it.
        if (descriptors[0].revents)
            return false;
    }
    return true;
}

std::optional<Frame> X11ScreenGrabber::grabRows(int first, int count, Error* error) {
    // `first` counts from the monitor's top edge. For example, on a monitor at y 1080, rows 64 to
    // 127 are read from root y 1144.
    const QRect rows(m_area.x(), m_area.y() + first, m_area.width(), count);
    // The segment holds `m_stripRows` rows. A taller request, for example 100 rows when strips are
    // 64, goes over the connection.
    return usesSharedMemory() && count <= m_stripRows ? grabShared(rows, error)
                                                      : grabOverConnection(rows, error);
}

std::optional<Frame> X11ScreenGrabber::grabShared(const QRect& rows, Error* error) {
    xcb_connection_t* c = m_connection->get();
    xcb_generic_error_t* xError = nullptr;
    const auto image = reply(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, m_connection->root(), std::int16_t(rows.x()), std::int16_t(rows.y()),
                          std::uint16_t(rows.width()), std::uint16_t(rows.height()), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, m_shm.id, 0),
        &xError));
    if (!image) {
        *error = failure(xError);
        return std::nullopt;
    }
    // The frame points into the shared segment, so the next shared grab overwrites it. Rows are
    // packed with no padding, at 4 bytes per pixel.
    return Frame{static_cast<const std::uint8_t*>(m_shm.address), rows.width(), rows.height(),
                 std::ptrdiff_t(rows.width()) * 4};
}

std::optional<Frame> X11ScreenGrabber::grabOverConnection(const QRect& rows, Error* error) {
    xcb_connection_t* c = m_connection->get();
    xcb_generic_error_t* xError = nullptr;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_connection->root(), std::int16_t(rows.x()),
                      std::int16_t(rows.y()), std::uint16_t(rows.width()), std::uint16_t(rows.height()), ~0u),
        &xError);
    // Keeping the reply frees the previous one, which is what limits a frame over the connection
    // to living until the next grab. A failed grab also frees it.
    m_lastReply.reset(image);
    const std::ptrdiff_t bytesPerRow = std::ptrdiff_t(rows.width()) * 4;
    // The data length is in bytes and must cover every row; for example, 2560 × 64 needs 655,360
    // bytes.
    if (!image || xcb_get_image_data_length(image) < bytesPerRow * rows.height()) {
        *error = failure(xError);
        return std::nullopt;
    }
    return Frame{xcb_get_image_data(image), rows.width(), rows.height(), bytesPerRow};
}

std::optional<Error> X11ScreenGrabber::unusable() const {
    // A broken connection is reported ahead of a missing monitor.
    if (!m_connection->isUsable())
        return failure(nullptr);
    if (m_noMonitor)
        return noMonitorError(*m_connection);
    return std::nullopt;
}

Error X11ScreenGrabber::failure(xcb_generic_error_t* xError) const {
    // Takes ownership of the X error, so it is freed on every return path.
    const auto owned = reply(xError);
    // A broken connection outranks the X error code, since an error can also come from the
    // connection going down.
    if (!m_connection->isUsable())
        return captureError(
            CaptureError::connectionBroken,
            QStringLiteral("%1 ekranının X sunucusuyla bağlantı koptu").arg(m_connection->displayName()));
    return captureError(CaptureError::readFailed,
                        QStringLiteral("%1 ekranının görüntüsü okunamadı (X hatası %2)")
                            .arg(m_connection->displayName())
                            .arg(xError ? int(xError->error_code) : 0));
}

std::optional<Error> X11ScreenGrabber::close() {
    // A second call, including the one from the destructor after an explicit `close`, does nothing
    // and reports nothing.
    if (!m_connection)
        return std::nullopt;
    std::optional<Error> error;
    xcb_connection_t* c = m_connection->get();
    if (m_damage)
        xcb_damage_destroy(c, std::exchange(m_damage, 0));
    detachSharedSegment();
    // Checked before the connection is released, since afterwards there is nothing left to ask.
    if (!m_connection->isUsable())
        error = failure(nullptr);
    // The kept reply is freed, so no frame from a grab over the connection stays valid after
    // close.
    m_lastReply.reset();
    m_connection.reset();
    return error;
}
