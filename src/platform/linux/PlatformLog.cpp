#include "platform/linux/PlatformLog.h"

Q_LOGGING_CATEGORY(lcPlatform, "brisko.platform", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFocus, "brisko.focus", QtWarningMsg)
