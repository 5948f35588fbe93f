#include "platform/linux/NativeFocusLog.h"

Q_LOGGING_CATEGORY(lcNativeFocus, "brisko.focus", QtInfoMsg)
