#include "GuestDesktop.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

GuestDesktop::GuestDesktop()
    : connection(xcb_connect(nullptr, nullptr))
{
    if (xcb_connection_has_error(connection))
        throw std::runtime_error("cannot connect to the X display");
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::free(xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr));
}

GuestDesktop::~GuestDesktop()
{
    xcb_disconnect(connection);
}

std::uint32_t GuestDesktop::atom(const char* name)
{
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t value = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return value;
}

void GuestDesktop::activate(std::uint32_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2; // from a pager
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

std::uint32_t GuestDesktop::activeWindow()
{
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::uint32_t window = XCB_NONE;
    if (reply && xcb_get_property_value_length(reply) == 4)
        window = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

void GuestDesktop::pointAt(std::uint32_t window)
{
    auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry)
        throw std::runtime_error("no such window");
    auto* translated = xcb_translate_coordinates_reply(
        connection,
        xcb_translate_coordinates(connection, window, root, static_cast<std::int16_t>(geometry->width / 2),
                                  static_cast<std::int16_t>(geometry->height / 2)),
        nullptr);
    std::free(geometry);
    if (!translated)
        throw std::runtime_error("cannot place the pointer");
    xcb_warp_pointer(connection, XCB_NONE, root, 0, 0, 0, 0, translated->dst_x, translated->dst_y);
    std::free(translated);
    xcb_flush(connection);
}

std::vector<std::string> GuestDesktop::heldInput()
{
    std::vector<std::string> held;
    auto* keymap = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    for (int keycode = 0; keymap && keycode < 256; ++keycode) {
        if (keymap->keys[keycode / 8] & (1 << (keycode % 8)))
            held.push_back("keycode " + std::to_string(keycode));
    }
    std::free(keymap);
    auto* pointer = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
    for (int button = 1; pointer && button <= 5; ++button) {
        if (pointer->mask & (XCB_BUTTON_MASK_1 << (button - 1)))
            held.push_back("button " + std::to_string(button));
    }
    std::free(pointer);
    return held;
}

bool GuestDesktop::serverUses(const std::string& devnode)
{
    auto* devices = xcb_input_xi_query_device_reply(
        connection, xcb_input_xi_query_device(connection, XCB_INPUT_DEVICE_ALL), nullptr);
    if (!devices)
        return false;
    const std::uint32_t deviceNode = atom("Device Node");
    bool found = false;
    for (auto info = xcb_input_xi_query_device_infos_iterator(devices); info.rem > 0 && !found;
         xcb_input_xi_device_info_next(&info)) {
        if (!info.data->enabled)
            continue;
        auto* property = xcb_input_xi_get_property_reply(
            connection,
            xcb_input_xi_get_property(connection, info.data->deviceid, 0, deviceNode, XCB_ATOM_ANY, 0, 256), nullptr);
        if (property && property->format == 8) {
            const auto* text = static_cast<const char*>(xcb_input_xi_get_property_items(property));
            found = std::string(text, property->num_items) == devnode;
        }
        std::free(property);
    }
    std::free(devices);
    return found;
}
