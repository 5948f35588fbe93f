#include "platform/linux/session/SessionLog.h"

Q_LOGGING_CATEGORY(lcSession, "brisko.session", QtInfoMsg)
