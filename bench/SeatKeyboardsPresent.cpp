// For modifier_service_vm_bench: the keyboards of a laptop with a USB
// keyboard plugged in, made before the benchmarks run and announced by udev,
// so that each question opens two real keyboards and reads their keys.

#include "GuestDevices.h"
#include "PairedHardware.h"

#include <cstdlib>
#include <memory>

namespace {

struct Keyboards {
    Keyboards()
        : usb(GuestDevices::usbKeyboard())
        , laptop(PairedHardware::atKeyboard())
    {
        if (std::system("udevadm settle --timeout=60") != 0)
            std::abort();
    }
    GuestDevices::Device usb;
    GuestDevices::Device laptop;
};

const Keyboards present;

} // namespace
