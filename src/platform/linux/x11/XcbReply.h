#pragma once

#include <cstdlib>
#include <memory>

// An xcb reply (or event, or error), which xcb allocates with malloc and the
// caller frees.
struct FreeXcbReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using XcbReply = std::unique_ptr<Reply, FreeXcbReply>;
