#include "platform/linux/x11/X11WindowProcess.h"

#include "platform/linux/x11/XcbReply.h"

#include <xcb/res.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

std::uint32_t clientPid(const xcb_res_query_client_ids_reply_t& reply)
{
    for (auto ids = xcb_res_query_client_ids_ids_iterator(&reply); ids.rem > 0; xcb_res_client_id_value_next(&ids)) {
        const bool isPid = (ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0;
        if (isPid && xcb_res_client_id_value_value_length(ids.data) >= 1)
            return *xcb_res_client_id_value_value(ids.data);
    }
    return 0;
}

std::uint32_t claimedPid(const xcb_get_property_reply_t& reply)
{
    if (reply.format != 32 || xcb_get_property_value_length(&reply) < 4)
        return 0;
    std::uint32_t pid = 0;
    std::memcpy(&pid, xcb_get_property_value(&reply), sizeof pid);
    return pid;
}

} // namespace

X11WindowProcess::X11WindowProcess(xcb_connection_t* c)
    : X11WindowProcess(c, [c](unsigned int sequence) {
        xcb_generic_error_t* error = nullptr;
        void* reply = xcb_wait_for_reply(c, sequence, &error);
        std::free(error);
        return reply;
    })
{
}

X11WindowProcess::X11WindowProcess(xcb_connection_t* c, AwaitReply await)
    : connection(c)
{
    constexpr char name[] = "_NET_WM_PID";
    const unsigned int atomRequest = xcb_intern_atom(connection, 0, sizeof name - 1, name).sequence;
    // Known without a round trip on a connection opened by X11ConnectAttempt.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_res_id);
    const unsigned int versionRequest =
        extension && extension->present ? xcb_res_query_version(connection, 1, 2).sequence : 0;
    if (const XcbReply<xcb_intern_atom_reply_t> reply{static_cast<xcb_intern_atom_reply_t*>(await(atomRequest))})
        wmPid = reply->atom;
    if (versionRequest == 0)
        return;
    const XcbReply<xcb_res_query_version_reply_t> version{
        static_cast<xcb_res_query_version_reply_t*>(await(versionRequest))};
    clientIds = version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
}

std::uint32_t X11WindowProcess::of(xcb_window_t window, AwaitReply await) const
{
    unsigned int idsRequest = 0;
    if (clientIds) {
        const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        idsRequest = xcb_res_query_client_ids(connection, 1, &spec).sequence;
    }
    const unsigned int claimRequest =
        xcb_get_property(connection, 0, window, wmPid, XCB_ATOM_CARDINAL, 0, 1).sequence;

    if (idsRequest != 0) {
        const XcbReply<xcb_res_query_client_ids_reply_t> ids{
            static_cast<xcb_res_query_client_ids_reply_t*>(await(idsRequest))};
        if (const std::uint32_t pid = ids ? clientPid(*ids) : 0; pid != 0) {
            xcb_discard_reply(connection, claimRequest);
            return pid;
        }
    }
    const XcbReply<xcb_get_property_reply_t> claim{static_cast<xcb_get_property_reply_t*>(await(claimRequest))};
    return claim ? claimedPid(*claim) : 0;
}
