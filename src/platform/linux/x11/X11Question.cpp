#include "platform/linux/x11/X11Question.h"

#include "platform/linux/x11/X11Connection.h"

X11Question::X11Question(X11Connection& x11)
    : connection(x11)
{
    if (connection.mayAsk())
        deadline.emplace(connection.get(), X11Connection::replyBudget);
}

X11Question::~X11Question()
{
    if (!deadline)
        return;
    if (deadline->expired())
        connection.stall();
    // Waiting for replies reads the events sent meanwhile into xcb's queue,
    // where the socket no longer announces them.
    connection.dispatchSoon();
}

void* X11Question::operator()(unsigned int sequence)
{
    if (!deadline)
        return nullptr;
    return (*deadline)(sequence);
}
