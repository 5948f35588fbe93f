#pragma once

#include "platform/linux/quirks/QuirkSetting.h"

#include <optional>
#include <string_view>

// The Model and Attr keys libinput knows, and how it reads each one's value.
//
// libinput refuses every quirk when one file holds a key it does not know, so
// the list must be the running libinput's. It is libinput 1.22's (Debian 12),
// taken from its quirks tool and checked with `libinput quirks validate`, and
// the keys later releases added: ModelTouchpadPhantomClicks, ModelPressurePad,
// and AttrEventCode and AttrInputProp, which took the place of the
// AttrEventCodeDisable/Enable and AttrInputPropDisable/Enable pairs. Files
// installed with a libinput hold only keys that libinput knows, so knowing
// both generations reads either as its own libinput does; only a local
// override written for another libinput reads differently.
namespace QuirkKeys {

// The setting a Model or Attr line makes; nothing when libinput would refuse it.
std::optional<QuirkSetting> read(std::string_view key, std::string_view value);

} // namespace QuirkKeys
