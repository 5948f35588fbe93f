#include "platform/linux/compositor/CompositorLog.h"

Q_LOGGING_CATEGORY(lcCompositor, "brisko.compositor", QtInfoMsg)
